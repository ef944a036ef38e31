#include "win32/app/modeless_windows.h"

namespace tessaly::win32 {

void Win32ModelessWindows::OpenOutputSettings() {}

void Win32ModelessWindows::OpenPasswordWindow() {}

void Win32ModelessWindows::OpenOrderWindow() {}

void Win32ModelessWindows::OpenAboutWindow() {}

void Win32ModelessWindows::OpenEditor(bool) {}

bool Win32ModelessWindows::PreTranslate(MSG&) { return false; }

}  // namespace tessaly::win32
