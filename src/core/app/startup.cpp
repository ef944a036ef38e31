#include "core/app/startup.h"

#include "build_config.h"
#include "core/app/login.h"
#include "core/app/password_change.h"
#include "core/app/store_upgrade.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

StartupDecision DecideStartup(const CardStore& store, AutoLoginValueStore& auto_login) {
  StartupDecision d;
  sealed::Header header;
  const bool is_protected = sealed::IsProtected(store);
  if (is_protected) {
    d.header = sealed::ReadHeader(store, header);
    if (d.header != sealed::HeaderStatus::kOk) {
      d.window = FirstWindow::kNone;
      return d;
    }
  } else if (store.Exists()) {
    // Copied, then wiped: a short password moved out of a string stays in it.
    std::string password = sealed::StoredClassicPassword(store);
    d.active_password.assign(password);
    SecureWipe(password);
  } else {
    d.first_start = true;
  }
  if (!IsTrueText(store.ReadStoreValue(sec::kConfig, key::kAutoLogin, kFalse))) return d;

  d.auto_login = true;
  // An empty or unreadable value deciphers to the empty text, which matches an empty password.
  const AutoLoginText stored = auto_login.Read();
  if (is_protected) {
    // The value holds the password itself; it is right when it opens the store. A derivation the
    // platform refuses is treated as a refusal: the login window then says what went wrong.
    std::string password = DecipherText(stored.cipher_text, config::kFixedKey);
    WipeOnExit<std::string> wipe(password);
    if (sealed::Unlock(password, header, d.key) == sealed::UnlockResult::kOk) {
      d.active_password.assign(password);
      d.window = FirstWindow::kMain;
      d.protect_auto_login = stored.classic;
    } else {
      d.refuse_auto_login = true;
    }
    return d;
  }
  std::string password = DecipherText(stored.cipher_text, config::kFixedKey);
  WipeOnExit<std::string> wipe(password);
  if (password == d.active_password) {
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
  // A protected store's card writes seal its card set with the key of this run's login.
  store.SetSessionKey(&state.StoreKey);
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
  if (d.header != sealed::HeaderStatus::kOk) {
    platform.ShowMessage(sealed::HeaderMessage(d.header), MsgButtons::kOk, MsgIcon::kError);
    return FirstWindow::kNone;
  }
  state.ActivePassword.assign(d.active_password);
  SecureWipe(d.active_password);
  state.StoreKey = std::move(d.key);
  state.FirstStartFlag = d.first_start;
  state.AutoLoginFlag = d.auto_login;
  if (d.refuse_auto_login) {
    platform.ShowMessage("密码错误", MsgButtons::kOk, MsgIcon::kNone);
    store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kFalse);
  }
  // A failed rewrite leaves the classic value, which the next start accepts again.
  if (d.protect_auto_login) auto_login.Write(EncipherText(state.ActivePassword, config::kFixedKey));
  if (d.window == FirstWindow::kMain) {
    if (!state.StoreKey.empty()) {
      TellOfOutsideChanges(store, state.StoreKey, platform);
      BringToCurrentForm(store, state);
    }
    FinishInterruptedUpgrade(store, state.StoreKey, state.ActivePassword, platform);
  }
  return d.window;
}

}  // namespace tessaly
