// The program's reads and writes of cards, its login and its start-up on a protected store.
#include <gtest/gtest.h>

#include <deque>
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
#include "core/store/sealed.h"
#include "core/ui/backup.h"
#include "core/ui/card_order.h"
#include "core/ui/card_save.h"
#include "core/ui/export.h"
#include "core/ui/lifecycle.h"
#include "core/ui/rename.h"
#include "fake/fake_login_view.h"
#include "fake/gbk_print.h"
#include "fake/typed_passwords.h"

namespace tessaly::testing {
namespace {

constexpr const char kStorePassword[] = "口令pw";

class ProtectedStoreTest : public MainContextTest {
 protected:
  void SetUp() override { ProtectStore(kStorePassword); }

  std::vector<std::string> GridTexts() const {
    return testing::GridCells(grid);
  }
};

TEST_F(ProtectedStoreTest, ShowsASealedCardAndKeepsNoCodeInClear) {
  const std::vector<std::string> cells = LabelledCells({"甲", "乙"}, {"1", "2"});
  Show({"工行", 2, 2, cells, "SN-0042"});
  ASSERT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_GBK_LIST_EQ(GridTexts(), cells);
  EXPECT_GBK_EQ(view.SerialText(), "SN-0042");

  const std::string bytes = *fileio::ReadAll(dir / "KWB.ini");
  for (const char* secret : {"r1c1", "r2c2", "SN-0042", kStorePassword}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(store.ReadStoreValue(sec::kData, "工行").starts_with(sealed::kSealedPrefix));
  EXPECT_TRUE(store.ReadStoreValue(sec::kSerial, "工行").starts_with(sealed::kSealedPrefix));
}

// Each damage of a sealed value is refused and shows nothing of that value, never bytes that
// came out of a changed value: damaged cells give "数据错误！" and no cell; a damaged serial gives
// its own message and an empty serial box, while the cells, which open, still show.
TEST_F(ProtectedStoreTest, DamagedMovedOrCutValuesGiveDataErrorAndShowNothingOfThem) {
  const std::vector<std::string> cells = LabelledCells({"A", "B"}, {"1"});
  Store({"甲卡", 1, 2, cells, "SN-A"});
  Store({"乙卡", 1, 2, LabelledCells({"C", "D"}, {"9"}), "SN-B"});
  const std::string data = store.ReadStoreValue(sec::kData, "甲卡");
  const std::string serial = store.ReadStoreValue(sec::kSerial, "甲卡");
  std::string flipped = data;
  flipped[flipped.size() - 6] = flipped[flipped.size() - 6] == 'Q' ? 'R' : 'Q';

  struct Damage {
    const char* what;
    const char* section;
    std::string value;
  };
  const Damage damages[] = {
      {"a changed character in the cells", sec::kData, flipped},
      {"the cells of the other card", sec::kData, store.ReadStoreValue(sec::kData, "乙卡")},
      {"the cells cut short", sec::kData, data.substr(0, data.size() - 8)},
      {"the serial in the cells' place", sec::kData, serial},
      {"a classic cipher text", sec::kData, EncipherText(JoinCells(cells, ","), kStorePassword)},
      {"the serial of the other card", sec::kSerial, store.ReadStoreValue(sec::kSerial, "乙卡")},
      {"the cells in the serial's place", sec::kSerial, data},
  };
  for (const Damage& d : damages) {
    ASSERT_TRUE(WriteSealed(sec::kData, "甲卡", data));
    ASSERT_TRUE(WriteSealed(sec::kSerial, "甲卡", serial));
    ASSERT_TRUE(WriteSealed(d.section, "甲卡", d.value));
    platform.messages.clear();
    view.SetSerialText("left over");
    ShowCard(ctx, "甲卡");
    ASSERT_EQ(platform.messages.size(), 1u) << d.what;
    if (d.section == sec::kSerial) {
      EXPECT_GBK_EQ(platform.messages[0].text, "序列号数据错误！") << d.what;
      EXPECT_GBK_LIST_EQ(GridTexts(), cells) << d.what;
      EXPECT_EQ(view.SerialText(), "") << d.what;
    } else {
      EXPECT_GBK_EQ(platform.messages[0].text, "数据错误！") << d.what;
      for (const std::string& text : GridTexts()) {
        EXPECT_TRUE(text.empty()) << d.what << ": " << text;
      }
      EXPECT_EQ(view.SerialText(), "SN-A") << d.what;
    }
  }
}

TEST_F(ProtectedStoreTest, DirectEditSaveSealsTheCellsAndSerialUnderTheCardsName) {
  Show({"卡", 1, 1, LabelledCells({"A"}, {"1"}), "old"});
  grid.SetCellText(1, 1, "新码");
  view.SetSerialText("新序列");
  ASSERT_TRUE(StoreCurrentCard(ctx)) << platform.LastMessage();

  const std::string data = store.ReadStoreValue(sec::kData, "卡");
  ASSERT_TRUE(data.starts_with(sealed::kSealedPrefix));
  const sealed::CardLayout layout{1, 1, ","};
  EXPECT_EQ(sealed::OpenValue(state.Vault.key(), sealed::kCurrentForm, sec::kData, "卡", layout, data),
            ",A,1,新码,");
  EXPECT_EQ(sealed::OpenValue(state.Vault.key(), sealed::kCurrentForm, sec::kSerial, "卡", layout,
                              store.ReadStoreValue(sec::kSerial, "卡")),
            "新序列");
  // The length rule is the classic one on the cell text.
  grid.SetCellText(1, 1, std::string(3334 - 6, 'x'));
  EXPECT_FALSE(StoreCurrentCard(ctx));
  EXPECT_GBK_EQ(platform.LastMessage(), "保存失败，数据太长！");
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "卡"), data);
}

// The name is bound into the sealed values, so a rename seals them again under the new name.
TEST_F(ProtectedStoreTest, RenamedCardShowsItsCellsAndSerialUnderTheNewName) {
  const std::vector<std::string> cells = LabelledCells({"A", "B"}, {"1"});
  Show({"旧名", 1, 2, cells, "SN-7"});
  platform.inputs.push_back("新名");
  RenameCard(ctx);
  ASSERT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_FALSE(store.FindStoreValue(sec::kData, "旧名"));
  ShowCard(ctx, "新名");
  ASSERT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_GBK_LIST_EQ(GridTexts(), cells);
  EXPECT_GBK_EQ(view.SerialText(), "SN-7");
}

TEST_F(ProtectedStoreTest, LoginDerivesTheKeyOnlyForTheRightPassword) {
  const std::vector<std::string> cells = LabelledCells({"A"}, {"1"});
  Store({"卡", 1, 1, cells});
  AppState fresh;
  fake::FakeLoginView login_view;
  LoginContext login{fresh, store, auto_login, platform, login_view};

  login_view.password = "口令PW";
  EXPECT_FALSE(LoginCheck(login));
  EXPECT_GBK_EQ(platform.LastMessage(), "密码错误！");
  EXPECT_TRUE(fresh.Vault.key().empty());
  EXPECT_FALSE(login_view.main_opened);

  login_view.password = kStorePassword;
  EXPECT_TRUE(LoginCheck(login));
  EXPECT_TRUE(login_view.main_opened);
  EXPECT_EQ(fresh.Vault.key().bytes(), state.Vault.key().bytes());
  EXPECT_EQ(fresh.Vault.password(), kStorePassword);
}

TEST_F(ProtectedStoreTest, AutomaticLoginOpensWithTheStoredPasswordAndRefusesAnother) {
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue));
  auto_login.Write(EncipherText(kStorePassword, config::kFixedKey));
  StartupDecision d = DecideStartup(store, auto_login);
  EXPECT_EQ(d.window, FirstWindow::kMain);
  EXPECT_EQ(d.session.key().bytes(), state.Vault.key().bytes());
  EXPECT_EQ(d.session.password(), kStorePassword);

  auto_login.Write(EncipherText("", config::kFixedKey));
  d = DecideStartup(store, auto_login);
  EXPECT_EQ(d.window, FirstWindow::kLogin);
  EXPECT_TRUE(d.refuse_auto_login);
  EXPECT_TRUE(d.session.key().empty());
  EXPECT_EQ(d.session.password(), "");
}

