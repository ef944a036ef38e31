#include "core/app/password_change.h"

#include <gtest/gtest.h>

#include "core/store/file_io.h"
#include "core/session/main_form.h"
#include "fake/failing_files.h"
#include "core/store/key_names.h"
#include "core/store/sealed.h"

#include <filesystem>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/store/cipher.h"
#include "core/text/gbk.h"
#include "core/ui/card_view.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"
#include "unit/test_data.h"

namespace tessaly {
namespace {

using testing::BlockReplacement;
using testing::FileBytes;
using testing::JoinCells;
using testing::LabelledCells;
using testing::LettersAcross;
using testing::MainContextTest;
using testing::StoredCard;

class FakePasswordView : public PasswordView {
 public:
  std::string old_text, new_text, repeat_text;
  bool focused_new = false;
  bool closed = false;
  bool cleared_before_close = false;

  std::string OldPassword() const override { return old_text; }
  std::string NewPassword() const override { return new_text; }
  std::string RepeatPassword() const override { return repeat_text; }
  void ClearNewAndRepeat() override {
    EXPECT_FALSE(closed) << "the window is gone";
    new_text.clear();
    repeat_text.clear();
  }
  void FocusNewPassword() override { focused_new = true; }
  void Close() override {
    cleared_before_close = new_text.empty() && repeat_text.empty();
    closed = true;
  }
};

class PasswordChange : public MainContextTest {
 protected:
  std::vector<StoredCard> StoreThreeCards() {
    std::vector<StoredCard> cards{
        {"工行", 2, 3, LettersAcross(2, 3), "6222 0200"},
        {"mail", 1, 2, LabelledCells({"帐号", "密码"}, {"1"}), "", ";"},
        {"空白", 1, 1, {"", "", "", ""}, ""},
    };
    for (const StoredCard& card : cards) Store(card);
    return cards;
  }

  std::vector<std::string> ShownCells(const std::string& name) {
    ShowCard(ctx, name);
    return testing::GridCells(grid);
  }

  std::vector<std::string> EntryLines(const char* section) const {
    std::vector<std::string> lines;
    for (const auto& [key, value] : store.SectionEntries(section)) lines.push_back(key + "=" + value);
    return lines;
  }

  PasswordChangeOutcome Confirm(const std::string& old_text, const std::string& new_text,
                                const std::string& repeat) {
    pv.old_text = old_text;
    pv.new_text = new_text;
    pv.repeat_text = repeat;
    return ConfirmPasswordChange(ctx, pv);
  }

  FakePasswordView pv;
};

struct RefusalCase {
  const char* what;
  const char* old_text;
  const char* new_text;
  const char* repeat;
  PasswordChangeOutcome outcome;
  const char* message;
  bool boxes_emptied;
};

class PasswordRefusal : public PasswordChange, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PasswordRefusal, ShowsItsWarningWritesNothingAndStaysOpen) {
  const RefusalCase& tc = GetParam();
  StoreThreeCards();
  const std::string before = FileBytes(store.StoreFilePath());
  view.SetAlwaysOnTop(true);
  view.on_top_history.clear();

  EXPECT_EQ(Confirm(tc.old_text, tc.new_text, tc.repeat), tc.outcome);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, tc.message);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_EQ(pv.old_text, tc.old_text) << "the old password box keeps its text";
  EXPECT_EQ(pv.new_text.empty(), tc.boxes_emptied);
  EXPECT_EQ(pv.repeat_text.empty(), tc.boxes_emptied);
  EXPECT_EQ(pv.focused_new, tc.boxes_emptied);
  EXPECT_FALSE(pv.closed);
  EXPECT_EQ(state.Vault.password(), "pw");
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PasswordRefusal,
    ::testing::Values(
        RefusalCase{"repeat differs", "pw", "new", "neW", PasswordChangeOutcome::kMismatch,
                    "两次密码不一致！", true},
        RefusalCase{"mismatch is checked before the old password", "wrong", "a", "b",
                    PasswordChangeOutcome::kMismatch, "两次密码不一致！", true},
        RefusalCase{"old password in other letter case", "PW", "new", "new",
                    PasswordChangeOutcome::kWrongOld, "原密码不正确！", false},
        RefusalCase{"old password empty", "", "x", "x", PasswordChangeOutcome::kWrongOld,
                    "原密码不正确！", false}));

