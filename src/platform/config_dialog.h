// The configuration dialog ("Config"): resolution, full screen, true colour, music. Its layout is a
// template in dialog units and its behaviour a dialog procedure on the controls' commands; both
// are plain code here, so tests drive them without a display. config_dialog_fltk.cpp shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ControlKind { DefaultButton, Button, DropDownList, CheckBox, StaticText, GroupBox };

struct DialogControl {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  const char* caption;
  int x, y, width, height;  // dialog units
  const char* font;
  int pointSize;
  std::vector<DialogControl> controls;  // in tab order
};

const DialogTemplate& configDialogTemplate();

// Control identifiers.
constexpr int kIdGo = 99, kIdCancel = 98, kIdResolution = 50, kIdFullscreen = 71, kIdTrueColor = 72,
              kIdMusic = 73, kIdCancelCommand = 2;

struct Resolution {
  const char* text;
  int32_t width, height;
};
extern const Resolution kResolutions[4];

// What the controls show; the platform side keeps it in step with the real widgets.
struct DialogControls {
  bool fullscreenChecked = false;
  bool trueColorChecked = false;
  bool musicChecked = false;
  std::vector<std::string> resolutionList;
  int selection = -1;  // -1: nothing selected
};

enum class DialogOutcome { Stay, Go, Cancel };

// The initialisation message: check marks from startupSettings, the list filled, "800 x 600"
// preselected.
void configDialogInit(DialogControls& controls);

// A command message (control id in the low 16 bits, notification code in the high 16 bits). Only
// click notifications (code 0) of the buttons and check boxes act; the check boxes have already
// toggled their own mark. Updates startupSettings.
DialogOutcome configDialogCommand(DialogControls& controls, uint32_t wParam);

// runConfigDialog: shows the dialog modally and returns 0 after "Go!"; -1 when it cannot be shown.
// Cancel and the close box end the process with status 0; Escape does nothing.
int runConfigDialog();
