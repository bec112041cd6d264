// The configuration dialog as the user meets it: the FLTK window on a real X server, clicked
// through X button events. The check marks are the widgets' own state, so these tests see whether
// a click moves the mark and the setting together.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config_dialog.h"
#include "settings.h"
#include "../support/test_exit.h"

namespace {

// The dialog's widgets, found by their labels.
template <typename Widget>
Widget* findWidget(const char* label) {
  Fl_Window* dialog = Fl::first_window();
  if (!dialog) return nullptr;
  for (int k = 0; k < dialog->children(); ++k) {
    Fl_Widget* child = dialog->child(k);
    if (child->label() && std::strcmp(child->label(), label) == 0) {
      return dynamic_cast<Widget*>(child);
    }
  }
  return nullptr;
}
Fl_Choice* resolutionList() {
  Fl_Window* dialog = Fl::first_window();
  for (int k = 0; dialog && k < dialog->children(); ++k)
    if (auto* choice = dynamic_cast<Fl_Choice*>(dialog->child(k))) return choice;
  return nullptr;
}
bool mark(const char* label) {
  const Fl_Check_Button* box = findWidget<Fl_Check_Button>(label);
  if (!box) ADD_FAILURE() << "no check box " << label;
  return box && box->value() != 0;
}

// A left click in the middle of the widget: press and release, sent to the dialog's window
// through the X server, as a pointer would deliver them. (Sent to the window itself, the events
// cannot reach another test's window on the same server.)
void click(const char* label) {
  Fl_Widget* widget = findWidget<Fl_Widget>(label);
  ASSERT_NE(widget, nullptr) << label;
  Fl_Window* dialog = widget->window();
  XEvent event{};
  XButtonEvent& b = event.xbutton;
  b.type = ButtonPress;
  b.display = fl_display;
  b.window = fl_xid(dialog);
  b.root = RootWindow(fl_display, fl_screen);
  b.same_screen = True;
  b.button = Button1;
  b.x = widget->x() + widget->w() / 2;
  b.y = widget->y() + widget->h() / 2;
  b.x_root = dialog->x_root() + b.x;
  b.y_root = dialog->y_root() + b.y;
  b.time = CurrentTime;
  XSendEvent(fl_display, b.window, False, ButtonPressMask, &event);
  b.type = ButtonRelease;
  b.state = Button1Mask;
  XSendEvent(fl_display, b.window, False, ButtonReleaseMask, &event);
  XFlush(fl_display);
}

// Runs the dialog while a script acts on it: each step acts once, then waits (up to two seconds)
// until its check holds before the next step starts. A step that never holds fails the test and
// ends the dialog through "Go!" (the close box would end the test program).
struct Step {
  std::string what;
  std::function<void()> act;
  std::function<bool()> holds;
};

struct Script {
  explicit Script(std::vector<Step> s) : steps(std::move(s)) {}
  std::vector<Step> steps;
  size_t next = 0;
  bool acted = false;
  std::chrono::steady_clock::time_point since;
};

void tick(void* data) {
  Script& s = *static_cast<Script*>(data);
  Fl_Window* dialog = Fl::first_window();
  if (!dialog || !dialog->shown() || !fl_xid(dialog) || s.next >= s.steps.size()) {
    if (dialog || s.next < s.steps.size()) Fl::repeat_timeout(0.02, tick, data);
    return;
  }
  Step& step = s.steps[s.next];
  if (!s.acted) {
    if (step.act) step.act();
    s.acted = true;
    s.since = std::chrono::steady_clock::now();
  }
  if (step.holds()) {
    ++s.next;
    s.acted = false;
  } else if (std::chrono::steady_clock::now() - s.since > std::chrono::seconds(2)) {
    ADD_FAILURE() << "step " << s.next << " (" << step.what << ") did not take effect";
    s.next = s.steps.size();
    if (Fl_Widget* go = findWidget<Fl_Widget>("Go!")) go->do_callback();
    return;
  }
  Fl::repeat_timeout(0.02, tick, data);
}

int runDialogWith(Script& script) {
  struct Timer {
    Script& script;
    explicit Timer(Script& s) : script(s) { Fl::add_timeout(0.02, tick, &script); }
    ~Timer() { Fl::remove_timeout(tick, &script); }
  } timer(script);
  const int result = runConfigDialog();
  // The step that ended the dialog is over once the dialog is gone.
  if (script.next < script.steps.size() && script.acted && script.steps[script.next].holds()) {
    ++script.next;
  }
  return result;
}

// Mark and setting of one check box, and the other two left as they were.
struct Expect {
  bool fullscreen, trueColour, music;
};
bool showsAndHolds(const Expect& e) {
  return mark("Fullscreen") == e.fullscreen && mark("True Color") == e.trueColour &&
         mark("Music") == e.music && startupSettings.fullscreen == e.fullscreen &&
         (startupSettings.colorBits == 32) == e.trueColour && startupSettings.music == e.music;
}

// A click on a check box, after which the marks and settings are `after`.
Step clicking(const char* label, Expect after) {
  return {std::string("click ") + label, [label] { click(label); },
          [after] { return showsAndHolds(after); }};
}

class ConfigDialogFace : public ::testing::Test {
 protected:
  void SetUp() override {
    // A connection of our own for the whole test: the server never sees its last client leave
    // (which resets it) while the dialog opens and closes its own.
    keepAlive = XOpenDisplay(nullptr);
    ASSERT_NE(keepAlive, nullptr) << "these tests need an X server";
    startupSettings = StartupSettings{};
  }
  void TearDown() override {
    startupSettings = StartupSettings{};
    if (keepAlive) XCloseDisplay(keepAlive);
  }
  Display* keepAlive = nullptr;
};

TEST_F(ConfigDialogFace, OpensWithTheMarksOfTheSettingsAnd800x600) {
  const Expect starts[] = {{true, true, true}, {false, false, true}, {true, false, false}};
  for (const Expect& start : starts) {
    SCOPED_TRACE(testing::Message() << start.fullscreen << start.trueColour << start.music);
    startupSettings = StartupSettings{};
    startupSettings.fullscreen = start.fullscreen;
    startupSettings.colorBits = start.trueColour ? 32 : 16;
    startupSettings.music = start.music;
    startupSettings.width = 1280;  // the preselection does not follow the current size
    Script script{{
        {"initial marks", nullptr, [&] { return showsAndHolds(start); }},
        {"800 x 600 selected", nullptr,
         [] {
           return resolutionList()->value() == 1 &&
                  std::strcmp(resolutionList()->text(), "800 x 600") == 0;
         }},
        {"Go!", [] { click("Go!"); }, [] { return !Fl::first_window(); }},
    }};
    EXPECT_EQ(runDialogWith(script), 0);
    EXPECT_EQ(script.next, script.steps.size());
    EXPECT_EQ(startupSettings.width, 800);
    EXPECT_EQ(startupSettings.height, 600);
  }
}

TEST_F(ConfigDialogFace, ClicksMoveMarkAndSettingTogetherAndGoTakesTheResolution) {
  Script script{{
      clicking("True Color", {true, false, true}),
      clicking("True Color", {true, true, true}),
      clicking("Music", {true, true, false}),
      clicking("Fullscreen", {false, true, false}),
      clicking("True Color", {false, false, false}),
      // Picking an entry runs the list's own callback; the size waits for "Go!".
      {"1024 x 768 picked",
       [] {
         resolutionList()->value(2);
         resolutionList()->do_callback();
       },
       [] { return startupSettings.width == 800 && startupSettings.height == 600; }},
      {"Go!", [] { click("Go!"); }, [] { return !Fl::first_window(); }},
  }};
  EXPECT_EQ(runDialogWith(script), 0);
  EXPECT_EQ(script.next, script.steps.size());
  EXPECT_EQ(startupSettings.width, 1024);
  EXPECT_EQ(startupSettings.height, 768);
  EXPECT_EQ(startupSettings.colorBits, 16);
  EXPECT_FALSE(startupSettings.fullscreen);
  EXPECT_FALSE(startupSettings.music);
}

TEST_F(ConfigDialogFace, CancelEndsTheProcessWithStatusZero) {
  Script script{{
      {"1280 x 960 picked",
       [] {
         resolutionList()->value(3);
         resolutionList()->do_callback();
       },
       [] { return true; }},
      {"Cancel", [] { click("Cancel"); }, [] { return !Fl::first_window(); }},
  }};
  EXPECT_EQ(exitStatusOf([&] { runDialogWith(script); }), 0);
  EXPECT_EQ(startupSettings.width, 800);
}

}  // namespace
