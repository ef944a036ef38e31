// A protected store changed by hand, as an attacker with the file would change it: each change is
// caught (the card reads as damaged, or the login says the file was changed outside the program),
// and the program's own writes never pass such a change off as its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "build_config.h"
#include "card_view_fixture.h"
#include "core/app/login.h"
#include "core/app/password_change.h"
#include "core/app/startup.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/ui/backup.h"
#include "core/ui/card_order.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"
#include "core/ui/lifecycle.h"
#include "core/ui/rename.h"
#include "core/output/coordinate_output.h"
#include "fake/fake_coordinate_box.h"
#include "fake/fake_login_view.h"
#include "fake/first_form_value.h"
#include "fake/gbk_print.h"
#include "fake/typed_passwords.h"
#include "unit/test_data.h"

namespace tessaly::testing {
namespace {

constexpr const char kSealPassword[] = "口令pw";
using Edit = std::function<void(ProfileDocument&)>;

class CardSetSeal : public MainContextTest {
 protected:
  std::string Bytes() const { return fileio::ReadAll(store.StoreFilePath()).value_or(""); }

  // The file changed the way an editor changes it, without the program or its key.
  void EditByHand(const Edit& edit) {
    ProfileDocument doc(Bytes());
    edit(doc);
    ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), doc.Serialize()));
  }

  // A login through the login window; the message boxes it showed.
  std::vector<std::string> LogIn(const std::string& password) {
    platform.messages.clear();
    AppState fresh;
    fake::FakeLoginView login_view;
    login_view.password = password;
    LoginContext login{fresh, store, auto_login, platform, login_view};
    EXPECT_TRUE(LoginCheck(login)) << fake::GbkToUtf8(platform.LastMessage());
    std::vector<std::string> texts;
    for (const auto& m : platform.messages) texts.push_back(m.text);
    return texts;
  }

  // Whether the card view refuses the card with "数据错误！".
  bool ShowsDataError(const std::string& name) {
    platform.messages.clear();
    ShowCard(ctx, name);
    // The cells, or the serial alone: either is a value that did not open.
    return !platform.messages.empty() && (platform.LastMessage() == "数据错误！" ||
                                          platform.LastMessage() == kSerialDamagedMessage);
  }

  const StoredCard bank{"工行", 2, 3, LettersAcross(2, 3), "SN-0001"};
  const StoredCard mail{"邮箱", 1, 2, LabelledCells({"帐号", "密码"}, {"1"}), "SN-0002", ";"};
};

const std::vector<std::string> kTold{sealed::kChangedOutsideMessage};

