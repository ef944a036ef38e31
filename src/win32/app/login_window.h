#pragma once
// LoginWindow: the password box, the automatic-login tick and 登陆/退出, over core/app/login.
#include <windows.h>

#include <functional>

#include "core/app/login.h"
#include "win32/app/window_base.h"

namespace tessaly::win32 {

inline constexpr wchar_t kLoginClassName[] = L"TessalyLogin";

class LoginWindow : public LoginView, public WindowBase<LoginWindow> {
 public:
  // open_main runs after a successful login, while this window is hidden and before it is
  // destroyed.
  LoginWindow(HINSTANCE instance, AppState& state, CardStore& store,
              AutoLoginValueStore& auto_login, Platform& platform,
              std::function<void()> open_main);
  ~LoginWindow() override;
  LoginWindow(const LoginWindow&) = delete;
  LoginWindow& operator=(const LoginWindow&) = delete;

  static constexpr WindowClass kClass{kLoginClassName, /*program_icon=*/true};
  // Before Create: the window asks for the password of a locked program (its form as
  // PrepareLoginForm makes it), and 退出 or closing first asks may_exit (unsaved work behind the
  // lock).
  void ForUnlock(std::function<bool()> may_exit);
  bool Create();
  // Tab between the controls and Enter for 登陆; true when the message was handled.
  bool PreTranslate(MSG& msg);

  std::string PasswordText() const override;
  void ClearPassword() override;
  void FocusPassword() override;
  bool AutoLoginTicked() const override;
  void SetHint(const std::string& text) override;
  void HideAutoLoginTick() override;
  void OpenMainAndClose() override;

 private:
  friend Base;
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnCommand(int id, int code);
  void OnActivate(bool active);
  void OnExit();

  HINSTANCE instance_;
  Platform& platform_;
  LoginContext ctx_;
  std::function<void()> open_main_;
  std::function<bool()> may_exit_;
  bool tick_hidden_ = false;
  HWND password_ = nullptr;
  HWND auto_login_ = nullptr;
};

}  // namespace tessaly::win32