TEST_F(PasswordChange, EnciphersEveryCardAgainKeepingCellsAndOrder) {
  const std::vector<StoredCard> cards = StoreThreeCards();
  std::vector<std::string> data_before;
  for (const StoredCard& card : cards)
    data_before.push_back(store.ReadStoreValue(sec::kData, card.name));
  const std::vector<std::string> serials_before = EntryLines(sec::kSerial);
  view.SetAlwaysOnTop(true);

  EXPECT_EQ(Confirm("pw", "新密码", "新密码"), PasswordChangeOutcome::kChanged);

  EXPECT_EQ(state.Vault.password(), "新密码");
  EXPECT_GBK_EQ(DecipherText(store.ReadStoreValue(sec::kConfig, "密码"), config::kFixedKey),
                "新密码");
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"工行", "mail", "空白"}));
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_NE(store.ReadStoreValue(sec::kData, cards[i].name), data_before[i]) << i;
    EXPECT_GBK_LIST_EQ(ShownCells(cards[i].name), cards[i].cells);
  }
  EXPECT_GBK_LIST_EQ(EntryLines(sec::kSerial), serials_before);

  EXPECT_TRUE(pv.closed);
  EXPECT_TRUE(pv.cleared_before_close);
  EXPECT_EQ(pv.old_text, "pw");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "修改密码成功！");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kInformation);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
}

TEST_F(PasswordChange, ToTheEmptyPasswordStoresAnEmptyEntry) {
  const std::vector<StoredCard> cards = StoreThreeCards();
  EXPECT_EQ(Confirm("pw", "", ""), PasswordChangeOutcome::kChanged);
  EXPECT_EQ(store.FindStoreValue(sec::kConfig, "密码"), std::optional<std::string>(""));
  EXPECT_EQ(state.Vault.password(), "");
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

TEST_F(PasswordChange, WithoutCardsWritesOnlyThePassword) {
  EXPECT_EQ(Confirm("pw", "x", "x"), PasswordChangeOutcome::kChanged);
  EXPECT_GBK_EQ(FileBytes(store.StoreFilePath()),
                "[配置]\r\n密码=" + EncipherText("x", config::kFixedKey) + "\r\n");
}

TEST_F(PasswordChange, ToTheSamePasswordKeepsEveryByte) {
  StoreThreeCards();
  const std::string with_password = FileBytes(store.StoreFilePath());
  ASSERT_EQ(ConfigValue("密码"), EncipherText("pw", config::kFixedKey));
  EXPECT_EQ(Confirm("pw", "pw", "pw"), PasswordChangeOutcome::kChanged);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), with_password);
}

// Two keys that differ only in letter case, or in the spaces around them, are one entry to the
// store: the first one's value is what the card shows, and it must come out of the change as the
// first one's value.
TEST_F(PasswordChange, AnEntryListedTwiceKeepsItsOwnCells) {
  for (const char* second : {"BANK", "　bank　"}) {
    SCOPED_TRACE(fake::GbkToUtf8(second));
    std::filesystem::remove(store.StoreFilePath());
    state.Vault.BeginClassic("pw");
    pv = FakePasswordView();
    Store({"bank", 1, 1, {"", "X", "1", "v"}, ""});
    const std::string other = EncipherText(JoinCells({"", "Y", "2", "w"}, ","), "pw");
    ASSERT_TRUE(fileio::ReplaceAtomically(
        store.StoreFilePath(),
        FileBytes(store.StoreFilePath()) + "[数据]\r\n" + second + "=" + other + "\r\n"));
    EXPECT_EQ(Confirm("pw", "new", "new"), PasswordChangeOutcome::kChanged);
    EXPECT_GBK_LIST_EQ(ShownCells("bank"), (std::vector<std::string>{"", "X", "1", "v"}));
  }
}

TEST_F(PasswordChange, ACardOfTheIndependentFixtureStillShowsItsCells) {
  testing::CopyTestData("KWB-demo.ini", store.StoreFilePath());
  state.Vault.BeginClassic("demo");
  EXPECT_EQ(Confirm("demo", "新", "新"), PasswordChangeOutcome::kChanged);
  std::vector<std::string> expected{"序号", "帐号", "密码"};
  for (int i = 0; i < 8; ++i) {
    expected.push_back(std::to_string(i + 1));
    expected.push_back("user" + std::to_string(i));
    expected.push_back("Pw!" + std::to_string(i));
  }
  EXPECT_GBK_LIST_EQ(ShownCells("邮箱帐号"), expected);
  const std::vector<std::string> bank = ShownCells("工行");
  ASSERT_EQ(bank.size(), 99u);
  EXPECT_EQ(bank[1], "1");
  EXPECT_EQ(bank[9], "A");
  ASSERT_EQ(platform.messages.size(), 1u) << "a card that does not decipher shows 数据错误！";
  EXPECT_GBK_EQ(platform.messages[0].text, "修改密码成功！");
}