TEST_F(ProtectedStoreTest, StartupEndsWithItsMessageOnABadSetting) {
  ASSERT_TRUE(WriteSealed(sec::kConfig, key::kSealIterations, "99999999999"));
  const std::string before = *fileio::ReadAll(dir / "KWB.ini");
  AppState fresh;
  EXPECT_EQ(StartupRoutine(fresh, store, auto_login, platform), FirstWindow::kNone);
  EXPECT_GBK_EQ(platform.LastMessage(), sealed::HeaderMessage(sealed::HeaderStatus::kBadIterations));
  EXPECT_EQ(*fileio::ReadAll(dir / "KWB.ini"), before);
}

// Deleting a card, reordering the list and exporting go by the cards' names and their shown
// cells; on a protected store the other cards must still open under their own names afterwards
// (a sealed value is bound to its name), the settings must stay, and the export is in clear.
TEST_F(ProtectedStoreTest, DeleteOrderAndExportKeepEveryOtherCardOpenAndExportInClear) {
  const std::vector<StoredCard> cards{
      {"one", 1, 2, LabelledCells({"A", "B"}, {"1"}), "S1"},
      {"工行", 1, 2, LabelledCells({"C", "D"}, {"2"}), "S2"},
      {"three", 1, 2, LabelledCells({"E", "F"}, {"3"}), "S3"},
  };
  for (const StoredCard& card : cards) Store(card);
  ShowCardList(ctx, {"one", "工行", "three"}, 0);
  const std::string header = store.ReadStoreValue(sec::kConfig, key::kSealCheck);
  auto expect_opens = [&](const StoredCard& card) {
    platform.messages.clear();
    ShowCard(ctx, card.name);
    EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_GBK_LIST_EQ(GridTexts(), card.cells);
    EXPECT_GBK_EQ(view.SerialText(), card.serial);
  };

  SelectListedCard(ctx, 1);
  ShowCard(ctx, "工行");
  platform.answers = {MsgAnswer::kYes};
  DeleteCardCommand(ctx);
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, key::kSealCheck), header);
  expect_opens(cards[0]);
  expect_opens(cards[2]);

  ASSERT_TRUE(RewriteCardOrder(ctx, {"three", "one"}));
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"three", "one"}));
  expect_opens(cards[2]);
  expect_opens(cards[0]);
  ASSERT_TRUE(sealed::IsProtected(store));

  SelectListedCard(ctx, 0);
  ShowCard(ctx, "three");
  const std::filesystem::path target = dir / "three.txt";
  platform.files = {target};
  ExportCurrentCard(ctx);
  const std::string exported = *fileio::ReadAll(target);
  EXPECT_NE(exported.find("r1c1   r1c2"), std::string::npos) << exported;
  EXPECT_EQ(exported.find(sealed::kSealedPrefix), std::string::npos);
}

