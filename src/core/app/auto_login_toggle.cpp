#include "core/app/auto_login_toggle.h"

#include <optional>
#include <string>

#include "build_config.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"
#include "core/ui/main_form.h"

namespace tessaly {

namespace {

void SwitchOff(MainContext& ctx) {
  if (AskWithTopSuspended(ctx, "您确定要取消自动登陆？", MsgButtons::kOkCancel,
                          MsgIcon::kQuestion) != MsgAnswer::kOk)
    return;
  ctx.auto_login.Delete();
  ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kFalse);
  SetStatus(ctx, " 已取消自动登陆。");
  ctx.view.SetChecked(kCmdAutoLogin, false);
}

void SwitchOn(MainContext& ctx) {
  const std::optional<std::string> typed = ctx.platform.InputBox("请输入密码", "请输入密码", "", true);
  if (!typed) return;
  if (*typed != ctx.state.ActivePassword) {
    AskWithTopSuspended(ctx, "密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
    ctx.view.SetChecked(kCmdAutoLogin, false);
    ctx.state.AutoLoginFlag = false;
    SetStatus(ctx, " 设置失败。");
    return;
  }
  ctx.auto_login.Write(EncipherText(ctx.state.ActivePassword, config::kFixedKey));
  ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue);
  ctx.view.SetChecked(kCmdAutoLogin, true);
  ctx.state.AutoLoginFlag = true;
  SetStatus(ctx, " 已设置自动登陆。");
}

}  // namespace

void ToggleAutoLogin(MainContext& ctx) {
  if (ctx.view.IsChecked(kCmdAutoLogin))
    SwitchOff(ctx);
  else
    SwitchOn(ctx);
}

}  // namespace tessaly
