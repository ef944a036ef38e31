#include "win32/app/window_text.h"

#include "core/text/secure_wipe.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

std::wstring WindowTextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  if (n <= 0) return {};
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  // The text may have shortened in between: only what was copied counts.
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

std::string GbkWindowText(HWND hwnd) {
  std::wstring text = WindowTextOf(hwnd);
  WipeOnExit<std::wstring> wipe(text);
  return Gbk(text);
}

}  // namespace tessaly::win32
