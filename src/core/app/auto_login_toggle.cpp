#include "core/app/auto_login_toggle.h"

#include <optional>
#include <string>

#include "core/session/main_form.h"
#include "core/store/key_names.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

// The store's 自动登陆 decides whether the next start logs in by itself, so it is written first
// when switching off and last when switching on: whatever fails, the check mark can show what
// the next start will do.
void SwitchOff(MainContext& ctx) {
  if (AskWithTopSuspended(ctx, "您确定要取消自动登陆？", MsgButtons::kOkCancel,
                          MsgIcon::kQuestion) != MsgAnswer::kOk)
    return;
  if (!ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kFalse)) {
    AskWithTopSuspended(ctx, WithFaultReason("无法写入数据文件，自动登陆没有取消！", ctx.store.LastFault()), MsgButtons::kOk,
                        MsgIcon::kError);
    SetStatus(ctx, " 取消自动登陆失败。");
    return;
  }
  SetMenuFlag(ctx, kCmdAutoLogin, false);
  if (!ctx.auto_login.Delete()) {
    // Off all the same, but the protected password is still in the registry.
    AskWithTopSuspended(ctx, "已取消自动登陆，但无法删除注册表中保存的自动登陆信息！",
                        MsgButtons::kOk, MsgIcon::kWarning);
  }
  SetStatus(ctx, " 已取消自动登陆。");
}

void SwitchOn(MainContext& ctx) {
  // The box says what the password is for: nothing else on the screen tells that it turns on
  // automatic login.
  std::optional<std::string> typed = ctx.platform.InputBox(
      "请输入密码\r\n密码正确即设置自动登陆，以后启动时不再询问密码。", "请输入密码", "", true);
  if (!typed) return;
  WipeOnExit<std::string> wipe(*typed);
  const auto fail = [&](std::string_view message) {
    AskWithTopSuspended(ctx, message, MsgButtons::kOk, MsgIcon::kWarning);
    SetMenuFlag(ctx, kCmdAutoLogin, false);
    SetStatus(ctx, " 设置失败。");
  };
  if (!ctx.state.Vault.PasswordIs(*typed)) return fail("密码错误！");
  if (!ctx.auto_login.Write(ctx.state.Vault.AutoLoginValue()))
    return fail("无法写入注册表，自动登陆没有设置！");
  if (!ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue))
    return fail(WithFaultReason("无法写入数据文件，自动登陆没有设置！", ctx.store.LastFault()));
  SetMenuFlag(ctx, kCmdAutoLogin, true);
  SetStatus(ctx, " 已设置自动登陆。");
}

}  // namespace

void ToggleAutoLogin(MainContext& ctx) {
  if (ctx.state.AutoLoginFlag)
    SwitchOff(ctx);
  else
    SwitchOn(ctx);
}

}  // namespace tessaly
