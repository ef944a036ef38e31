#include "core/app/password_change.h"

#include <cstdint>

#include "core/text/secure_wipe.h"

namespace tessaly {

std::string KeptCardsText(const std::vector<std::string>& kept) {
  constexpr std::size_t kNamed = 10;
  std::string text;
  for (std::size_t i = 0; i < kept.size() && i < kNamed; ++i) {
    if (i > 0) text += "、";
    text += kept[i];
  }
  if (kept.size() > kNamed) text += " 等" + std::to_string(kept.size()) + "张";
  return text;
}

PasswordChangeOutcome ConfirmPasswordChange(MainContext& ctx, PasswordView& view,
                                            std::uint32_t (*iterations)()) {
  std::string old_password = view.OldPassword();
  std::string new_password = view.NewPassword();
  std::string repeat = view.RepeatPassword();
  WipeOnExit<std::string> wipe_old(old_password), wipe_new(new_password), wipe_repeat(repeat);

  if (new_password != repeat) {
    AskWithTopSuspended(ctx, "两次密码不一致！", MsgButtons::kOk, MsgIcon::kWarning);
    view.ClearNewAndRepeat();
    view.FocusNewPassword();
    return PasswordChangeOutcome::kMismatch;
  }
  CardVault& vault = ctx.state.Vault;
  if (!vault.PasswordIs(old_password)) {
    AskWithTopSuspended(ctx, "原密码不正确！", MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kWrongOld;
  }
  if (!vault.OpensStore(ctx.store)) {
    AskWithTopSuspended(ctx, vault.MismatchMessage(ctx.store), MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  const PasswordChangeResult result = vault.ChangePassword(ctx.store, new_password, iterations);
  switch (result.outcome) {
    case ChangeResult::kWritten: break;
    case ChangeResult::kSealFailed:
      AskWithTopSuspended(ctx, "无法计算密钥，系统的加密服务出错，密码没有修改！", MsgButtons::kOk,
                          MsgIcon::kWarning);
      return PasswordChangeOutcome::kNotWritten;
    case ChangeResult::kMismatch:
      AskWithTopSuspended(ctx, vault.MismatchMessage(ctx.store), MsgButtons::kOk,
                          MsgIcon::kWarning);
      return PasswordChangeOutcome::kNotWritten;
    case ChangeResult::kDeclined:
    case ChangeResult::kNotWritten:
      AskWithTopSuspended(ctx, WithFaultReason("无法写入数据文件，密码没有修改！", ctx.store.LastFault()), MsgButtons::kOk,
                          MsgIcon::kWarning);
      return PasswordChangeOutcome::kNotWritten;
  }
  const std::vector<std::string>& kept = result.kept;
  view.ClearNewAndRepeat();
  view.Close();
  if (kept.empty()) {
    AskWithTopSuspended(ctx, "修改密码成功！", MsgButtons::kOk, MsgIcon::kInformation);
  } else {
    AskWithTopSuspended(ctx,
                        "修改密码成功！\r\n但以下密保卡用原密码无法正确解密，已原样保留，没有"
                        "用新密码重新加密：\r\n" + KeptCardsText(kept),
                        MsgButtons::kOk, MsgIcon::kWarning);
  }
  return PasswordChangeOutcome::kChanged;
}

}  // namespace tessaly