TEST_F(CardSetSeal, EachChangeByHandIsCaughtAndToldOnceAtLogin) {
  struct Case {
    const char* what;
    Edit edit;
    const char* damaged;  // the card that must read as damaged, or nullptr
    bool told;
  };
  std::string older_cells, mail_cells;
  const Case cases[] = {
      {"nothing changed", [](ProfileDocument&) {}, nullptr, false},
      {"a setting changed", [](ProfileDocument& d) { d.Write(sec::kConfig, key::kWindowTop, "7"); },
       nullptr, false},
      {"rows and columns swapped (the same cells, elsewhere)",
       [](ProfileDocument& d) {
         d.Write(sec::kRows, "工行", "3");
         d.Write(sec::kCols, "工行", "2");
       },
       "工行", true},
      {"the separator changed", [](ProfileDocument& d) { d.Write(sec::kSeparator, "邮箱", ","); },
       "邮箱", true},
      {"a serial emptied", [](ProfileDocument& d) { d.Write(sec::kSerial, "工行", ""); }, "工行",
       true},
      {"a serial line removed", [](ProfileDocument& d) { d.Delete(sec::kSerial, "工行"); }, "工行",
       true},
      {"the cells put back to an older sealed value of the same card",
       [&](ProfileDocument& d) { d.Write(sec::kData, "工行", older_cells); }, nullptr, true},
      {"the cells of another card put in",
       [&](ProfileDocument& d) { d.Write(sec::kData, "工行", mail_cells); }, "工行", true},
      {"a card removed whole",
       [](ProfileDocument& d) {
         for (const char* section : kCardSections) d.Delete(section, "邮箱");
       },
       nullptr, true},
      {"the cards reordered",
       [&](ProfileDocument& d) {
         d.ReplaceEntries(sec::kData, {{"邮箱", mail_cells}, {"工行", d.Find(sec::kData, "工行").value()}});
       },
       nullptr, true},
      {"the card-set seal removed",
       [](ProfileDocument& d) { d.Delete(sec::kConfig, key::kSealCardSet); }, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(store.StoreFilePath());
    ProtectStore(kSealPassword);
    StoredCard first = bank;
    first.cells[5] = "old";
    Store(first);
    older_cells = store.ReadStoreValue(sec::kData, "工行");
    Store(bank);
    Store(mail);
    mail_cells = store.ReadStoreValue(sec::kData, "邮箱");
    ASSERT_EQ(sealed::CheckCardSet(store, state.Vault.key()), sealed::CardSetStatus::kSound);

    EditByHand(c.edit);
    for (const StoredCard* card : {&bank, &mail}) {
      if (!store.FindStoreValue(sec::kData, card->name)) continue;
      EXPECT_EQ(ShowsDataError(card->name), c.damaged != nullptr && card->name == c.damaged)
          << card->name;
    }
    EXPECT_EQ(LogIn(kSealPassword), c.told ? kTold : std::vector<std::string>{});
    // Told once: the login took the file as it now is.
    EXPECT_EQ(LogIn(kSealPassword), std::vector<std::string>{});
  }
  // The header renamed: every card is gone from the list.
  std::string bytes = Bytes();
  const std::size_t at = bytes.find("[数据]");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, std::string("[数据]").size(), "[数]");
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));
  EXPECT_TRUE(store.ListCardNames().empty());
  EXPECT_EQ(LogIn(kSealPassword), kTold);
}

// A change made while the program runs is not sealed as the program's by its next write: the
// next login still tells.
TEST_F(CardSetSeal, AChangeWhileTheProgramRunsIsToldAtTheNextLoginDespiteLaterWrites) {
  ProtectStore(kSealPassword);
  StoredCard first = bank;
  first.cells[5] = "old";
  Store(first);
  const std::string older = store.ReadStoreValue(sec::kData, "工行");
  Store(bank);
  EditByHand([&](ProfileDocument& d) { d.Write(sec::kData, "工行", older); });
  Store(mail);
  ShowCardList(ctx, {"邮箱"}, 0);
  ShowCard(ctx, "邮箱");
  DirectEditCommand(ctx);
  grid.SetCellText(1, 1, "新");
  ASSERT_TRUE(StoreCurrentCard(ctx)) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_EQ(LogIn(kSealPassword), kTold);
  EXPECT_EQ(LogIn(kSealPassword), std::vector<std::string>{});
}

// The lock wipes the key; settings are still written then, cards never without the key, whether
// through the session or straight to the store.
TEST_F(CardSetSeal, SettingsAreWrittenWithoutTheKeyCardsAreNot) {
  ProtectStore(kSealPassword);
  Store(bank);
  state.Vault.Lock();
  EXPECT_TRUE(store.WriteStoreValue(sec::kConfig, key::kAlwaysOnTop, kTrue));
  EXPECT_TRUE(store.WriteStoreValue(sec::kOutput, key::kWaitTime, "3"));
  const std::string before = Bytes();
  EXPECT_FALSE(store.WriteStoreValue(sec::kSerial, "工行", ""));
  EXPECT_FALSE(store.DeleteStoreKey(sec::kConfig, key::kSealCardSet));
  EXPECT_EQ(state.Vault.Change(store,
                               [](CardChange& change) {
                                 change.DeleteCard("工行");
                                 return true;
                               }),
            ChangeResult::kMismatch);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(LogIn(kSealPassword), std::vector<std::string>{});
}

