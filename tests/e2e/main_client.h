#pragma once
// What the start-up and main-window scenarios ask of Tessaly's windows: menu states through the
// main window's query message, always-on-top, the login form.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/app/login.h"
#include "core/session/main_form.h"
#include "e2e/driver.h"

namespace e2e::shell {

// Where the main window sits when the program centres it on the 1024 x 768 test desktop.
inline constexpr int kCentredLeft = (1024 - tessaly::kMainWidth) / 2;  // 322
inline constexpr int kCentredTop = 228;  // 384 - 155.5, cut toward zero

// Whether some program holds the key as a hotkey: this process may register it only if not.
inline bool HotkeyTaken(UINT vk) {
  constexpr int kProbeId = 0xBF00;
  if (!RegisterHotKey(nullptr, kProbeId, 0, vk)) return true;
  UnregisterHotKey(nullptr, kProbeId);
  return false;
}

// kMenuExists | kMenuChecked | kMenuEnabled bits of a menu item, 0 when the window did not answer.
inline int MenuState(HWND main, int cmd) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(main, tessaly::kMsgQueryMenuState, static_cast<WPARAM>(cmd), 0,
                           SMTO_ABORTIFHUNG, 2000, &result))
    return 0;
  return static_cast<int>(result);
}
inline bool MenuChecked(HWND main, int cmd) {
  return (MenuState(main, cmd) & tessaly::kMenuChecked) != 0;
}
inline bool MenuEnabled(HWND main, int cmd) {
  return (MenuState(main, cmd) & tessaly::kMenuEnabled) != 0;
}

inline bool IsTopmost(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

inline RECT WindowRectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// Characters in an edit box of another process (a password box gives no text, but its length).
inline int TextLength(HWND edit) {
  DWORD_PTR len = 0;
  SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len);
  return static_cast<int>(len);
}

// Types the password and clicks 登陆 (optionally ticking 自动登陆 first).
inline void SubmitLogin(HWND login, const std::wstring& password, bool tick_auto_login = false) {
  App::SetEditText(App::Child(login, tessaly::kCtlPasswordBox), password);
  if (tick_auto_login) {
    SendMessageTimeoutW(App::Child(login, tessaly::kCtlAutoLoginCheck), BM_SETCHECK, BST_CHECKED,
                        0, SMTO_ABORTIFHUNG, 2000, nullptr);
  }
  App::Click(App::Child(login, tessaly::kCtlLoginButton));
}

inline bool WaitStoreValue(const Sandbox& box, const char* section, const char* key,
                           const std::string& expected, int timeout_ms = 5000) {
  std::string seen;
  if (WaitUntil([&] { return (seen = box.StoreValue(section, key)) == expected; }, timeout_ms))
    return true;
  ADD_FAILURE() << "[" << Utf8FromGbk(section) << "] " << Utf8FromGbk(key) << " is \""
                << Utf8FromGbk(seen) << "\", expected \"" << Utf8FromGbk(expected) << "\"";
  return false;
}

inline std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out << bytes);
}

}  // namespace e2e::shell