// A 10 x 8 card of three-character codes: under most wrong keys its text deciphers with a zero
// byte in it and is cut there.
StoredCard TenByEightCard(const std::string& name) {
  std::vector<std::string> col_labels, row_labels;
  for (int c = 1; c <= 8; ++c) col_labels.push_back(std::to_string(c));
  for (int r = 0; r < 10; ++r) row_labels.push_back(std::string(1, static_cast<char>('A' + r)));
  std::vector<std::string> cells = LabelledCells(col_labels, row_labels);
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (i > 9 && i % 9 != 0) cells[i] = std::to_string(100 + (i * 37) % 900);
  return {name, 10, 8, cells, "SN"};
}

struct KeptCase {
  const char* what;
  const char* cipher_key;  // the card's cells are enciphered under this key
  const char* rows;        // its stored 行数
};

class PasswordChangeKeeps : public PasswordChange, public ::testing::WithParamInterface<KeptCase> {};

// A backup made under another password, restored without the restart, leaves the running
// password beside cards it cannot open; a hand edit can leave a card whose cells do not fit its
// 行数. Enciphered again as they come out, those cards would be lost under every password.
TEST_P(PasswordChangeKeeps, ACardThatDoesNotDecipherWholeStaysAsItWasAndIsNamed) {
  const KeptCase& tc = GetParam();
  const std::vector<StoredCard> cards = StoreThreeCards();
  const StoredCard odd = TenByEightCard("备份卡");
  state.Vault.BeginClassic(tc.cipher_key);
  Store(odd);
  state.Vault.BeginClassic("pw");
  ASSERT_TRUE(store.WriteStoreValue(sec::kRows, odd.name, tc.rows));
  const std::string odd_before = store.ReadStoreValue(sec::kData, odd.name);

  EXPECT_EQ(Confirm("pw", "new", "new"), PasswordChangeOutcome::kChanged);

  EXPECT_EQ(store.ReadStoreValue(sec::kData, odd.name), odd_before) << "kept byte for byte";
  const std::string text = DecipherText(odd_before, tc.cipher_key);
  EXPECT_GBK_LIST_EQ(SplitBySeparator(text, ","), odd.cells) << "still opens under its own key";
  EXPECT_EQ(state.Vault.password(), "new");
  EXPECT_GBK_EQ(DecipherText(store.ReadStoreValue(sec::kConfig, "密码"), config::kFixedKey),
                "new");
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
  EXPECT_GBK_LIST_EQ(store.ListCardNames(),
                     (std::vector<std::string>{"工行", "mail", "空白", "备份卡"}));

  EXPECT_TRUE(pv.closed);
  ASSERT_GE(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "修改密码成功！\r\n但以下密保卡用原密码无法正确解密，已原样保留，没有用新密码"
                "重新加密：\r\n备份卡");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChangeKeeps,
    ::testing::Values(KeptCase{"enciphered under another password", "其他", "10"},
                      KeptCase{"fewer cells than its row count promises", "pw", "11"}));

TEST_F(PasswordChange, AMessageNamesTenKeptCardsAndCountsTheRest) {
  state.Vault.BeginClassic("other");
  for (int i = 1; i <= 12; ++i) Store({"k" + std::to_string(i), 10, 8, TenByEightCard("").cells});
  state.Vault.BeginClassic("pw");
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "密码", EncipherText("pw", config::kFixedKey)));
  EXPECT_EQ(Confirm("pw", "new", "new"), PasswordChangeOutcome::kChanged);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "修改密码成功！\r\n但以下密保卡用原密码无法正确解密，已原样保留，没有用新密码"
                "重新加密：\r\nk1、k2、k3、k4、k5、k6、k7、k8、k9、k10 等12张");
}

