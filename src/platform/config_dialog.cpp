/*
 * Describes the configuration dialog as data and turns its commands into changes of
 * startupSettings, without touching a widget. configDialogInit copies the settings into the
 * controls once, before the first command; after that configDialogCommand edits the settings
 * directly and its result tells the caller whether to close. kResolutions fills the list and later
 * turns the selected index back into a size.
 */
#include "config_dialog.h"

#include "settings.h"

// List order is index order, and the "Go!" branch checks against a literal 4, so a new entry needs
// that bound raised too.
const Resolution kResolutions[4] = {
    {"640 x 480", 640, 480}, {"800 x 600", 800, 600}, {"1024 x 768", 1024, 768}, {"1280 x 960", 1280, 960}};

const DialogTemplate& configDialogTemplate() {
  static const DialogTemplate dialog{
      "Config", 100, 100, 142, 131, "MS Sans Serif", 8,
      {
          {kIdGo, ControlKind::DefaultButton, "Go!", 5, 111, 50, 14},
          {kIdCancel, ControlKind::Button, "Cancel", 85, 111, 50, 14},
          {kIdResolution, ControlKind::DropDownList, "", 55, 20, 80, 61},
          {kIdFullscreen, ControlKind::CheckBox, "Fullscreen", 12, 58, 53, 8},
          {kIdTrueColor, ControlKind::CheckBox, "True Color", 12, 70, 53, 8},
          {kIdMusic, ControlKind::CheckBox, "Music", 12, 82, 53, 8},
          {-1, ControlKind::StaticText, "Resolution", 10, 22, 36, 8},
          {-1, ControlKind::GroupBox, "Performance", 4, 44, 130, 54},
      }};
  return dialog;
}

// Expects fresh controls: marks are set but not cleared, and the list is appended to.
void configDialogInit(DialogControls& controls) {
  if (startupSettings.fullscreen) controls.fullscreenChecked = true;
  if (startupSettings.colorBits == 32) controls.trueColorChecked = true;
  if (startupSettings.music) controls.musicChecked = true;
  for (const Resolution& r : kResolutions) controls.resolutionList.push_back(r.text);
  // Select the first entry that begins with "800", searching from the entry after index 0 and
  // wrapping: the preselection never depends on the current width and height.
  const int n = static_cast<int>(controls.resolutionList.size());
  // Four entries are tried as 1, 2, 3, 0; an empty list leaves the selection unchanged.
  for (int k = 0; k < n; ++k) {
    const int i = (1 + k) % n;
    if (controls.resolutionList[i].rfind("800", 0) == 0) {
      controls.selection = i;
      break;
    }
  }
}

DialogOutcome configDialogCommand(DialogControls& controls, uint32_t wParam) {
  // The whole wParam is compared, so a non-zero notification code matches no case: 71 toggles full
  // screen, 0x10047 does not.
  switch (wParam) {
    case kIdFullscreen:
      startupSettings.fullscreen = !startupSettings.fullscreen;
      return DialogOutcome::Stay;
    case kIdTrueColor:
      startupSettings.colorBits = startupSettings.colorBits == 32 ? 16 : 32;
      return DialogOutcome::Stay;
    case kIdMusic:
      startupSettings.music = !startupSettings.music;
      return DialogOutcome::Stay;
    case kIdCancel:
      return DialogOutcome::Cancel;
    case kIdGo:
      // With nothing selected (-1) the size stays as it was and the dialog still ends.
      if (controls.selection >= 0 && controls.selection < 4) {
        startupSettings.width = kResolutions[controls.selection].width;
        startupSettings.height = kResolutions[controls.selection].height;
      }
      return DialogOutcome::Go;
    default:
      return DialogOutcome::Stay;  // the platform's cancel command (Escape) included
  }
}
