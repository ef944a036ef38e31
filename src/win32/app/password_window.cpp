#include "win32/app/password_window.h"

#include <memory>
#include <string>

#include "core/app/password_change.h"
#include "win32/app/management_controls.h"

namespace tessaly::win32 {

namespace {

class PasswordWindow;
PasswordWindow* g_open = nullptr;

class PasswordWindow final : public PasswordView {
 public:
  explicit PasswordWindow(MainContext& ctx) : ctx_(ctx) {}

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd() const { return hwnd_; }

  std::string OldPassword() const override { return ControlText(hwnd_, forms::kPwdOld); }
  std::string NewPassword() const override { return ControlText(hwnd_, forms::kPwdNew); }
  std::string RepeatPassword() const override { return ControlText(hwnd_, forms::kPwdRepeat); }
  void ClearNewAndRepeat() override {
    SetDlgItemTextW(hwnd_, forms::kPwdNew, L"");
    SetDlgItemTextW(hwnd_, forms::kPwdRepeat, L"");
  }
  void FocusNewPassword() override { SetFocus(GetDlgItem(hwnd_, forms::kPwdNew)); }
  // Gone from the screen at once, so the success message stands alone; destroyed when the
  // handler that asked has returned.
  void Close() override {
    ShowWindow(hwnd_, SW_HIDE);
    destroy_requested_ = true;
  }

 private:
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void OnCommand(int id, int code);

  MainContext& ctx_;
  HWND hwnd_ = nullptr;
  bool destroy_requested_ = false;
};

void PasswordWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case forms::kPwdOk:
    case IDOK:
      ConfirmPasswordChange(ctx_, *this);
      break;
    case forms::kPwdCancel:
    case IDCANCEL:
      destroy_requested_ = true;
      break;
    default:
      break;
  }
}

LRESULT PasswordWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return CreateManagementControls(hwnd_, forms::kPasswordWindow.controls) ? 0 : -1;
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CLOSE:
      destroy_requested_ = true;
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK PasswordWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* param = static_cast<CreationParam<PasswordWindow>*>(
        reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    PasswordWindow* self = param->window.release();
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PasswordWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    TrackManagementWindow(hwnd, false);
    if (g_open == self) g_open = nullptr;
    delete self;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  LRESULT result = 0;
  try {
    result = self->Handle(msg, wp, lp);
  } catch (...) {
    result = DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (self->destroy_requested_) {
    self->destroy_requested_ = false;
    DestroyWindow(hwnd);
  }
  return result;
}

}  // namespace

void OpenPasswordWindow(MainContext& ctx, HWND owner) {
  if (g_open) {
    BringToFront(g_open->hwnd());
    return;
  }
  CreationParam<PasswordWindow> param{std::make_unique<PasswordWindow>(ctx)};
  PasswordWindow* window = param.window.get();
  HWND hwnd = CreateManagementWindow(forms::kPasswordWindow, kPasswordClassName,
                                     &PasswordWindow::Proc, owner, &param);
  if (!hwnd) return;
  g_open = window;
  TrackManagementWindow(hwnd, true);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(GetDlgItem(hwnd, forms::kPwdOld));
}

}  // namespace tessaly::win32
