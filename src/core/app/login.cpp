#include "core/app/login.h"

#include "build_config.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"

namespace tessaly {

bool LoginCheck(LoginContext& ctx) {
  if (ctx.view.PasswordText() != ctx.state.ActivePassword) {
    ctx.platform.ShowMessage("密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
    ctx.view.ClearPassword();
    ctx.view.FocusPassword();
    return false;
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
