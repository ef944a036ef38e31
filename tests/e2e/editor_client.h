#pragma once
// What the scenarios that save a card ask of the editor window of another process.
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "core/ui/editor_form.h"
#include "e2e/driver.h"

namespace e2e::editor {

// Fills the open "新建" editor with a card of one row (A) and two columns (1, 2) holding codes
// ("x,y"), named name; the serial is left to the caller.
inline void FillOneByTwoCard(HWND editor, const wchar_t* name, const wchar_t* codes) {
  App::SetEditText(App::Child(editor, tessaly::kEdName), name);
  App::SetEditText(App::Child(editor, tessaly::kEdRows), L"1");
  App::SetEditText(App::Child(editor, tessaly::kEdCols), L"2");
  App::SetEditText(App::Child(editor, tessaly::kEdColHeaders), L"1,2");
  App::SetEditText(App::Child(editor, tessaly::kEdRowHeaders), L"A");
  App::SetEditText(App::Child(editor, tessaly::RowBoxId(1)), codes);
}

// The window that has the keyboard focus in the thread of `window`, another process's or not.
inline HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// A real click into a box, as a user gives it the focus: the pointer, then the button; true once
// the box has the focus. Right after a message box closes, Wine under a bare X server leaves no
// window active, and a click that comes while the window is being activated again can end with
// the focus on the window itself; as a user would, the click is given again.
inline bool ClickInto(HWND box) {
  RECT r{};
  GetWindowRect(box, &r);
  if (!MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    if (WaitUntil([&] { return FocusOf(box) == box; }, 1000)) return true;
  }
  return false;
}

// Keys pressed together from the keyboard (Ctrl+S: {VK_CONTROL, 'S'}): down in order, up in the
// reverse order.
inline void PressChord(std::initializer_list<WORD> keys) {
  std::vector<INPUT> in;
  for (WORD vk : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = vk;
    down.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.push_back(down);
  }
  for (auto it = keys.end(); it != keys.begin();) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *--it;
    up.ki.wScan = static_cast<WORD>(MapVirtualKeyW(up.ki.wVk, MAPVK_VK_TO_VSC));
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(up);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

}  // namespace e2e::editor