// A hand-edited line in [数据] that opens a section it never closes is no card: it is carried over
// as it stands, like any other line the store does not know, and the change goes through.
TEST_F(PasswordChange, AnUnclosedHeaderLineInTheDataIsCarriedOverUntouched) {
  const std::vector<StoredCard> cards = StoreThreeCards();
  std::string bytes = FileBytes(store.StoreFilePath());
  const std::size_t data = bytes.find("[数据]\r\n");
  ASSERT_NE(data, std::string::npos);
  bytes.insert(data + std::string("[数据]\r\n").size(), "[odd=01,\r\n");
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));

  EXPECT_EQ(Confirm("pw", "new", "new"), PasswordChangeOutcome::kChanged);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "修改密码成功！");
  EXPECT_NE(FileBytes(store.StoreFilePath()).find("[数据]\r\n[odd=01,\r\n"), std::string::npos);
  EXPECT_EQ(state.Vault.password(), "new");
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

// The new password and the cards go to the store in one replacement: when it fails, the store
// still holds the old password beside cards under it, and the program keeps using it.
TEST_F(PasswordChange, AStoreThatCannotBeReplacedKeepsTheOldPasswordEverywhere) {
  const std::vector<StoredCard> cards = StoreThreeCards();
  store.WriteStoreValue(sec::kConfig, "密码", EncipherText("pw", config::kFixedKey));
  const std::string before = FileBytes(store.StoreFilePath());
  BlockReplacement(store.StoreFilePath());

  EXPECT_EQ(Confirm("pw", "new", "new"), PasswordChangeOutcome::kNotWritten);

  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_EQ(state.Vault.password(), "pw");
  EXPECT_FALSE(pv.closed);
  EXPECT_EQ(pv.new_text, "new") << "nothing typed is lost";
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

// On a protected store the change makes a new salt and check value and seals every card's cells
// and serial again under the new key, in one replacement; the old password no longer opens it.
TEST_F(PasswordChange, ProtectedStoreIsSealedAgainUnderTheNewPassword) {
  ProtectStore("旧口令");
  const std::vector<StoredCard> cards = StoreThreeCards();
  const std::string old_salt = ConfigValue(key::kSealSalt);
  const std::string old_data = store.ReadStoreValue(sec::kData, "工行");

  EXPECT_EQ(Confirm("旧口令", "新口令", "新口令"), PasswordChangeOutcome::kChanged);
  EXPECT_GBK_EQ(platform.LastMessage(), "修改密码成功！");
  EXPECT_NE(ConfigValue(key::kSealSalt), old_salt);
  EXPECT_NE(store.ReadStoreValue(sec::kData, "工行"), old_data);
  EXPECT_EQ(ConfigValue(key::kPassword), sealed::ClassicDecoy());
  const std::string bytes = *fileio::ReadAll(dir / "KWB.ini");
  EXPECT_EQ(bytes.find("新口令"), std::string::npos);

  for (const StoredCard& card : cards) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }
  sealed::Header header;
  ASSERT_EQ(sealed::ReadHeader(store, header), sealed::HeaderStatus::kOk);
  EXPECT_GE(header.iterations, sealed::kMinIterations);
  sealed::StoreKey key;
  EXPECT_EQ(sealed::Unlock("旧口令", header, key), sealed::UnlockResult::kWrongPassword);
  EXPECT_EQ(sealed::Unlock("新口令", header, key), sealed::UnlockResult::kOk);
  EXPECT_EQ(key.bytes(), state.Vault.key().bytes());
}

// A card whose [序列号] entry spells its name in other letter case than its [数据] entry: the card
// view opens both values under the card list's spelling, so the change seals both under it. A
// serial an earlier upgrade sealed under its own section's spelling is opened so and mended.
struct SpellingCase {
  const char* label;
  const char* sealed_under;  // the name the serial's value was sealed under
};

