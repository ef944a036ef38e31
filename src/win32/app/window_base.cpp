#include "win32/app/window_base.h"

#include <string>

#include "build_config.h"
#include "core/session/failure.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

bool RegisterWindowClass(const WindowClass& cls, WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(instance, cls.name, &wc)) return true;
  wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = cls.style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  if (cls.program_icon) wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  if (cls.dialog_face) wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = cls.name;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void TellFailure(HWND hwnd, const std::exception_ptr& failure) noexcept {
  // One box at a time: what fails again under the box (a paint, a timer) is the same failure.
  static bool telling = false;
  if (telling) return;
  telling = true;
  try {
    const std::wstring text = Wide(FailureMessage(failure));
    const std::wstring title = Wide(config::kProgramTitle);
    HWND owner = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    MessageBoxW(owner && IsWindowVisible(owner) ? owner : nullptr, text.c_str(), title.c_str(),
                MB_OK | MB_ICONERROR);
  } catch (...) {
    MessageBeep(MB_ICONHAND);  // not even the text could be made: memory has run out
  }
  telling = false;
}

}  // namespace tessaly::win32
