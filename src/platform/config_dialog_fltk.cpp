// The configuration dialog on FLTK. Positions come from the template in dialog units, converted
// with the base units of the dialog's font (a quarter of the average character width across,
// an eighth of the character height down), so the layout keeps its proportions.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "config_dialog.h"
#include "faults.h"
#include "fatal.h"

namespace {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 11;  // 8 points at 96 dots per inch

struct Dialog {
  Fl_Window* window = nullptr;
  DialogControls controls;
  std::vector<std::pair<Fl_Widget*, int>> widgets;  // with their control ids
  Fl_Choice* resolution = nullptr;
  DialogOutcome outcome = DialogOutcome::Stay;
};

Dialog* current = nullptr;

void syncControls(Dialog& d) {
  for (auto& [widget, id] : d.widgets) {
    if (id == kIdFullscreen) d.controls.fullscreenChecked = static_cast<Fl_Check_Button*>(widget)->value();
    if (id == kIdTrueColor) d.controls.trueColorChecked = static_cast<Fl_Check_Button*>(widget)->value();
    if (id == kIdMusic) d.controls.musicChecked = static_cast<Fl_Check_Button*>(widget)->value();
  }
  d.controls.selection = d.resolution ? d.resolution->value() : -1;
}

void onControl(Fl_Widget*, void* data) {
  Dialog& d = *current;
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(data));
  syncControls(d);
  d.outcome = configDialogCommand(d.controls, static_cast<uint32_t>(id));
  if (d.outcome != DialogOutcome::Stay) d.window->hide();
}

void onWindow(Fl_Widget*, void*) {
  // Escape arrives as the platform's cancel command, which the dialog ignores; the close box
  // (or the window manager's close) ends the program like "Cancel".
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    configDialogCommand(current->controls, kIdCancelCommand);
    return;
  }
  current->outcome = DialogOutcome::Cancel;
  current->window->hide();
}

// Opens FLTK's connection to the display, or returns false when there is no display to connect
// to. A probe connection comes first so that a missing display is ours to report (FLTK would end
// the process with a message of its own), and it is closed only once FLTK's connection is open:
// a server left with no client resets, and a connection attempted during the reset can fail.
bool openDialogDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) return false;
  fl_open_display();
  XCloseDisplay(probe);
  return true;
}

bool viewable(Fl_Window* window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

int runConfigDialog() {
  if (os::shouldFail(os::Op::DialogCreate) || !openDialogDisplay()) return -1;

  fl_font(kFont, kFontSize);
  const double baseX = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  const double baseY = fl_height();
  auto px = [&](int du) { return static_cast<int>(std::lround(du * baseX / 4.0)); };
  auto py = [&](int du) { return static_cast<int>(std::lround(du * baseY / 8.0)); };

  const DialogTemplate& layout = configDialogTemplate();
  auto dialog = std::make_unique<Dialog>();
  current = dialog.get();
  Fl_Window* window = new Fl_Window(px(layout.x), py(layout.y), px(layout.width), py(layout.height),
                                    layout.caption);
  dialog->window = window;
  window->callback(onWindow);
  // Group boxes and labels first, so that they are drawn under the controls they surround.
  for (const DialogControl& c : layout.controls) {
    if (c.kind == ControlKind::GroupBox) {
      Fl_Box* frame = new Fl_Box(FL_ENGRAVED_FRAME, px(c.x), py(c.y) + py(4), px(c.width), py(c.height) - py(4), c.text);
      frame->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
      frame->labelfont(kFont);
      frame->labelsize(kFontSize);
    }
  }
  for (const DialogControl& c : layout.controls) {
    const int x = px(c.x), y = py(c.y), w = px(c.width), h = py(c.height);
    Fl_Widget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::DefaultButton: widget = new Fl_Return_Button(x, y, w, h, c.text); break;
      case ControlKind::Button: widget = new Fl_Button(x, y, w, h, c.text); break;
      case ControlKind::DropDownList: {
        // The template's height includes the open list; the closed box is one line high.
        dialog->resolution = new Fl_Choice(x, y, w, py(12));
        widget = dialog->resolution;
        break;
      }
      case ControlKind::CheckBox: widget = new Fl_Check_Button(x, y, w, h, c.text); break;
      case ControlKind::StaticText: {
        Fl_Box* label = new Fl_Box(x, y, w, h, c.text);
        label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        label->labelfont(kFont);
        label->labelsize(kFontSize);
        continue;
      }
      case ControlKind::GroupBox: continue;
    }
    widget->labelfont(kFont);
    widget->labelsize(kFontSize);
    widget->callback(onControl, reinterpret_cast<void*>(static_cast<intptr_t>(c.id)));
    dialog->widgets.emplace_back(widget, c.id);
  }
  window->end();
  window->set_modal();

  configDialogInit(dialog->controls);
  for (auto& [widget, id] : dialog->widgets) {
    if (id == kIdFullscreen) static_cast<Fl_Check_Button*>(widget)->value(dialog->controls.fullscreenChecked);
    if (id == kIdTrueColor) static_cast<Fl_Check_Button*>(widget)->value(dialog->controls.trueColorChecked);
    if (id == kIdMusic) static_cast<Fl_Check_Button*>(widget)->value(dialog->controls.musicChecked);
  }
  for (const std::string& text : dialog->controls.resolutionList) dialog->resolution->add(text.c_str());
  dialog->resolution->value(dialog->controls.selection);
  dialog->resolution->textfont(kFont);
  dialog->resolution->textsize(kFontSize);

  // Centred on the screen the pointer is on; the template's own place is for a desktop of its day.
  int screenX = 0, screenY = 0, screenW = 0, screenH = 0;
  Fl::screen_xywh(screenX, screenY, screenW, screenH);
  window->position(screenX + (screenW - window->w()) / 2, screenY + (screenH - window->h()) / 2);
  window->show();
  // Without a window manager nobody gives the dialog the keyboard, and keys would go wherever the
  // pointer is. The focus can only be set on a mapped window, hence the wait; it ends as well when
  // the dialog is gone before it was mapped (FLTK's own wait_for_expose would then wait for ever).
  while (window->shown() && !viewable(window)) Fl::wait(0.01);
  if (window->shown()) XSetInputFocus(fl_display, fl_xid(window), RevertToParent, CurrentTime);
  while (window->shown()) Fl::wait();
  const DialogOutcome outcome = dialog->outcome;
  delete window;
  current = nullptr;
  Fl::flush();

  if (outcome == DialogOutcome::Cancel) endProcess(0);
  return 0;
}