// Made by the upgrade of the version before the card set was sealed (password 旧格式pw).
class FirstFormStore : public CardSetSeal {
 protected:
  void SetUp() override {
    CopyTestData("KWB-protected-v1.ini", store.StoreFilePath());
    old_ = Bytes();
  }
  void LogInToSession() {
    ASSERT_EQ(state.Vault.BeginProtected(store, kOldPassword), OpenResult::kOk);
  }
  void ExpectEveryCardAsMade() {
    const struct {
      const char* name;
      std::vector<std::string> cells;
      const char* serial;
    } cards[] = {
        {"工行", {"", "1", "2", "3", "A", "a1", "a2", "a3", "B", "b1", "b2", "b3"}, "6222 0200 1234"},
        {"邮箱", {"", "帐号", "密码", "1", "user1", "Pw!1", "2", "user2", "Pw!2"}, ""},
        {"无序列号", {"", "X", "Y", "x"}, ""},
    };
    for (const auto& card : cards) {
      platform.messages.clear();
      ShowCard(ctx, card.name);
      EXPECT_TRUE(platform.messages.empty()) << card.name << fake::GbkToUtf8(platform.LastMessage());
      EXPECT_GBK_LIST_EQ(testing::GridCells(grid), card.cells);
      EXPECT_GBK_EQ(view.SerialText(), card.serial);
    }
  }
  static constexpr const char kOldPassword[] = "旧格式pw";
  std::string old_;
};

// Opened as it is, a store of the first form takes no card write under its old salt; the login
// brings it to the current form under a new salt, every value sealed again and the card set
// sealed.
TEST_F(FirstFormStore, OpensAsItIsAndTheLoginBringsItToTheCurrentFormUnderANewSalt) {
  LogInToSession();
  EXPECT_EQ(sealed::StoreForm(store, state.Vault.key()), sealed::kFirstForm);
  ExpectEveryCardAsMade();
  EXPECT_FALSE(RewriteCardOrder(ctx, {"无序列号", "工行", "邮箱"}));
  EXPECT_EQ(Bytes(), old_);

  EXPECT_EQ(LogIn(kOldPassword), std::vector<std::string>{});
  const ProfileDocument before(old_);
  EXPECT_NE(store.ReadStoreValue(sec::kConfig, key::kSealSalt),
            *before.Find(sec::kConfig, key::kSealSalt));
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, key::kSealIterations),
            *before.Find(sec::kConfig, key::kSealIterations));
  LogInToSession();
  EXPECT_EQ(sealed::StoreForm(store, state.Vault.key()), sealed::kCurrentForm);
  EXPECT_EQ(sealed::CheckCardSet(store, state.Vault.key()), sealed::CardSetStatus::kSound);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const char* name : {"工行", "邮箱", "无序列号"}) {
      const std::optional<std::string> now = store.FindStoreValue(section, name);
      ASSERT_TRUE(now) << section << name;
      EXPECT_TRUE(now->starts_with(sealed::kSealedPrefix));
      EXPECT_NE(now, before.Find(section, name)) << section << name;
    }
  }
  ExpectEveryCardAsMade();
  EXPECT_EQ(LogIn(kOldPassword), std::vector<std::string>{});
  ASSERT_TRUE(RewriteCardOrder(ctx, {"无序列号", "工行", "邮箱"}));
  EXPECT_EQ(sealed::CheckCardSet(store, state.Vault.key()), sealed::CardSetStatus::kSound);

  // What the file held before cannot come back unseen: one value put back does not open, and
  // the login tells.
  EditByHand([&](ProfileDocument& d) { d.Write(sec::kData, "工行", *before.Find(sec::kData, "工行")); });
  EXPECT_TRUE(ShowsDataError("工行"));
  EXPECT_FALSE(ShowsDataError("邮箱"));
  EXPECT_EQ(LogIn(kOldPassword), kTold);
}

