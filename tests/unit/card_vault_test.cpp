// The session's secret without a session: a vault never begun, one whose session ended, one
// whose session was moved to another vault, and one locked. None of them opens a card, takes a
// password, or writes a card, whatever the store; only a locked one takes back its own password.
#include "core/store/card_vault.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/app/login.h"
#include "fake/fake_login_view.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly::testing {
namespace {

class VaultWithoutSession : public MainContextTest {
 protected:
  VaultWithoutSession() {
    // A classic store of the empty password, the first start's: the one a vault's empty
    // password would fit, were it taken for a session.
    state.Vault.BeginClassic("");
    Store({"工行", 1, 1, LettersAcross(1, 1), "SN"});
  }
  std::string Bytes() const { return *fileio::ReadAll(store.StoreFilePath()); }
};

TEST_F(VaultWithoutSession, OpensNothingTakesNoPasswordAndWritesNothing) {
  const std::string before = Bytes();
  struct Case {
    const char* what;
    std::function<void(CardVault&)> make;
  };
  const Case cases[] = {
      {"never begun", [](CardVault&) {}},
      {"ended", [](CardVault& v) { v.BeginClassic(""); v.End(); }},
      {"moved from",
       [](CardVault& v) {
         v.BeginClassic("");
         CardVault taker = std::move(v);
         EXPECT_TRUE(taker.PasswordIs(""));
       }},
      {"locked", [](CardVault& v) { v.BeginClassic(""); v.Lock(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardVault vault;
    c.make(vault);
    EXPECT_FALSE(vault.IsOpen());
    EXPECT_FALSE(vault.PasswordIs(""));
    EXPECT_FALSE(vault.OpensStore(store));
    EXPECT_EQ(vault.OpenCells(store, "工行"), std::nullopt);
    EXPECT_EQ(vault.OpenSerial(store, "工行"), std::nullopt);
    EXPECT_EQ(vault.Change(store,
                           [](CardChange& change) {
                             change.DeleteCard("工行");
                             return true;
                           }),
              ChangeResult::kMismatch);
    EXPECT_EQ(vault.ChangePassword(store, "new", [] { return 0u; }).outcome,
              ChangeResult::kNotWritten);
    const bool locked = vault.IsLocked();
    EXPECT_EQ(vault.Unlock("wrong"), OpenResult::kWrongPassword);
    // Only a lock gives its own password back; with no lock there is nothing to unlock into.
    EXPECT_EQ(vault.Unlock(""), locked ? OpenResult::kOk : OpenResult::kWrongPassword);
    EXPECT_EQ(Bytes(), before);
  }
}

// The program's lock and the vault's go together. Were they ever apart (the program locked, the
// vault not), the login window would otherwise let the store as it is now name the password.
TEST_F(VaultWithoutSession, ALockedProgramWhoseVaultIsNotLockedUnlocksForNoPassword) {
  state.Locked = true;
  fake::FakeLoginView login_view;
  LoginContext login{state, store, auto_login, platform, login_view};
  for (const char* typed : {"", "pw", "wrong"}) {
    login_view.password = typed;
    EXPECT_FALSE(LoginCheck(login)) << typed;
    EXPECT_GBK_EQ(platform.LastMessage(), "密码错误！");
  }
  EXPECT_TRUE(state.Locked);
}

}  // namespace
}  // namespace tessaly::testing
