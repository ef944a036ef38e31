#include "core/app/password_change.h"

#include <cstdint>
#include <algorithm>
#include <optional>
#include <set>

#include "build_config.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

bool FillsCard(const CardStore& store, const std::string& name, std::string_view plain) {
  const sealed::CardLayout layout = sealed::ReadCardLayout(store, name);
  if (layout.rows < 0 || layout.cols < 0) return false;
  const std::vector<std::string_view> cells = SplitBySeparatorViews(plain, layout.separator);
  return !cells.empty() && static_cast<std::int64_t>(cells.size()) ==
                               (std::int64_t{layout.rows} + 1) * (std::int64_t{layout.cols} + 1);
}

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

StoreBatch PasswordChangeBatch(const CardStore& store, std::string_view old_password,
                               std::string_view new_password, std::vector<std::string>* kept) {
  StoreBatch batch;
  batch.Write(sec::kConfig, key::kPassword, EncipherText(new_password, config::kFixedKey));
  // A key listed twice (in another letter case, or with other spaces around it) names one entry
  // for the store; enciphering its value twice would make it unreadable.
  sealed::ForEachCardSecret(store, [&](const sealed::CardSecretEntry& e) {
    if (e.section != sec::kData || e.value.empty() || !e.first) return true;
    std::string plain = DecipherText(e.value, old_password);
    WipeOnExit<std::string> wipe(plain);
    if (!ProfileDocument::IsWritableKey(e.entry_key) || !FillsCard(store, e.entry_key, plain)) {
      if (kept) kept->push_back(e.own);
      return true;
    }
    batch.Write(sec::kData, e.entry_key, EncipherText(plain, new_password));
    return true;
  });
  return batch;
}

namespace {

// A protected store's change: the new salt, count and check value of header, and every sealed
// value opened under the old key and sealed under the new one, all in one replacement. Both
// sections' values are sealed under the card list's spelling of the name; a value that opens
// only under its own section's spelling (sealed so by an earlier upgrade) is taken too, and so
// mended. A value that does not open under the old key is kept as it is and its card named.
// False when the platform's random source fails.
bool ProtectedChangeBatch(const CardStore& store, const sealed::StoreKey& old_key,
                          const sealed::Header& header, const sealed::StoreKey& new_key,
                          StoreBatch& batch, std::vector<std::string>& kept) {
  sealed::WriteHeader(batch, header, new_key);
  return sealed::ForEachCardSecret(store, [&](const sealed::CardSecretEntry& e) {
    if (!e.first) return true;
    std::optional<std::string> plain =
        sealed::ReadCardSecret(store, old_key, "", e.section, e.name);
    if (!plain && e.name != e.own) {
      plain = sealed::ReadCardSecret(store, old_key, "", e.section, e.own);
    }
    if (!plain || !ProfileDocument::IsWritableKey(e.entry_key)) {
      if (plain) SecureWipe(*plain);
      if (std::find(kept.begin(), kept.end(), e.name) == kept.end()) kept.push_back(e.name);
      return true;
    }
    const std::optional<std::string> resealed = sealed::SealValue(
        new_key, e.section, e.name, sealed::ReadCardLayout(store, e.name), *plain);
    SecureWipe(*plain);
    if (!resealed) return false;
    batch.Write(std::string(e.section), e.entry_key, *resealed);
    return true;
  });
}

}  // namespace

bool BringToCurrentForm(CardStore& store, AppState& state) {
  if (state.StoreKey.empty() || sealed::StoreForm(store, state.StoreKey) != sealed::kFirstForm) {
    return false;
  }
  sealed::Header header;
  sealed::StoreKey new_key;
  if (!sealed::NewHeader(state.ActivePassword, state.StoreKey.header().iterations, header,
                         new_key)) {
    return false;
  }
  std::vector<std::string> kept;
  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    if (sealed::StoreForm(fresh, state.StoreKey) != sealed::kFirstForm) return false;
    return ProtectedChangeBatch(fresh, state.StoreKey, header, new_key, batch, kept);
  };
  if (store.ApplyBuilt(build) != CardStore::Built::kWritten) return false;
  state.StoreKey = std::move(new_key);
  return true;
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
  if (old_password != ctx.state.ActivePassword) {
    AskWithTopSuspended(ctx, "原密码不正确！", MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kWrongOld;
  }
  if (!sealed::KeyFitsStore(ctx.store, ctx.state.StoreKey, ctx.state.ActivePassword)) {
    AskWithTopSuspended(ctx, sealed::KeyMismatchMessage(ctx.store, ctx.state.StoreKey),
                        MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  const bool is_protected = !ctx.state.StoreKey.empty();
  sealed::Header header;
  sealed::StoreKey new_key;
  // The derivation depends on nothing in the file, so it comes before the write lock; the cards
  // are read under it, so a card another program saves meanwhile is taken as saved.
  bool sealing_failed =
      is_protected &&
      !sealed::NewHeader(new_password, iterations(), header, new_key);
  bool format_changed = false;
  std::vector<std::string> kept;
  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    kept.clear();
    if (!sealed::KeyFitsStore(fresh, ctx.state.StoreKey, ctx.state.ActivePassword)) {
      format_changed = true;
      return false;
    }
    if (!is_protected) {
      batch = PasswordChangeBatch(fresh, old_password, new_password, &kept);
      return true;
    }
    sealing_failed = !ProtectedChangeBatch(fresh, ctx.state.StoreKey, header, new_key, batch, kept);
    return !sealing_failed;
  };
  const CardStore::Built built =
      sealing_failed ? CardStore::Built::kDeclined : ctx.store.ApplyBuilt(build);
  if (sealing_failed) {
    AskWithTopSuspended(ctx, "无法计算密钥，系统的加密服务出错，密码没有修改！", MsgButtons::kOk,
                        MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  if (format_changed) {
    AskWithTopSuspended(ctx, sealed::KeyMismatchMessage(ctx.store, ctx.state.StoreKey),
                        MsgButtons::kOk, MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  if (built != CardStore::Built::kWritten) {
    AskWithTopSuspended(ctx, "无法写入数据文件，密码没有修改！", MsgButtons::kOk,
                        MsgIcon::kWarning);
    return PasswordChangeOutcome::kNotWritten;
  }
  // Taking the new password while the store still holds the old one would encipher the next
  // saved card under a key the store does not know.
  if (is_protected) ctx.state.StoreKey = std::move(new_key);
  ctx.state.ActivePassword = new_password;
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
