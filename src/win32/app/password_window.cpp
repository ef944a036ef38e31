#include "win32/app/password_window.h"

#include <memory>
#include <string>

#include "core/app/password_change.h"
#include "core/ui/modeless_windows.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/management_controls.h"
#include "win32/app/owned_window.h"

namespace tessaly::win32 {

namespace {

class PasswordWindow final : public PasswordView, public OwnedWindow<PasswordWindow> {
 public:
  explicit PasswordWindow(MainContext& ctx) : ctx_(ctx) {}

  std::string OldPassword() const override { return ControlText(hwnd_, forms::kPwdOld); }
  std::string NewPassword() const override { return ControlText(hwnd_, forms::kPwdNew); }
  std::string RepeatPassword() const override { return ControlText(hwnd_, forms::kPwdRepeat); }
  void ClearNewAndRepeat() override {
    WipeEditText(GetDlgItem(hwnd_, forms::kPwdNew));
    WipeEditText(GetDlgItem(hwnd_, forms::kPwdRepeat));
  }
  void FocusNewPassword() override { SetFocus(GetDlgItem(hwnd_, forms::kPwdNew)); }
  // Gone from the screen at once, so the success message stands alone; destroyed when the
  // handler that asked has returned.
  void Close() override {
    ShowWindow(hwnd_, SW_HIDE);
    RequestDestroy();
  }

 private:
  friend Base;
  static constexpr WindowClass kClass{kPasswordClassName, /*program_icon=*/true};
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void OnCommand(int id, int code);

  MainContext& ctx_;
};

void PasswordWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case forms::kPwdOk:
    case IDOK:
      ConfirmPasswordChange(ctx_, *this);
      // A first password makes the store protected.
      if (ctx_.windows) ctx_.windows->ShowStoreFormat();
      break;
    case forms::kPwdCancel:
    case IDCANCEL:
      RequestDestroy();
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
    // However the window goes (cancel, success, the lock), the typed passwords go first.
    case WM_DESTROY:
      for (int id : {forms::kPwdOld, forms::kPwdNew, forms::kPwdRepeat})
        WipeEditText(GetDlgItem(hwnd_, id));
      return 0;
    default:
      return Unhandled(msg, wp, lp);
  }
}

}  // namespace

void OpenPasswordWindow(MainContext& ctx, HWND owner) {
  PasswordWindow::OpenOne([&] { return std::make_unique<PasswordWindow>(ctx); },
                          [&](void* param) {
                            return CreateManagementWindow(forms::kPasswordWindow,
                                                          kPasswordClassName,
                                                          owner, param);
                          },
                          forms::kPwdOld);
}

void ClosePasswordWindow() {
  if (HWND open = PasswordWindow::OpenWindow()) SendMessageW(open, WM_CLOSE, 0, 0);
}

}  // namespace tessaly::win32
