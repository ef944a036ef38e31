#include "win32/app/login_window.h"

#include "build_config.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/management_controls.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

LoginWindow::LoginWindow(HINSTANCE instance, AppState& state, CardStore& store,
                         AutoLoginValueStore& auto_login, Platform& platform,
                         std::function<void()> open_main)
    : instance_(instance),
      platform_(platform),
      ctx_{state, store, auto_login, platform, *this},
      open_main_(std::move(open_main)) {}

LoginWindow::~LoginWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void LoginWindow::ForUnlock(std::function<bool()> may_exit) { may_exit_ = std::move(may_exit); }

bool LoginWindow::Create() {
  const std::wstring title = Wide(config::kProgramTitle);
  const int dpi = SystemDpi();
  HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kLoginClassName, title.c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              Px(kLoginLeft, dpi), Px(kLoginTop, dpi), Px(kLoginWidth, dpi),
                              Px(kLoginHeight, dpi), nullptr, nullptr, instance_, this);
  if (!hwnd) return false;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  FocusPassword();
  return true;
}

LRESULT LoginWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp)); return 0;
    case WM_ACTIVATE: OnActivate(LOWORD(wp) != WA_INACTIVE); return 0;
    case WM_CLOSE: OnExit(); return 0;
    case WM_DESTROY: WipeEditText(password_); return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool LoginWindow::OnCreate() {
  if (!CreateFormControls(hwnd_, kLoginControls)) return false;
  password_ = GetDlgItem(hwnd_, kCtlPasswordBox);
  auto_login_ = GetDlgItem(hwnd_, kCtlAutoLoginCheck);
  PrepareLoginForm(ctx_);
  FitLabelsToText(hwnd_);
  return true;
}

void LoginWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCtlLoginButton: LoginCheck(ctx_); break;
    case kCtlLoginExit: OnExit(); break;
    default: break;
  }
}

// The focus goes back to the password box whenever the window comes back, after a message box
// too.
void LoginWindow::OnActivate(bool active) {
  if (active) FocusPassword();
}

void LoginWindow::OnExit() {
  if (may_exit_ && !may_exit_()) return;
  platform_.EndProgram(0);
}

bool LoginWindow::PreTranslate(MSG& msg) {
  return hwnd_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd)) &&
         IsDialogMessageW(hwnd_, &msg);
}

// The wide copy of the password does not stay behind in freed memory.
std::string LoginWindow::PasswordText() const { return ControlText(hwnd_, kCtlPasswordBox); }

void LoginWindow::ClearPassword() { WipeEditText(password_); }

void LoginWindow::FocusPassword() {
  if (password_) SetFocus(password_);
}

bool LoginWindow::AutoLoginTicked() const {
  return !tick_hidden_ && SendMessageW(auto_login_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void LoginWindow::SetHint(const std::string& text) {
  SetDlgItemTextW(hwnd_, kCtlLoginLabel2, Wide(text).c_str());
}

void LoginWindow::HideAutoLoginTick() {
  tick_hidden_ = true;
  ShowWindow(auto_login_, SW_HIDE);
}

void LoginWindow::OpenMainAndClose() {
  ShowWindow(hwnd_, SW_HIDE);
  if (open_main_) open_main_();
  DestroyWindow(hwnd_);
}

}  // namespace tessaly::win32
