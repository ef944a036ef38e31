#include "core/app/password_change.h"

#include <cstdint>

#include "core/app/store_upgrade.h"
#include "core/session/main_form.h"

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

namespace {

// Told after a password change that made a classic store of the empty password protected.
std::string ProtectedNowText(const std::vector<std::string>& unverified) {
  if (unverified.empty()) {
    return "修改密码成功！\r\n数据文件现在是强加密格式（PBKDF2 + AES-256-GCM）：每张密保卡都用由新"
           "密码算出的密钥加密，已重新读出核对无误。\r\n旧版本的 Tessaly 将无法再打开这个数据文件；"
           "忘记密码后，无法再从数据文件中找回任何内容。";
  }
  const bool named = !(unverified.size() == 1 && unverified[0].empty());
  return "密码已修改，数据文件已改为强加密格式，但重新读出核对时，" +
         (named ? "以下密保卡与修改前不一致：\r\n" + KeptCardsText(unverified) +
                      "\r\n请对照原卡核对这些密保卡，有误的请重新录入并保存。"
                : std::string("无法用新密码打开写入的数据文件，下次启动可能无法登录。\r\n请不要"
                              "退出软件，先从备份恢复数据文件，或对照原卡重新录入密保卡。")) +
         "\r\n没有保留旧格式的副本：密码为空的旧格式文件，谁拿到都能读出所有密保卡。";
}

}  // namespace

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
      if (!result.foreign.empty()) {
        AskWithTopSuspended(ctx,
                            "密码没有修改：以下密保卡用原密码无法正确解密（可能是从用其他密码做的"
                            "备份中恢复的，或已损坏），设置密码后无法把它们保存在强加密的数据文件"
                            "中，请先删除或修正它们：\r\n" + KeptCardsText(result.foreign),
                            MsgButtons::kOk, MsgIcon::kWarning);
        return PasswordChangeOutcome::kNotWritten;
      }
      [[fallthrough]];
    case ChangeResult::kNotWritten:
      AskWithTopSuspended(ctx, WithFaultReason("无法写入数据文件，密码没有修改！", ctx.store.LastFault()), MsgButtons::kOk,
                          MsgIcon::kWarning);
      return PasswordChangeOutcome::kNotWritten;
  }
  const std::vector<std::string>& kept = result.kept;
  const bool empty_password = new_password.empty();
  view.ClearNewAndRepeat();
  view.Close();
  if (result.protected_now) {
    ctx.view.SetEnabled(kCmdUpgradeStore, false);
    AskWithTopSuspended(ctx, ProtectedNowText(result.unverified), MsgButtons::kOk,
                        result.unverified.empty() ? MsgIcon::kInformation : MsgIcon::kWarning);
    // A backup of the empty password's store gives every card away without any password; but
    // when the new file did not read back, the message sends the user to a backup, which may be
    // the only whole record of the cards: none is offered for removal then.
    if (result.unverified.empty()) OfferToRemoveClassicBackups(ctx);
    return PasswordChangeOutcome::kChanged;
  }
  std::string text = "修改密码成功！";
  if (!kept.empty()) {
    text += "\r\n但以下密保卡用原密码无法正确解密，已原样保留，没有用新密码重新加密：\r\n" +
            KeptCardsText(kept);
  }
  if (empty_password) text += std::string("\r\n") + kEmptyPasswordNote;
  AskWithTopSuspended(ctx, text, MsgButtons::kOk,
                      kept.empty() && !empty_password ? MsgIcon::kInformation : MsgIcon::kWarning);
  return PasswordChangeOutcome::kChanged;
}

}  // namespace tessaly