// A key made beforehand (for the store's tools) brings the store over only under settings of
// its own: never the session's, under whose salt the first form's values would stay valid
// beside the new ones, nor none at all.
TEST_F(FirstFormStore, AKeyMadeBeforehandBringsItOverOnlyUnderNewSettingsOfItsOwn) {
  LogInToSession();
  const sealed::StoreKey& session = state.Vault.key();
  EXPECT_FALSE(state.Vault.BringToCurrentForm(
      store, sealed::StoreKey(std::string(session.bytes()), session.header())));
  EXPECT_FALSE(state.Vault.BringToCurrentForm(store, sealed::StoreKey()));
  EXPECT_EQ(Bytes(), old_);

  sealed::Header header;
  sealed::StoreKey made;
  ASSERT_TRUE(sealed::NewHeader(kOldPassword, sealed::kMinIterations, header, made));
  ASSERT_TRUE(state.Vault.BringToCurrentForm(store, std::move(made)));
  EXPECT_EQ(sealed::StoreForm(store, state.Vault.key()), sealed::kCurrentForm);
  EXPECT_EQ(sealed::CheckCardSet(store, state.Vault.key()), sealed::CardSetStatus::kSound);
  ExpectEveryCardAsMade();
}

// The older copy spliced into the current file, as an attacker with the default backup would:
// its check value and values put back, a card removed, a serial emptied, the card-set seal
// removed. Under the salt the form change chose, none of it opens, so the login takes none of it
// for a store of the first form (nor the next write for the program's own).
TEST_F(FirstFormStore, AnOlderCopySplicedInAfterTheFormChangeIsNotTakenForTheFirstForm) {
  LogInToSession();
  ASSERT_EQ(LogIn(kOldPassword), std::vector<std::string>{});
  const ProfileDocument before(old_);
  EditByHand([&](ProfileDocument& d) {
    d.Write(sec::kConfig, key::kSealCheck, *before.Find(sec::kConfig, key::kSealCheck));
    for (const char* section : {sec::kData, sec::kSerial}) {
      for (const char* name : {"工行", "邮箱", "无序列号"}) {
        if (const auto value = before.Find(section, name)) d.Write(section, name, *value);
      }
    }
    d.Write(sec::kSerial, "工行", "");
    for (const char* section : kCardSections) d.Delete(section, "邮箱");
    d.Delete(sec::kConfig, key::kSealCardSet);
  });
  const std::string spliced = Bytes();

  platform.messages.clear();
  AppState fresh;
  fake::FakeLoginView login_view;
  login_view.password = kOldPassword;
  LoginContext login{fresh, store, auto_login, platform, login_view};
  EXPECT_FALSE(LoginCheck(login));
  EXPECT_GBK_EQ(platform.LastMessage(), "密码错误！");
  EXPECT_TRUE(fresh.Vault.key().empty());
  EXPECT_EQ(Bytes(), spliced);
}

// A value of the first form: fake::FirstFormValue, or "?" when the platform fails.
std::string FirstFormValue(const sealed::StoreKey& key, const std::string& section,
                           const std::string& name, const std::string& plain) {
  const std::optional<std::string> value = fake::FirstFormValue(key, section, name, plain);
  EXPECT_TRUE(value.has_value());
  return value.value_or("?");
}

