#pragma once
// A window's controls as data: the Win32 shell builds every control of a form with one routine,
// and the fakes and the end-to-end driver address them by the same ids. Places and sizes are
// pixels of a 96-DPI screen; the shell scales them for the screen a window is on (dpi_scale.h).
namespace tessaly {

enum class ControlKind {
  kCustom,         // created by the window itself (the grid), skipped by the generic builder
  kLabel,
  kButton,
  kDefaultButton,  // Enter anywhere in the window clicks it
  kCheckBox,
  kEdit,
  kPasswordEdit,   // shows one '*' per character
  kDropDownList,   // a list whose text cannot be typed
  kStatusBar,      // docks itself at the bottom; the form's place is only nominal
  kRule,           // a horizontal line
};

struct ControlForm {
  int id;
  int x, y, w, h;
  const char* text;  // GBK or nullptr
  ControlKind kind = ControlKind::kCustom;
};

}  // namespace tessaly
