#include "core/app/login.h"

#include "build_config.h"
#include "core/app/password_change.h"
#include "core/app/store_upgrade.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "core/store/sealed.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

bool RefuseWrongPassword(LoginContext& ctx) {
  ctx.platform.ShowMessage("密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
  ctx.view.ClearPassword();
  ctx.view.FocusPassword();
  return false;
}

// A protected store has no password to compare with: the typed text is right when the key it
// gives opens the store's check value. That key is kept for the run.
bool UnlockProtected(LoginContext& ctx) {
  // A locked program unlocks under the settings the lock kept: the password of the session.
  sealed::Header header;
  if (ctx.state.Locked && ctx.state.LockHeader) {
    header = *ctx.state.LockHeader;
  } else {
    const sealed::HeaderStatus status = sealed::ReadHeader(ctx.store, header);
    if (status != sealed::HeaderStatus::kOk) {
      ctx.platform.ShowMessage(sealed::HeaderMessage(status), MsgButtons::kOk, MsgIcon::kError);
      return false;
    }
  }
  std::string typed = ctx.view.PasswordText();
  WipeOnExit<std::string> wipe(typed);
  sealed::StoreKey key;
  switch (sealed::Unlock(typed, header, key)) {
    case sealed::UnlockResult::kOk:
      break;
    case sealed::UnlockResult::kWrongPassword:
      return RefuseWrongPassword(ctx);
    case sealed::UnlockResult::kFailed:
      ctx.platform.ShowMessage("无法计算密钥，系统的加密服务出错！", MsgButtons::kOk,
                               MsgIcon::kError);
      return false;
  }
  // Copied, not moved: a short password sits in the string itself, and a move would leave its
  // bytes behind in typed.
  SecureWipe(ctx.state.ActivePassword);
  ctx.state.ActivePassword.assign(typed);
  ctx.state.StoreKey = std::move(key);
  return true;
}

}  // namespace

void TellOfOutsideChanges(CardStore& store, const sealed::StoreKey& key, Platform& platform) {
  if (sealed::CheckCardSet(store, key) != sealed::CardSetStatus::kChanged) return;
  platform.ShowMessage(sealed::kChangedOutsideMessage, MsgButtons::kOk, MsgIcon::kWarning);
  // A store that cannot be written now tells the user again at the next login.
  store.Apply(StoreBatch().SealWith(key).AcceptOutsideChanges());
}

bool LoginCheck(LoginContext& ctx) {
  // A locked program unlocks under what its own session was: the settings the lock kept, or the
  // classic password's check. A store put in place meanwhile lends it nothing, its header least.
  if (ctx.state.Locked ? ctx.state.LockHeader.has_value() : sealed::IsProtected(ctx.store)) {
    // At a login and at an unlock alike: the key the typed text gives must open the check value.
    if (!UnlockProtected(ctx)) return false;
  } else {
    std::string typed = ctx.view.PasswordText();
    WipeOnExit<std::string> wipe(typed);
    // While locked the password itself is gone; its check tells whether this is the one.
    const bool matches = ctx.state.Locked ? CheckMatches(ctx.state.LockCheck, typed)
                                          : typed == ctx.state.ActivePassword;
    if (!matches) return RefuseWrongPassword(ctx);
    if (ctx.state.Locked) ctx.state.ActivePassword = typed;
  }
  if (ctx.state.Locked) {
    // Back to the main window as it was; automatic login is the menu's business, not the lock's.
    ctx.view.ClearPassword();
    ctx.view.OpenMainAndClose();
    return true;
  }
  if (!ctx.state.StoreKey.empty()) {
    TellOfOutsideChanges(ctx.store, ctx.state.StoreKey, ctx.platform);
    BringToCurrentForm(ctx.store, ctx.state);
  }
  FinishInterruptedUpgrade(ctx.store, ctx.state.StoreKey, ctx.state.ActivePassword, ctx.platform);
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