// A card's serial section may spell its name in other letter case than its [数据] entry (a hand
// edit of a first-form store); the card view opens both under the card list's spelling, and the
// change to the current form at login seals both under it, so the serial still opens afterwards.
TEST_F(FirstFormStore, ASerialSpeltInOtherCaseStillOpensAfterTheChangeToTheCurrentForm) {
  LogInToSession();
  EditByHand([&](ProfileDocument& d) {
    d.Write(sec::kData, "Bank", FirstFormValue(state.Vault.key(), sec::kData, "Bank", ",A,1,k7"));
    d.Write(sec::kSerial, "BANK", FirstFormValue(state.Vault.key(), sec::kSerial, "Bank", "SN-77"));
    d.Write(sec::kRows, "Bank", "1");
    d.Write(sec::kCols, "Bank", "1");
  });
  ASSERT_FALSE(ShowsDataError("Bank"));
  ASSERT_GBK_EQ(view.SerialText(), "SN-77");

  ASSERT_EQ(LogIn(kOldPassword), std::vector<std::string>{});
  LogInToSession();
  ASSERT_EQ(sealed::StoreForm(store, state.Vault.key()), sealed::kCurrentForm);

  EXPECT_FALSE(ShowsDataError("Bank")) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_GBK_EQ(view.SerialText(), "SN-77");
  EXPECT_GBK_LIST_EQ(testing::GridCells(grid), (std::vector<std::string>{"", "A", "1", "k7"}));
  ExpectEveryCardAsMade();
}

