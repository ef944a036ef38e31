#pragma once
// A window's own text (a box's, a label's, a caption), read whole.
#include <windows.h>

#include <string>

namespace tessaly::win32 {

// Empty when the window has none or is gone.
std::wstring WindowTextOf(HWND hwnd);
// As GBK. The wide copy is wiped before it is let go: the boxes read this way hold passwords
// and codes.
std::string GbkWindowText(HWND hwnd);

}  // namespace tessaly::win32
