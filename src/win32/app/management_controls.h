#pragma once
// What PasswordWindow, OrderWindow and AboutWindow share: their controls built from the tables
// of core/ui/management_forms.h, their window class, and bringing an open one to the front.
#include <windows.h>

#include <memory>
#include <span>
#include <string>

#include "core/ui/management_forms.h"

namespace tessaly::win32 {

// Every control of the form in table order (also the tab order). False when one is missing.
bool CreateManagementControls(HWND parent, std::span<const forms::Control> controls);

// A window of the form, owned by owner, at the form's place (centred on the owner when the form
// leaves the place open), not yet shown. The class is registered already (WindowBase::Register);
// the window's object arrives at WM_NCCREATE as the creation parameter.
HWND CreateManagementWindow(const forms::Window& form, const wchar_t* class_name, HWND owner,
                            void* param);

// The text of a child control as GBK.
std::string ControlText(HWND parent, int id);

// Restores a minimised window and puts it in front.
void BringToFront(HWND hwnd);

// Tab, Shift+Tab and Enter inside an open owned window (editor, settings, password, order,
// about); true when the message was handled. For the message loop.
bool PreTranslateManagementWindows(MSG& msg);

// Called by each window as it is created and destroyed, for PreTranslateManagementWindows.
void TrackManagementWindow(HWND hwnd, bool open);

}  // namespace tessaly::win32
