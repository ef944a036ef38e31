#pragma once
// PasswordWindow: the form of "修改密码" as a modeless window owned by the main window. Its
// logic is core/app/password_change.h.
#include <windows.h>

#include "core/session/main_context.h"

namespace tessaly::win32 {

inline constexpr wchar_t kPasswordClassName[] = L"TessalyPassword";

// Opens the window, or brings the open one to the front with what is typed in it.
void OpenPasswordWindow(MainContext& ctx, HWND owner);
// Closes the open one, which empties its boxes.
void ClosePasswordWindow();

}  // namespace tessaly::win32
