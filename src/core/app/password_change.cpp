#include "core/app/password_change.h"

#include <set>

#include "build_config.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"
#include "core/text/gbk.h"

namespace tessaly {

StoreBatch PasswordChangeBatch(const CardStore& store, std::string_view old_password,
                               std::string_view new_password) {
  StoreBatch batch;
  batch.Write(sec::kConfig, key::kPassword, EncipherText(new_password, config::kFixedKey));
  // A key listed twice (in another letter case) names one entry for the store; enciphering its
  // value twice would make it unreadable.
  std::set<std::string> done;
  for (const auto& [key, value] : store.SectionEntries(sec::kData)) {
    if (key.empty() || value.empty() || !done.insert(AsciiUpper(key)).second) continue;
    batch.Write(sec::kData, key, EncipherText(DecipherText(value, old_password), new_password));
  }
  return batch;
}

PasswordChangeOutcome ConfirmPasswordChange(MainContext& ctx, PasswordView& view) {
  const std::string old_password = view.OldPassword();
  const std::string new_password = view.NewPassword();
  const std::string repeat = view.RepeatPassword();

  if (new_password != repeat) {
    AskWithTopSuspended(ctx, "两次密码不一致！", MsgButtons::kOk, MsgIcon::kWarning);
    view.ClearNewAndRepeat();
    view.FocusNewPassword();
    return PasswordChangeOutcome::kMismatch;
  }
  if (old_password != ctx.state.ActivePassword) {
    AskWithTopSuspended(ctx, "原密码不正确！", MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kWrongOld;
  }
  // Taking the new password while the store still holds the old one would encipher the next
  // saved card under a key the store does not know.
  if (!ctx.store.Apply(PasswordChangeBatch(ctx.store, old_password, new_password))) {
    AskWithTopSuspended(ctx, "无法写入数据文件，密码没有修改！", MsgButtons::kOk,
                        MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  ctx.state.ActivePassword = new_password;
  view.ClearNewAndRepeat();
  view.Close();
  AskWithTopSuspended(ctx, "修改密码成功！", MsgButtons::kOk, MsgIcon::kInformation);
  return PasswordChangeOutcome::kChanged;
}

}  // namespace tessaly
