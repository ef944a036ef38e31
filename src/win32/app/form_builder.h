#pragma once
// Builds a window's controls from its form table (core/session/form.h), the same way for every window.
#include <windows.h>

#include <span>

#include "core/session/form.h"

namespace tessaly::win32 {

// The message font of the system at a screen's scale, shared by every control of the program on
// a screen of that scale. It lives as long as the program: a control is lent it, and nothing
// else deletes it (the form builder takes it back from a control that would).
HFONT UiFont(int dpi);

// One control as its form says, placed and sized at the parent's scale, with the UI font of that
// scale; nullptr for kCustom, which the window creates itself, or when the system refuses.
HWND CreateFormControl(HWND parent, const ControlForm& control);
// Any child at a place of the form (96-DPI pixels), scaled like the form's controls and
// remembered for RescaleFormControls, with the UI font.
HWND CreateScaledChild(HWND parent, DWORD ex_style, const wchar_t* cls, const wchar_t* text,
                       DWORD style, int id, int x, int y, int w, int h);
// The form's place of a child made by CreateScaledChild, in 96-DPI pixels.
bool FormPlaceOf(HWND child, RECT& place);
// Puts every child made by CreateScaledChild back at its form place at the parent's present
// scale, with the font of that scale. What a window lays out by itself it lays out again after.
void RescaleFormControls(HWND parent);
// WM_DPICHANGED of a window with a form: the controls at the new scale, the labels fitted again
// and the window at the place the system suggests.
void ApplyDpiChange(HWND window, LPARAM suggested_rect);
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
