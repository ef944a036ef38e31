#include "core/app/startup.h"

#include "build_config.h"
#include "core/app/login.h"
#include "core/app/store_upgrade.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

StartupDecision DecideStartup(const CardStore& store, AutoLoginValueStore& auto_login) {
  StartupDecision d;
  const bool is_protected = CardVault::IsProtectedStore(store);
  if (is_protected) {
    if (!CardVault::HeaderUsable(store, &d.header_problem)) {
      d.window = FirstWindow::kNone;
      return d;
    }
  } else if (store.Exists()) {
    std::string password = CardVault::StoredClassicPassword(store);
    d.session.BeginClassic(password);
    SecureWipe(password);
  } else {
    d.first_start = true;
    d.session.BeginClassic("");
  }
  if (!IsTrueText(store.ReadStoreValue(sec::kConfig, key::kAutoLogin, kFalse))) return d;

  d.auto_login = true;
  // An empty or unreadable value deciphers to the empty text, which matches an empty password.
  const AutoLoginText stored = auto_login.Read();
  std::string password = DecipherText(stored.cipher_text, config::kFixedKey);
  WipeOnExit<std::string> wipe(password);
  // On a protected store the value holds the password itself; it is right when it opens the
  // store. A derivation the platform refuses is treated as a refusal: the login window then says
  // what went wrong.
  const bool accepted = is_protected
                            ? d.session.BeginProtected(store, password) == OpenResult::kOk
                            : d.session.PasswordIs(password);
  if (accepted) {
    d.window = FirstWindow::kMain;
    d.protect_auto_login = stored.classic;
  } else {
    d.refuse_auto_login = true;
  }
  return d;
}

FirstWindow StartupRoutine(AppState& state, CardStore& store, AutoLoginValueStore& auto_login,
                           Platform& platform) {
  // Before anything is read or written: copies of the store left by writes that were killed.
  fileio::RemoveStaleTemporaries(store.StoreFilePath());
  switch (store.Condition()) {
    case StoreCondition::kNotGbk:
      platform.ShowMessage(kStoreNotGbkMessage, MsgButtons::kOk, MsgIcon::kError);
      return FirstWindow::kNone;
    case StoreCondition::kUnreadable:
      platform.ShowMessage(kStoreUnreadableMessage, MsgButtons::kOk, MsgIcon::kError);
      return FirstWindow::kNone;
    case StoreCondition::kMissing:
    case StoreCondition::kReadable:
      break;
  }
  StartupDecision d = DecideStartup(store, auto_login);
  if (!d.header_problem.empty()) {
    platform.ShowMessage(d.header_problem, MsgButtons::kOk, MsgIcon::kError);
    return FirstWindow::kNone;
  }
  state.Vault = std::move(d.session);
  state.FirstStartFlag = d.first_start;
  state.AutoLoginFlag = d.auto_login;
  if (d.refuse_auto_login) {
    platform.ShowMessage("密码错误", MsgButtons::kOk, MsgIcon::kNone);
    store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kFalse);
  }
  // A failed rewrite leaves the classic value, which the next start accepts again.
  if (d.protect_auto_login) auto_login.Write(state.Vault.AutoLoginValue());
  if (d.window == FirstWindow::kMain) {
    if (state.Vault.IsProtectedSession()) {
      TellOfOutsideChanges(store, state.Vault, platform);
      state.Vault.BringToCurrentForm(store);
    }
    FinishInterruptedUpgrade(store, state.Vault, platform);
  }
  return d.window;
}

}  // namespace tessaly
