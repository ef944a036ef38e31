#pragma once
// The start-up decision: the password in force, the first-start and automatic-login flags, and
// which window opens first.
#include <string>

#include "core/app/app_state.h"
#include "core/platform/platform.h"
#include "core/store/card_store.h"

namespace tessaly {

enum class FirstWindow { kLogin, kMain };

struct StartupDecision {
  std::string active_password;
  bool first_start = false;  // no store file existed
  bool auto_login = false;   // [配置] 自动登陆 was exactly "真"
  FirstWindow window = FirstWindow::kLogin;
  // The automatic login was refused: "密码错误" is shown and [配置] 自动登陆 becomes "假".
  bool refuse_auto_login = false;
  // The automatic login was accepted from a value in the classic form, which is written again
  // in the protected one.
  bool protect_auto_login = false;
};

// Reads only; the registry value is read only when automatic login is switched on.
StartupDecision DecideStartup(const CardStore& store, AutoLoginValueStore& auto_login);

// Decides, sets the global state, tells a refused automatic login and switches it off in the
// store, rewrites an accepted classic value protected. Returns the window to open.
FirstWindow StartupRoutine(AppState& state, CardStore& store, AutoLoginValueStore& auto_login,
                           Platform& platform);

}  // namespace tessaly
