/*
 * Exercises the settings dialog's logic without opening a window: configDialogInit fills a
 * DialogControls value from the global startupSettings, and configDialogCommand takes the numbers
 * that clicks would send and changes those settings. Check box clicks write to the settings at
 * once, while the resolution is read from the controls when Go arrives. Because the settings are
 * global, the fixture resets them before it initialises the controls. The last test needs neither
 * and pins the layout of the dialog template.
 */
#include <gtest/gtest.h>

#include <string>

#include "config_dialog.h"
#include "settings.h"

namespace {

class ConfigDialogTest : public ::testing::Test {
 protected:
  // The settings are reset first because configDialogInit takes the check marks from them; in the
  // other order an earlier test's changes would show up in the controls.
  void SetUp() override {
    startupSettings = StartupSettings{};
    configDialogInit(controls);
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

  // Marks follow the settings; the preselection does not follow the current size.
  startupSettings.width = 1280;
  startupSettings.colorBits = 16;
  startupSettings.music = false;
  DialogControls again;
  configDialogInit(again);
  EXPECT_TRUE(again.fullscreenChecked);
  EXPECT_FALSE(again.trueColorChecked);
  EXPECT_FALSE(again.musicChecked);
  EXPECT_EQ(again.selection, 1);
}

// The check boxes toggle their own marks (the FLTK face's test watches those); the procedure
// toggles the setting on each click.
TEST_F(ConfigDialogTest, EachCheckBoxClickTogglesItsSettingOnly) {
  // Nothing is reset between the clicks, so each expectation builds on the one before: the colour
  // depth goes 32, 16, 32.
  EXPECT_EQ(configDialogCommand(controls, kIdTrueColor), DialogOutcome::Stay);
  EXPECT_EQ(startupSettings.colorBits, 16);
  EXPECT_TRUE(startupSettings.fullscreen);
  EXPECT_TRUE(startupSettings.music);
  configDialogCommand(controls, kIdTrueColor);
  EXPECT_EQ(startupSettings.colorBits, 32);

  EXPECT_EQ(configDialogCommand(controls, kIdFullscreen), DialogOutcome::Stay);
  EXPECT_FALSE(startupSettings.fullscreen);
  EXPECT_TRUE(startupSettings.music);
  EXPECT_EQ(configDialogCommand(controls, kIdMusic), DialogOutcome::Stay);
  EXPECT_FALSE(startupSettings.music);
  EXPECT_FALSE(startupSettings.fullscreen);
  EXPECT_EQ(startupSettings.colorBits, 32);
  configDialogCommand(controls, kIdFullscreen);
  EXPECT_TRUE(startupSettings.fullscreen);
  EXPECT_EQ(startupSettings.width, 800);  // no click takes the resolution
}

TEST_F(ConfigDialogTest, GoTakesTheSelectedResolution) {
  const struct {
    int selection;
    // The row with -1 expects the seeded 1234 x 567 back, which tells an untouched size from one
    // set to a default.
    int32_t width, height;
  } cases[] = {{0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {3, 1280, 960}, {-1, 1234, 567}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    startupSettings.width = 1234;  // a size no entry has: no selection leaves it
    startupSettings.height = 567;
    controls.selection = c.selection;
    EXPECT_EQ(configDialogCommand(controls, kIdGo), DialogOutcome::Go);
    EXPECT_EQ(startupSettings.width, c.width);
    EXPECT_EQ(startupSettings.height, c.height);
  }
}

TEST_F(ConfigDialogTest, CancelEndsAndEverythingElseIsIgnored) {
  EXPECT_EQ(configDialogCommand(controls, kIdCancel), DialogOutcome::Cancel);
  // Copied after Cancel, so the comparison at the end covers the ignored commands.
  const StartupSettings before = startupSettings;
  // Escape's cancel command, other notifications of the buttons, unknown controls.
  for (uint32_t wParam : {uint32_t{kIdCancelCommand}, (1u << 16) | kIdGo, (5u << 16) | kIdMusic, 1234u}) {
    // The upper 16 bits count too: (5 << 16) | kIdMusic is 327680 plus the control's number, and
    // looking at the low half alone would toggle the music.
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
  // One string checks the numbers, order and count of the controls together.
  EXPECT_EQ(order, "99 98 50 71 72 73 -1 -1 ");
  EXPECT_STREQ(t.controls[0].text, "Go!");
  EXPECT_EQ(t.controls[0].kind, ControlKind::DefaultButton);
}

}  // namespace
