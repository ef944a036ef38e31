#pragma once
// LoginWindow's form and its login check, over a small view of the window.
#include <string>

#include "core/platform/platform.h"
#include "core/session/app_state.h"
#include "core/session/form.h"
#include "core/store/card_store.h"
#include "core/store/card_vault.h"

namespace tessaly {

enum LoginCtrl : int {
  kCtlLoginButton = 1,  // 登陆; IDOK, so Enter in the password box clicks it
  kCtlLoginLabel1 = 101,  // 标签1
  kCtlPasswordBox,        // 密码编辑框
  kCtlLoginLabel2,        // 标签2
  kCtlAutoLoginCheck,     // 自动登陆
  kCtlLoginExit,          // 退出
  kCtlLoginRule,          // 外形框1
};

inline constexpr int kLoginLeft = 50, kLoginTop = 50, kLoginWidth = 360, kLoginHeight = 242;

inline constexpr ControlForm kLoginControls[] = {
    {kCtlLoginLabel1, 24, 56, 112, 16, "请输入密码：", ControlKind::kLabel},
    {kCtlPasswordBox, 24, 88, 312, 24, nullptr, ControlKind::kPasswordEdit},
    {kCtlLoginLabel2, 24, 128, 312, 24, "温馨提示：初次登录密码为空，请登陆后修改。",
     ControlKind::kLabel},
    {kCtlAutoLoginCheck, 24, 174, 72, 16, "自动登陆", ControlKind::kCheckBox},
    {kCtlLoginButton, 176, 168, 72, 24, "登陆", ControlKind::kDefaultButton},
    {kCtlLoginExit, 264, 168, 72, 24, "退出", ControlKind::kButton},
    {kCtlLoginRule, 0, 40, 360, 3, nullptr, ControlKind::kRule},
};

// 标签2 of a locked program's login window, in place of the first start's hint: the window says
// why it is there and what brings the program back.
inline constexpr char kLockedLoginHint[] = "程序已锁定，请输入密码解锁。";

class LoginView {
 public:
  virtual ~LoginView() = default;
  virtual std::string PasswordText() const = 0;  // GBK
  virtual void ClearPassword() = 0;
  virtual void FocusPassword() = 0;
  virtual bool AutoLoginTicked() const = 0;
  // 标签2's text (GBK).
  virtual void SetHint(const std::string& text) = 0;
  // 自动登陆 is not offered (and AutoLoginTicked then answers false).
  virtual void HideAutoLoginTick() = 0;
  // Hides the login window, opens the main window (shows it again after a lock) and destroys
  // the login window.
  virtual void OpenMainAndClose() = 0;
};

struct LoginContext {
  AppState& state;
  CardStore& store;
  AutoLoginValueStore& auto_login;
  Platform& platform;
  LoginView& view;
};

// When the window has been created: the login window of a locked program carries the lock's
// hint and offers no 自动登陆; at start-up the form stays as it is.
void PrepareLoginForm(LoginContext& ctx);

// A click on 登陆 or Enter in the password box. Returns whether the password matched. While the
// program is locked the typed text is checked against the lock's check of the password; the
// right one gives the session back (CardVault::Unlock) and OpenMainAndClose returns to the hidden main
// window, the tick of 自动登陆 aside. With 自动登陆
// ticked, a registry value or store entry that cannot be written is reported and leaves
// AutoLoginFlag off; the main window opens all the same.
bool LoginCheck(LoginContext& ctx);

// After a login to a protected store (the login window or automatic login): when its card set is
// not as this program last wrote it, tells the user once and seals it as it now is, so the next
// login is quiet unless the file is changed outside the program again. A store of the first form
// has nothing to check yet.
void TellOfOutsideChanges(CardStore& store, const CardVault& vault, Platform& platform);

}  // namespace tessaly
