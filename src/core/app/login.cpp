#include "core/app/login.h"

#include "build_config.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

bool LoginCheck(LoginContext& ctx) {
  std::string typed = ctx.view.PasswordText();
  WipeOnExit<std::string> wipe(typed);
  // While locked the password itself is gone; its check tells whether this is the one.
  const bool matches = ctx.state.Locked ? CheckMatches(ctx.state.LockCheck, typed)
                                        : typed == ctx.state.ActivePassword;
  if (!matches) {
    ctx.platform.ShowMessage("密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
    ctx.view.ClearPassword();
    ctx.view.FocusPassword();
    return false;
  }
  if (ctx.state.Locked) {
    // Back to the main window as it was; automatic login is the menu's business, not the lock's.
    ctx.state.ActivePassword = typed;
    ctx.view.ClearPassword();
    ctx.view.OpenMainAndClose();
    return true;
  }
  ctx.state.AutoLoginFlag = false;
  if (ctx.view.AutoLoginTicked()) {
    // The login itself stands; only automatic login is not set when its writes fail, and the
    // main window's check mark then says so.
    if (!ctx.auto_login.Write(EncipherText(ctx.state.ActivePassword, config::kFixedKey))) {
      ctx.platform.ShowMessage("无法写入注册表，自动登陆没有设置！", MsgButtons::kOk,
                               MsgIcon::kWarning);
    } else if (!ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue)) {
      ctx.platform.ShowMessage("无法写入数据文件，自动登陆没有设置！", MsgButtons::kOk,
                               MsgIcon::kWarning);
    } else {
      ctx.state.AutoLoginFlag = true;
    }
  }
  ctx.view.OpenMainAndClose();
  return true;
}

}  // namespace tessaly
