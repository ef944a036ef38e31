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
  if (ctx.view.AutoLoginTicked()) {
    ctx.auto_login.Write(EncipherText(ctx.state.ActivePassword, config::kFixedKey));
    ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue);
    ctx.state.AutoLoginFlag = true;
  } else {
    ctx.state.AutoLoginFlag = false;
  }
  ctx.view.OpenMainAndClose();
  return true;
}

}  // namespace tessaly