// A restore replaces the store while the program runs, and the user may put off the restart. A
// backup of the other format under the same password becomes the session's at once: its format
// and its key (derived again for a protected one), so that a card written before the restart goes
// into the restored file in that file's format, and the next login opens it. Written under the
// format the session had before, the card would be lost to every later run.
enum class CardWrite { kSave, kRename, kPasswordChange };

struct FormatSwapCase {
  const char* label;
  bool session_protected;  // the running session's format; the restored backup has the other
  CardWrite write;
};

class RestoredOtherFormat : public MainContextTest,
                            public ::testing::WithParamInterface<FormatSwapCase> {};

TEST_P(RestoredOtherFormat, WritesOfCardsGoIntoTheRestoredFormat) {
  const FormatSwapCase& c = GetParam();
  const StoredCard card{"工行", 1, 2, {"", "1", "2", "A", "11", "12"}, "6222"};
  // The backup, in the format the session does not have.
  state.Vault.BeginClassic(kStorePassword);
  if (!c.session_protected) ProtectStore(kStorePassword);
  Store(card);
  const std::filesystem::path backup = dir / "other.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  // The running session, on a store of its own format, showing another card.
  ASSERT_TRUE(std::filesystem::remove(store.StoreFilePath()));
  state.Vault.BeginClassic(kStorePassword);
  if (c.session_protected) ProtectStore(kStorePassword);
  const StoredCard other{"建行", 1, 1, {"", "B", "1", "99"}, "7777"};
  Show(other);

  platform.files = {backup};
  // Restore; a classic backup over the protected store asks what that means first; restart later.
  platform.answers = c.session_protected
                         ? std::deque<MsgAnswer>{MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kNo}
                         : std::deque<MsgAnswer>{MsgAnswer::kYes, MsgAnswer::kNo};
  RestoreData(ctx);
  ASSERT_EQ(sealed::IsProtected(store), !c.session_protected);
  EXPECT_EQ(state.Vault.IsProtectedSession(), !c.session_protected);
  // The screen shows the restored file's card, not the one the replaced file held.
  EXPECT_EQ(view.Cards(), std::vector<std::string>{"工行"});
  EXPECT_GBK_LIST_EQ(GridCells(grid), card.cells);
  EXPECT_GBK_EQ(view.SerialText(), card.serial);
  platform.messages.clear();

  std::string name = card.name;
  std::string password = kStorePassword;
  std::vector<std::string> cells = card.cells;
  switch (c.write) {
    case CardWrite::kSave:
      DirectEditCommand(ctx);
      grid.SetCellText(1, 1, "x");
      cells[4] = "x";
      EXPECT_TRUE(StoreCurrentCard(ctx)) << fake::GbkToUtf8(platform.LastMessage());
      break;
    case CardWrite::kRename:
      platform.inputs = {"农行"};
      RenameCard(ctx);
      name = "农行";
      break;
    case CardWrite::kPasswordChange: {
      fake::TypedPasswords pw(kStorePassword, "新码");
      EXPECT_EQ(ConfirmPasswordChange(ctx, pw, [] { return sealed::kMinIterations; }),
                PasswordChangeOutcome::kChanged);
      password = "新码";
      break;
    }
  }
  EXPECT_EQ(sealed::IsProtected(store), !c.session_protected) << "the restored format stays";
  EXPECT_EQ(store.ListCardNames(), std::vector<std::string>{name});
  // The next login, under the password the file now holds, opens the card as written.
  AppState next;
  next.Vault.BeginClassic(password);
  if (!c.session_protected) {
    ASSERT_EQ(next.Vault.BeginProtected(store, password), OpenResult::kOk);
  } else {
    ASSERT_TRUE(next.Vault.OpensStore(store));
  }
  EXPECT_GBK_EQ(next.Vault.OpenCells(store, name).value_or("?"), JoinCells(cells, ","));
  EXPECT_GBK_EQ(next.Vault.OpenSerial(store, name).value_or("?"), card.serial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoredOtherFormat,
    ::testing::Values(FormatSwapCase{"SaveIntoClassic", true, CardWrite::kSave},
                      FormatSwapCase{"SaveIntoProtected", false, CardWrite::kSave},
                      FormatSwapCase{"RenameInProtected", false, CardWrite::kRename},
                      FormatSwapCase{"RenameInClassic", true, CardWrite::kRename},
                      FormatSwapCase{"PasswordChangeOfClassic", true, CardWrite::kPasswordChange},
                      FormatSwapCase{"PasswordChangeOfProtected", false,
                                     CardWrite::kPasswordChange}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace tessaly::testing