class PasswordChangeSpelling : public PasswordChange,
                               public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(PasswordChangeSpelling, ACardWhoseSectionsSpellItsNameInOtherCaseKeepsItsSerial) {
  ProtectStore("pw");
  const StoredCard card{"bank", 1, 1, {"", "A", "1", "Kq7"}, ""};
  Store(card);
  std::string bytes = FileBytes(store.StoreFilePath());
  const std::string serial =
      *sealed::SealValue(state.Vault.key(), sec::kSerial, GetParam().sealed_under, {}, "SN-77");
  const std::size_t at = bytes.find("[序列号]\r\nbank=");
  ASSERT_NE(at, std::string::npos);
  const std::size_t line = at + std::string("[序列号]\r\n").size();
  bytes.replace(line, bytes.find("\r\n", line) - line, "BANK=" + serial);
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));

  EXPECT_EQ(Confirm("pw", "新口令", "新口令"), PasswordChangeOutcome::kChanged);

  EXPECT_GBK_EQ(platform.LastMessage(), "修改密码成功！");
  EXPECT_GBK_LIST_EQ(ShownCells("bank"), card.cells);
  EXPECT_GBK_EQ(view.SerialText(), "SN-77");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChangeSpelling,
    ::testing::Values(SpellingCase{"SealedUnderTheListsSpelling", "bank"},
                      SpellingCase{"SealedUnderItsOwnSectionsSpelling", "BANK"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A classic store of the empty password (every new store) holds its cards under a cipher anyone
// can undo; its first password makes it protected in the change's one replacement.
class FirstPassword : public PasswordChange {
 protected:
  FirstPassword() { state.Vault.BeginClassic(""); }

  // Two cards stored under the empty password, as the program saves them.
  std::vector<StoredCard> StoreCards() {
    std::vector<StoredCard> cards{
        {"工行", 1, 2, {"", "甲", "乙", "1", "Kq7#x2", "梅花39"}, "6222 0200 1234"},
        {"mail", 1, 1, {"", "帐号", "1", "Vw8%ab"}, "SN-5501", ";"},
    };
    for (const StoredCard& card : cards) Store(card);
    return cards;
  }

  PasswordChangeOutcome Set(const std::string& password, CardStore& on, bool* closed = nullptr) {
    pv.old_text = "";
    pv.new_text = password;
    pv.repeat_text = password;
    MainContext on_ctx{state, on, view, platform, auto_login, grid};
    const PasswordChangeOutcome outcome =
        ConfirmPasswordChange(on_ctx, pv, [] { return sealed::kMinIterations; });
    if (closed) *closed = pv.closed;
    return outcome;
  }

  // The files of the store's folder other than the store and its lock file.
  std::vector<std::string> FilesBesideTheStore() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "KWB.ini" && name != "KWB.ini.lock") names.push_back(name);
    }
    return names;
  }
};

struct FirstPasswordCase {
  const char* label;
  bool with_cards;  // else the first start: no store file at all
};

class FirstPasswordProtects : public FirstPassword,
                              public ::testing::WithParamInterface<FirstPasswordCase> {};