// A restore puts a backup made before a password change in place; the user puts the restart
// off. Every card write must then wait for the restart: sealed or enciphered under the running
// password, a card would open under neither password, and a password change would seal every
// card under a salt the store no longer holds.
class RestoredUnderAnotherPassword : public CardSetSeal,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(RestoredUnderAnotherPassword, NoCardWriteTouchesTheRestoredStore) {
  const bool is_protected = GetParam();
  if (is_protected) {
    ProtectStore("first");
  } else {
    state.Vault.BeginClassic("first");
  }
  Store(bank);
  Store(mail);
  const std::filesystem::path backup = dir / "before.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  fake::TypedPasswords change("first", "second");
  ASSERT_EQ(ConfirmPasswordChange(ctx, change, [] { return sealed::kMinIterations; }),
            PasswordChangeOutcome::kChanged);
  ASSERT_EQ(state.Vault.password(), "second");
  platform.files = {backup};
  platform.messages.clear();
  // Restore, and again after being told that this login will not open the backup's cards; then
  // restart later.
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kNo};
  RestoreData(ctx);
  const std::string restored = Bytes();
  ASSERT_EQ(restored, *fileio::ReadAll(backup));
  ASSERT_EQ(platform.messages.size(), 3u);
  EXPECT_GBK_EQ(platform.messages[1].text,
                "您选择的备份是用另一个密码保存的。恢复后，本次登录的密码打不开其中的密保卡，需要"
                "重新启动软件，用保存备份时的密码登录。\r\n\r\n仍要恢复这个备份吗？");
  // The list is the backup's, and no card of it is shown under a password that does not open it.
  EXPECT_EQ(view.Cards(), store.ListCardNames().vector());
  for (int r = 1; r < grid.RowCount(); ++r)
    for (int c = 1; c < grid.ColCount(); ++c) EXPECT_EQ(grid.GetCellText(r, c), "");
  EXPECT_EQ(view.SerialText(), "");

  const std::pair<const char*, std::function<void()>> writes[] = {
      {"direct-editing save",
       [&] {
         ShowCardList(ctx, {"工行"}, 0);
         grid.SetRowAndColCount(3, 4);
         DirectEditCommand(ctx);
         grid.SetCellText(1, 1, "x");
         EXPECT_FALSE(StoreCurrentCard(ctx));
       }},
      {"password change",
       [&] {
         fake::TypedPasswords again("second", "third");
         EXPECT_EQ(ConfirmPasswordChange(ctx, again), PasswordChangeOutcome::kNotWritten);
       }},
      {"rename",
       [&] {
         platform.inputs = {"农行"};
         RenameCard(ctx);
       }},
      {"delete",
       [&] {
         platform.answers = {MsgAnswer::kYes};
         DeleteCardCommand(ctx);
       }},
      {"new order", [&] { EXPECT_FALSE(RewriteCardOrder(ctx, {"邮箱", "工行"})); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    platform.messages.clear();
    write();
    EXPECT_EQ(Bytes(), restored);
    EXPECT_GBK_EQ(platform.LastMessage(), sealed::kStoreReplacedMessage);
  }
  // Every card of the backup still opens under the password it was made with.
  AppState next;
  next.Vault.BeginClassic("first");
  if (is_protected) {
    ASSERT_EQ(next.Vault.BeginProtected(store, "first"), OpenResult::kOk);
  }
  for (const StoredCard* card : {&bank, &mail}) {
    EXPECT_EQ(sealed::ReadCardSecret(store, next.Vault.key(), "first", sec::kData, card->name),
              JoinCells(card->cells, card->separator));
    EXPECT_EQ(sealed::ReadCardSecret(store, next.Vault.key(), "first", sec::kSerial, card->name),
              card->serial);
  }
}

// Another window of the program changes the password while this one runs: this session's
// password opens no card any more. That is no damage: the card view says what happened and
// offers the restart that logs in again, instead of "数据错误！" on every card; F4's preview says
// so too.
class PasswordChangedElsewhere : public CardSetSeal, public ::testing::WithParamInterface<bool> {};

TEST_P(PasswordChangedElsewhere, TheCardViewSaysSoAndOffersTheRestart) {
  if (GetParam()) {
    ProtectStore("first");
  } else {
    state.Vault.BeginClassic("first");
  }
  Store(bank);
  Store(mail);
  {
    // The other window: its own session on the same file.
    AppState other_state;
    other_state.Vault.BeginClassic("first");
    CardStore other_store(store.StoreFilePath());
    if (GetParam()) {
      ASSERT_EQ(other_state.Vault.BeginProtected(other_store, "first"), OpenResult::kOk);
    }
    fake::FakeMainView other_view;
    fake::FakePlatform other_platform;
    fake::FakeAutoLogin other_auto_login;
    CardGrid other_grid;
    MainContext other{other_state, other_store, other_view, other_platform, other_auto_login,
                      other_grid};
    fake::TypedPasswords change("first", "second");
    ASSERT_EQ(ConfirmPasswordChange(other, change, [] { return sealed::kMinIterations; }),
              PasswordChangeOutcome::kChanged);
  }
  const std::string changed = Bytes();

  for (const bool restart : {false, true}) {
    platform.messages.clear();
    platform.answers = {restart ? MsgAnswer::kYes : MsgAnswer::kNo};
    ShowCard(ctx, "工行");
    ASSERT_EQ(platform.messages.size(), 1u) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_GBK_EQ(platform.LastMessage(), kSecretChangedMessage);
    EXPECT_EQ(platform.restarts, restart ? 1 : 0);
    for (int r = 1; r < grid.RowCount(); ++r)
      for (int c = 1; c < grid.ColCount(); ++c) EXPECT_EQ(grid.GetCellText(r, c), "");
    EXPECT_EQ(view.SerialText(), "");
  }
  EXPECT_EQ(Bytes(), changed) << "nothing is written";

  fake::FakeCoordinateBox box;
  box.card = "邮箱";
  box.text = "A1";
  OnCoordinateBoxChanged(ctx, box);
  EXPECT_GBK_EQ(box.preview, "密码已在别处修改，请重新登录");
}

INSTANTIATE_TEST_SUITE_P(Formats, PasswordChangedElsewhere, ::testing::Values(true, false),
                         [](const auto& param_info) { return param_info.param ? "Protected" : "Classic"; });

INSTANTIATE_TEST_SUITE_P(Formats, RestoredUnderAnotherPassword, ::testing::Values(true, false),
                         [](const auto& param_info) { return param_info.param ? "Protected" : "Classic"; });

}  // namespace
}  // namespace tessaly::testing
