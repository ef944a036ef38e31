#include "win32/app/input_box.h"

#include <vector>

#include "core/session/form.h"
#include "core/text/secure_wipe.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"
#include "win32/app/window_base.h"

namespace tessaly::win32 {

namespace {

enum InputCtrl : int { kCtlInputPrompt = 101, kCtlInputEdit = 102 };

constexpr int kInputWidth = 350, kInputHeight = 158;

constexpr ControlForm kInputControls[] = {
    {kCtlInputPrompt, 12, 12, 316, 36, nullptr, ControlKind::kLabel},
    {kCtlInputEdit, 12, 52, 316, 22, nullptr, ControlKind::kEdit},
    {IDOK, 166, 86, 76, 24, "确定", ControlKind::kDefaultButton},
    {IDCANCEL, 252, 86, 76, 24, "取消", ControlKind::kButton},
};

// A modal box: the caller's object, on its stack while the box's own loop runs.
struct InputBox : WindowBase<InputBox> {
  static constexpr WindowClass kClass{kInputBoxClassName};
  bool password = false;
  std::wstring prompt, initial;
  bool done = false;
  std::optional<std::string> result;

  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  // A failed handler has been told; the box ends as cancelled, so its loop does not wait on.
  void OnFailure() { Finish(nullptr); }
  bool OnCreate();
  void OnCommand(int id);
  // Copied rather than moved: a short text moved out of a string stays in it. Null: cancelled.
  void Finish(const std::string* value) {
    SecureWipe(result);
    result.reset();
    if (value) result.emplace(*value);
    done = true;
  }
  ~InputBox() { SecureWipe(result); }
};

LRESULT InputBox::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_COMMAND: OnCommand(LOWORD(wp)); return 0;
    case WM_CLOSE: Finish(nullptr); return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool InputBox::OnCreate() {
  std::vector<ControlForm> form(std::begin(kInputControls), std::end(kInputControls));
  for (ControlForm& c : form)
    if (c.id == kCtlInputEdit && password) c.kind = ControlKind::kPasswordEdit;
  if (!CreateFormControls(hwnd_, form)) return false;
  SetDlgItemTextW(hwnd_, kCtlInputPrompt, prompt.c_str());
  HWND edit = GetDlgItem(hwnd_, kCtlInputEdit);
  SetWindowTextW(edit, initial.c_str());
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return true;
}

void InputBox::OnCommand(int id) {
  if (id == IDOK) {
    // A password asked for here must not stay behind in freed memory.
    std::string typed = GbkWindowText(GetDlgItem(hwnd_, kCtlInputEdit));
    Finish(&typed);
    SecureWipe(typed);
  } else if (id == IDCANCEL) {
    Finish(nullptr);
  }
}

BOOL CALLBACK DisableEnabledWindow(HWND hwnd, LPARAM lp) {
  auto* disabled = reinterpret_cast<std::vector<HWND>*>(lp);
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    disabled->push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

std::optional<std::string> RunInputBox(HINSTANCE instance, HWND owner, std::string_view prompt,
                                       std::string_view title, std::string_view initial,
                                       bool password) {
  if (!InputBox::Register()) return std::nullopt;
  InputBox box;
  box.password = password;
  box.prompt = Wide(prompt);
  box.initial = Wide(initial);
  const std::wstring caption = title.empty() ? std::wstring(L"请输入：") : Wide(title);

  HWND previously_active = GetActiveWindow();
  // An owned window stays in front of its owner, which may be always on top.
  if (!owner || !IsWindow(owner)) owner = previously_active;
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), DisableEnabledWindow,
                    reinterpret_cast<LPARAM>(&disabled));

  const int dpi = SystemDpi();
  const int width = Px(kInputWidth, dpi);
  const int height = Px(kInputHeight, dpi);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, kInputBoxClassName, caption.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, width, height, owner,
                              nullptr, instance, &box);
  if (hwnd) {
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(GetDlgItem(hwnd, kCtlInputEdit));
    MSG msg;
    while (!box.done) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // The program is ending: let the outer loop see the quit as well.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        box.result.reset();
        break;
      }
      if (IsDialogMessageW(hwnd, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  for (HWND w : disabled) EnableWindow(w, TRUE);
  if (hwnd && password) WipeEditText(GetDlgItem(hwnd, kCtlInputEdit));
  if (hwnd) DestroyWindow(hwnd);
  if (previously_active && IsWindow(previously_active)) SetActiveWindow(previously_active);
  // The box's own copy is wiped with the box; the caller gets one copy and wipes it.
  std::optional<std::string> typed;
  if (box.result) typed.emplace(*box.result);
  return typed;
}

}  // namespace tessaly::win32