TEST_P(FirstPasswordProtects, InOneReplacementReadBackWithNoClassicCopyAndNoPasswordUnderTheFixedKey) {
  const std::string password = "新口令Tz9";
  std::vector<StoredCard> cards;
  std::vector<std::string> secrets{password, EncipherText(password, config::kFixedKey), "Kq7#x2",
                                   "梅花39", "Vw8%ab", "6222 0200 1234", "SN-5501"};
  if (GetParam().with_cards) {
    cards = StoreCards();
    for (const StoredCard& card : cards) secrets.push_back(store.ReadStoreValue(sec::kData, card.name));
  } else {
    state.FirstStartFlag = true;
  }
  int replacements = 0;
  StoreFiles counted;
  counted.replace = [&](const std::filesystem::path& path, const std::string& bytes,
                        fileio::Fault* fault) {
    ++replacements;
    return fileio::ReplaceAtomically(path, bytes, fault);
  };
  CardStore counting(store.StoreFilePath(), counted);
  view.SetEnabled(kCmdUpgradeStore, true);

  EXPECT_EQ(Set(password, counting), PasswordChangeOutcome::kChanged);

  EXPECT_EQ(replacements, 1);
  ASSERT_TRUE(sealed::IsProtected(store));
  EXPECT_EQ(ConfigValue(key::kPassword), sealed::ClassicDecoy());
  EXPECT_NE(DecipherText(ConfigValue(key::kPassword), config::kFixedKey), password);
  const std::string bytes = FileBytes(store.StoreFilePath());
  for (const std::string& secret : secrets)
    EXPECT_EQ(bytes.find(secret), std::string::npos) << fake::GbkToUtf8(secret);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [name, value] : store.SectionEntries(section))
      EXPECT_EQ(value.rfind(sealed::kSealedPrefix, 0), 0u) << fake::GbkToUtf8(name) << "=" << value;
  }
  EXPECT_GBK_LIST_EQ(FilesBesideTheStore(), std::vector<std::string>{});

  EXPECT_TRUE(state.Vault.IsProtectedSession());
  EXPECT_TRUE(state.Vault.PasswordIs(password));
  EXPECT_TRUE(pv.closed);
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore)) << "nothing is left to upgrade";
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "修改密码成功！\r\n数据文件现在是强加密格式（PBKDF2 + AES-256-GCM）：每张密保卡都用"
                "由新密码算出的密钥加密，已重新读出核对无误。\r\n旧版本的 Tessaly 将无法再打开这个"
                "数据文件；忘记密码后，无法再从数据文件中找回任何内容。");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kInformation);
  for (const StoredCard& card : cards) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }

  // The next start: only the new password opens the store, the empty one no longer.
  CardVault next;
  EXPECT_EQ(next.BeginProtected(store, ""), OpenResult::kWrongPassword);
  ASSERT_EQ(next.BeginProtected(store, password), OpenResult::kOk);
  for (const StoredCard& card : cards) {
    EXPECT_GBK_EQ(next.OpenCells(store, card.name).value_or("?"), JoinCells(card.cells, card.separator));
    EXPECT_GBK_EQ(next.OpenSerial(store, card.name).value_or("?"), card.serial);
  }
  // A card saved now is sealed too.
  Store({"新卡", 1, 1, {"", "A", "1", "Zx5"}, "SN-9"});
  EXPECT_EQ(FileBytes(store.StoreFilePath()).find("Zx5"), std::string::npos);
  EXPECT_GBK_EQ(next.OpenCells(store, "新卡").value_or("?"), JoinCells({"", "A", "1", "Zx5"}, ","));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstPasswordProtects,
                         ::testing::Values(FirstPasswordCase{"WithCards", true},
                                           FirstPasswordCase{"AtTheFirstStart", false}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// The classic store under the empty password is the only record of the cards: a replacement that
// fails leaves it exactly as it was, and the session keeps working on it.
TEST_F(FirstPassword, AStoreThatCannotBeReplacedStaysAsItWas) {
  const std::vector<StoredCard> cards = StoreCards();
  const std::string before = FileBytes(store.StoreFilePath());
  fake::FailingFiles failing;
  failing.replace_fault = fileio::Fault{fileio::FaultKind::kDenied};
  CardStore read_only(store.StoreFilePath(), failing.Layer());
  bool closed = true;

  EXPECT_EQ(Set("新口令", read_only, &closed), PasswordChangeOutcome::kNotWritten);

  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_GBK_LIST_EQ(FilesBesideTheStore(), std::vector<std::string>{});
  EXPECT_FALSE(closed);
  EXPECT_FALSE(state.Vault.IsProtectedSession());
  EXPECT_TRUE(state.Vault.PasswordIs(""));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text.rfind("无法写入数据文件，密码没有修改！", 0), 0u)
      << fake::GbkToUtf8(platform.messages[0].text);
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

// A card whose cells do not decipher under the empty password (a backup of another password
// restored): sealed as it comes out it would be lost, left in the classic cipher it would test
// guesses at that password with no derivation. The change refuses and names it.
TEST_F(FirstPassword, ACardThatDoesNotDecipherIsNamedAndNothingChanges) {
  StoreCards();
  state.Vault.BeginClassic("其他");
  Store({"备份卡", 1, 1, {"", "A", "1", "Qw3"}, ""});
  state.Vault.BeginClassic("");
  const std::string before = FileBytes(store.StoreFilePath());

  EXPECT_EQ(Set("新口令", store), PasswordChangeOutcome::kNotWritten);

  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_FALSE(pv.closed);
  EXPECT_TRUE(state.Vault.PasswordIs(""));
  EXPECT_GBK_EQ(platform.LastMessage(),
                "密码没有修改：以下密保卡用原密码无法正确解密（可能是从用其他密码做的备份中恢复的，"
                "或已损坏），设置密码后无法把它们保存在强加密的数据文件中，请先删除或修正它们："
                "\r\n备份卡");
}

// The new file is read back under the new key before success is told. One that does not read
// back as written (changed right after the replacement, as a failing disk would) is told, card
// by card; nothing is put back: the classic file of the empty password would give every card
// away, and no copy of it is made.
struct FirstReadBackCase {
  const char* label;
  const char* entry;  // "name=" of the line whose sealed value gets one character flipped
  const char* told;
};

class FirstPasswordReadBack : public FirstPassword,
                              public ::testing::WithParamInterface<FirstReadBackCase> {};

TEST_P(FirstPasswordReadBack, SaysWhatDidNotReadBackAndKeepsNoClassicFile) {
  const FirstReadBackCase& tc = GetParam();
  StoreCards();
  bool changed = false;
  CardStore watched(store.StoreFilePath(), testing::ChangedOnceProtected(tc.entry, nullptr, &changed));

  EXPECT_EQ(Set("新口令", watched), PasswordChangeOutcome::kChanged);

  ASSERT_TRUE(changed);
  EXPECT_TRUE(sealed::IsProtected(store));
  EXPECT_EQ(ConfigValue(key::kPassword), sealed::ClassicDecoy());
  EXPECT_GBK_LIST_EQ(FilesBesideTheStore(), std::vector<std::string>{});
  EXPECT_TRUE(state.Vault.IsProtectedSession()) << "only the new key opens the file now";
  EXPECT_TRUE(pv.closed);
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
  EXPECT_GBK_EQ(platform.LastMessage(),
                std::string("密码已修改，数据文件已改为强加密格式，但重新读出核对时，") + tc.told +
                    "\r\n没有保留旧格式的副本：密码为空的旧格式文件，谁拿到都能读出所有密保卡。");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPasswordReadBack,
    ::testing::Values(
        FirstReadBackCase{"CardValue", "mail=",
                          "以下密保卡与修改前不一致：\r\nmail\r\n请对照原卡核对这些密保卡，有误的请重新"
                          "录入并保存。"},
        FirstReadBackCase{"CheckValue", "密码校验=",
                          "无法用新密码打开写入的数据文件，下次启动可能无法登录。\r\n请不要退出软件，"
                          "先从备份恢复数据文件，或对照原卡重新录入密保卡。"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The new file does not open under the new key, and the message says to restore from a backup:
// the classic backup beside the store is then the only whole record of the cards, and is not
// offered for removal in the same breath (a "是" would zero it).
TEST_F(FirstPassword, ABackupThatIsTheOnlyWholeRecordIsNotOfferedForRemoval) {
  StoreCards();
  const std::filesystem::path backup = dir / "KWB.ini.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  const std::string backup_bytes = FileBytes(backup);
  bool changed = false;
  CardStore watched(store.StoreFilePath(),
                    testing::ChangedOnceProtected("密码校验=", nullptr, &changed));
  platform.answers = {MsgAnswer::kOk, MsgAnswer::kYes};

  EXPECT_EQ(Set("新口令", watched), PasswordChangeOutcome::kChanged);

  ASSERT_TRUE(changed);
  EXPECT_NE(platform.messages.front().text.find("先从备份恢复数据文件"), std::string::npos);
  EXPECT_EQ(platform.messages.size(), 1u) << fake::GbkToUtf8(platform.LastMessage());
  ASSERT_TRUE(std::filesystem::exists(backup));
  EXPECT_EQ(FileBytes(backup), backup_bytes);
}

// An empty password protects nothing, whatever the store's format: the change says so, and a
// classic store stays classic (no key derived from the empty password would keep anyone out).
struct EmptyPasswordCase {
  const char* label;
  const char* old_password;
};

class ToTheEmptyPassword : public FirstPassword,
                           public ::testing::WithParamInterface<EmptyPasswordCase> {};

TEST_P(ToTheEmptyPassword, SaysItProtectsNothing) {
  state.Vault.BeginClassic(GetParam().old_password);
  StoreCards();

  pv.old_text = GetParam().old_password;
  pv.new_text = pv.repeat_text = "";
  EXPECT_EQ(ConfirmPasswordChange(ctx, pv, [] { return sealed::kMinIterations; }),
            PasswordChangeOutcome::kChanged);

  EXPECT_FALSE(sealed::IsProtected(store));
  EXPECT_TRUE(state.Vault.PasswordIs(""));
  EXPECT_GBK_EQ(platform.LastMessage(),
                "修改密码成功！\r\n注意：密码为空时，数据文件不受任何保护，谁拿到它都能读出所有密保卡。");
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToTheEmptyPassword,
                         ::testing::Values(EmptyPasswordCase{"FromAPassword", "pw"},
                                           EmptyPasswordCase{"FromTheEmptyOne", ""}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace tessaly
