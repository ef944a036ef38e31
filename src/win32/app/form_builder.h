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
// Widens every one-line label of parent whose text is wider than its place in the form, as far
// as the next control to its right on the same line or the window's edge, so that no caption is
// cut where there is room for it. Call once the window's controls exist.
void FitLabelsToText(HWND parent);

// Empties an edit box so that a password typed there does not stay behind in the memory the box
// frees: the text is first overwritten in place by as many blanks (the box keeps its buffer for a
// text of the same length), then removed, and the undo buffer is emptied.
void WipeEditText(HWND edit);

}  // namespace tessaly::win32
