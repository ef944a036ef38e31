#include "core/app/login.h"

#include "core/app/store_upgrade.h"
#include "core/store/key_names.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

bool RefuseWrongPassword(LoginContext& ctx) {
  ctx.platform.ShowMessage("密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
  ctx.view.ClearPassword();
  ctx.view.FocusPassword();
  return false;
}

// What a protected store's login or any unlock came to, told; true for kOk.
bool Opened(LoginContext& ctx, OpenResult result, const std::string& why) {
  switch (result) {
    case OpenResult::kOk: return true;
    case OpenResult::kWrongPassword: return RefuseWrongPassword(ctx);
    case OpenResult::kBadHeader:
      ctx.platform.ShowMessage(why, MsgButtons::kOk, MsgIcon::kError);
      return false;
    case OpenResult::kFailed:
      ctx.platform.ShowMessage("无法计算密钥，系统的加密服务出错！", MsgButtons::kOk,
                               MsgIcon::kError);
      return false;
  }
  return false;
}

}  // namespace

void TellOfOutsideChanges(CardStore& store, const CardVault& vault, Platform& platform) {
  if (!vault.CardSetChangedOutside(store)) return;
  platform.ShowMessage(kChangedOutsideMessage, MsgButtons::kOk, MsgIcon::kWarning);
  // A store that cannot be written now tells the user again at the next login.
  vault.AcceptOutsideChanges(store);
}

void PrepareLoginForm(LoginContext& ctx) {
  if (!ctx.state.Locked) return;
  ctx.view.SetHint(kLockedLoginHint);
  ctx.view.HideAutoLoginTick();
}

bool LoginCheck(LoginContext& ctx) {
  std::string typed = ctx.view.PasswordText();
  WipeOnExit<std::string> wipe(typed);
  CardVault& vault = ctx.state.Vault;
  std::string why;
  // A locked program unlocks under what its own session was: the settings the lock kept, or the
  // classic password's check. A store put in place meanwhile lends it nothing, its header least.
  // A protected store has no password to compare with: the typed text is right when the key it
  // gives opens the store's check value.
  // The program's lock and the vault's go together; were they ever apart, Unlock refuses.
  const OpenResult result =
      ctx.state.Locked                          ? vault.Unlock(typed)
      : CardVault::IsProtectedStore(ctx.store) ? vault.BeginProtected(ctx.store, typed, &why)
      : vault.PasswordIs(typed)                ? OpenResult::kOk
                                               : OpenResult::kWrongPassword;
  if (!Opened(ctx, result, why)) return false;
  if (ctx.state.Locked) {
    // Back to the main window as it was; automatic login is the menu's business, not the lock's.
    ctx.view.ClearPassword();
    ctx.view.OpenMainAndClose();
    return true;
  }
  if (vault.IsProtectedSession()) {
    TellOfOutsideChanges(ctx.store, vault, ctx.platform);
    vault.BringToCurrentForm(ctx.store);
  }
  FinishInterruptedUpgrade(ctx.store, vault, ctx.platform);
  ctx.state.AutoLoginFlag = false;
  if (ctx.view.AutoLoginTicked()) {
    // The login itself stands; only automatic login is not set when its writes fail, and the
    // main window's check mark then says so.
    if (!ctx.auto_login.Write(vault.AutoLoginValue())) {
      ctx.platform.ShowMessage("无法写入注册表，自动登陆没有设置！", MsgButtons::kOk,
                               MsgIcon::kWarning);
    } else if (!ctx.store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue)) {
      ctx.platform.ShowMessage(WithFaultReason("无法写入数据文件，自动登陆没有设置！", ctx.store.LastFault()), MsgButtons::kOk,
                               MsgIcon::kWarning);
    } else {
      ctx.state.AutoLoginFlag = true;
    }
  }
  ctx.view.OpenMainAndClose();
  return true;
}

}  // namespace tessaly
