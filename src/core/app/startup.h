#pragma once
// The start-up decision: the password in force, the first-start and automatic-login flags, and
// which window opens first.
#include <string>

#include "core/platform/platform.h"
#include "core/session/app_state.h"
#include "core/store/card_store.h"
#include "core/store/card_vault.h"

namespace tessaly {

enum class FirstWindow {
  kLogin,
  kMain,
  kNone,  // the store file cannot be used; the user has been told and the program ends
};

// Told when the store file is there but is not GBK text, or cannot be read.
inline constexpr const char kStoreNotGbkMessage[] =
    "数据文件KWB.ini不是GBK（ANSI）编码的文本，可能被编辑器另存成了UTF-8或Unicode。\n"
    "为免损坏其中的数据，本程序不会读取或修改它。请用记事本把它另存为ANSI编码后再启动本程序。";
inline constexpr const char kStoreUnreadableMessage[] =
    "无法读取数据文件KWB.ini，它可能正被其他程序占用，或没有读取的权限。\n"
    "为免在没有数据的情况下修改它，本程序将退出。";

struct StartupDecision {
  bool first_start = false;  // no store file existed
  bool auto_login = false;   // [配置] 自动登陆 was exactly "真"
  FirstWindow window = FirstWindow::kLogin;
  // The automatic login was refused: "密码错误" is shown and [配置] 自动登陆 becomes "假".
  bool refuse_auto_login = false;
  // The automatic login was accepted from a value in the classic form, which is written again
  // in the protected one.
  bool protect_auto_login = false;
  // The session decided: a classic store's stored password, or for a protected store the password
  // and key of an accepted automatic login (else nothing).
  CardVault session;
  // A protected store whose settings cannot be used: the user's message (window is kNone).
  std::string header_problem;
};

// Reads only; the registry value is read only when automatic login is switched on.
StartupDecision DecideStartup(const CardStore& store, AutoLoginValueStore& auto_login);

// Removes the temporary files of interrupted store writes, decides, sets the global state, tells
// a refused automatic login and switches it off in the store, rewrites an accepted classic value
// protected. Returns the window to open; kNone, after an error box and without any write, for a
// store that is not GBK or cannot be read (it would otherwise read as an empty store and log in
// with the empty password).
FirstWindow StartupRoutine(AppState& state, CardStore& store, AutoLoginValueStore& auto_login,
                           Platform& platform);

}  // namespace tessaly
