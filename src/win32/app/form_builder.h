#pragma once
// Builds a window's controls from its form table (core/ui/form.h), the same way for every window.
#include <windows.h>

#include <span>

#include "core/ui/form.h"

namespace tessaly::win32 {

// The message font of the system, shared by every control of the program.
HFONT UiFont();

// One control as its form says, with the UI font; nullptr for kCustom, which the window creates
// itself, or when the system refuses.
HWND CreateFormControl(HWND parent, const ControlForm& control);
// Every control of the form in table order, which is also the tab order. False when one that the
// builder makes could not be created.
bool CreateFormControls(HWND parent, std::span<const ControlForm> form);

}  // namespace tessaly::win32
