#include <gtest/gtest.h>

#include <string>

#include "config_dialog.h"
#include "settings.h"

namespace {

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startupSettings = StartupSettings{};
    configDialogInit(controls);
  }
  // A click on a check box: the box toggles its own mark, then the command arrives.
  DialogOutcome click(int id) {
    if (id == kIdFullscreen) controls.fullscreenChecked = !controls.fullscreenChecked;
    if (id == kIdTrueColor) controls.trueColorChecked = !controls.trueColorChecked;
    if (id == kIdMusic) controls.musicChecked = !controls.musicChecked;
    return configDialogCommand(controls, static_cast<uint32_t>(id));
  }
  DialogControls controls;
};

TEST_F(ConfigDialogTest, OpensWithTheDefaultsCheckedAnd800x600Selected) {
  EXPECT_TRUE(controls.fullscreenChecked);
  EXPECT_TRUE(controls.trueColorChecked);
  EXPECT_TRUE(controls.musicChecked);
  EXPECT_EQ(controls.resolutionList,
            (std::vector<std::string>{"640 x 480", "800 x 600", "1024 x 768", "1280 x 960"}));
  EXPECT_EQ(controls.selection, 1);

  // The preselection does not follow the current size.
  startupSettings.width = 1280;
  DialogControls again;
  configDialogInit(again);
  EXPECT_EQ(again.selection, 1);
}

TEST_F(ConfigDialogTest, CheckBoxesToggleMarkAndSettingTogether) {
  EXPECT_EQ(click(kIdTrueColor), DialogOutcome::Stay);
  EXPECT_EQ(startupSettings.colorBits, 16);
  EXPECT_FALSE(controls.trueColorChecked);
  click(kIdTrueColor);
  EXPECT_EQ(startupSettings.colorBits, 32);
  EXPECT_TRUE(controls.trueColorChecked);

  click(kIdFullscreen);
  click(kIdMusic);
  EXPECT_FALSE(startupSettings.fullscreen);
  EXPECT_FALSE(startupSettings.music);
  click(kIdFullscreen);
  EXPECT_TRUE(startupSettings.fullscreen);
}

TEST_F(ConfigDialogTest, GoTakesTheSelectedResolution) {
  const struct {
    int selection;
    int32_t width, height;
  } cases[] = {{0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {3, 1280, 960}, {-1, 800, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    startupSettings = StartupSettings{};
    controls.selection = c.selection;
    EXPECT_EQ(startupSettings.width, 800);  // a new selection alone changes nothing
    EXPECT_EQ(configDialogCommand(controls, kIdGo), DialogOutcome::Go);
    EXPECT_EQ(startupSettings.width, c.width);
    EXPECT_EQ(startupSettings.height, c.height);
  }
}

TEST_F(ConfigDialogTest, CancelEndsAndEverythingElseIsIgnored) {
  EXPECT_EQ(configDialogCommand(controls, kIdCancel), DialogOutcome::Cancel);
  const StartupSettings before = startupSettings;
  // Escape's cancel command, other notifications of the buttons, unknown controls.
  for (uint32_t wParam : {uint32_t{kIdCancelCommand}, (1u << 16) | kIdGo, (5u << 16) | kIdMusic, 1234u}) {
    EXPECT_EQ(configDialogCommand(controls, wParam), DialogOutcome::Stay) << wParam;
  }
  EXPECT_EQ(startupSettings.music, before.music);
  EXPECT_EQ(startupSettings.width, before.width);
}

TEST(ConfigDialogTemplate, KeepsTheControlsInTabOrder) {
  const DialogTemplate& t = configDialogTemplate();
  EXPECT_STREQ(t.caption, "Config");
  EXPECT_EQ(t.width, 142);
  EXPECT_EQ(t.height, 131);
  std::string order;
  for (const DialogControl& c : t.controls) order += std::to_string(c.id) + " ";
  EXPECT_EQ(order, "99 98 50 71 72 73 -1 -1 ");
  EXPECT_STREQ(t.controls[0].text, "Go!");
  EXPECT_EQ(t.controls[0].kind, ControlKind::DefaultButton);
}

}  // namespace
