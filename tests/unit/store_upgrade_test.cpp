#include "core/app/store_upgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "core/app/login.h"
#include "core/app/password_change.h"
#include "core/app/startup.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/sealed.h"
#include "core/ui/about.h"
#include "core/ui/main_commands.h"
#include "core/ui/main_window.h"
#include "core/ui/backup.h"
#include "fake/fake_login_view.h"
#include "fake/gbk_print.h"
#include "fake/typed_passwords.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"
#include "unit/process_support.h"

namespace tessaly::testing {
namespace {

// What anyone who copies the folder gets: no file's bytes hold a secret; read as a classic store
// under the fixed key, no file gives the password away when hidden_password is set; and no
// stored value deciphers to one of the codes under any of the passwords tried, nor under the
// one the file itself holds.
void ExpectNoFileInTheFolderGivesAway(const std::filesystem::path& dir,
                                      const std::vector<std::string>& secrets,
                                      const std::vector<std::string>& tried,
                                      const std::string& password, bool hidden_password) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string bytes = FileBytes(entry.path());
    for (const std::string& secret : secrets) {
      EXPECT_EQ(bytes.find(secret), std::string::npos)
          << entry.path() << " holds " << fake::GbkToUtf8(secret);
    }
    const CardStore as_store(entry.path());
    const std::string stored =
        DecipherText(as_store.ReadStoreValue(sec::kConfig, key::kPassword), config::kFixedKey);
    if (hidden_password) {
      EXPECT_NE(stored, password) << entry.path();
    }
    std::vector<std::string> under = tried;
    under.push_back(stored);
    for (const char* section : {sec::kData, sec::kSerial}) {
      for (const auto& [name, value] : as_store.SectionEntries(section)) {
        for (const std::string& key : under) {
          const std::string plain = DecipherText(value, key);
          for (const char* code : {"Kq7#x2", "梅花39", "Vw8%ab"})
            EXPECT_EQ(plain.find(code), std::string::npos) << entry.path() << " " << value;
        }
      }
    }
  }
  EXPECT_GE(files, 1);
}

class StoreUpgrade : public MainContextTest {
 protected:
  std::vector<StoredCard> StoreTwoCards() {
    std::vector<StoredCard> cards{
        {"工行", 2, 3, LettersAcross(2, 3), "6222 0200"},
        {"mail", 1, 2, LabelledCells({"帐号", "密码"}, {"1"}), "", ";"},
    };
    for (const StoredCard& card : cards) Store(card);
    return cards;
  }
  std::vector<std::string> ShownCells(const std::string& name) {
    ShowCard(ctx, name);
    return testing::GridCells(grid);
  }
  // The menu item with the quickest count the format allows.
  void Upgrade() {
    UpgradeStoreCommand(ctx, [] { return sealed::kMinIterations; });
  }
  std::filesystem::path CopyPath() const { return ClassicCopyPath(store.StoreFilePath()); }
};

// Every value of the upgraded file is sealed: a card left in the classic cipher would test
// guesses at the password with no derivation to slow them.
TEST_F(StoreUpgrade, SealsEveryCardWhateverItsLayoutAndShowsTheSameCards) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  // A hand-edited 行数: the text no longer fills the layout, but it is the card's all the same.
  ASSERT_TRUE(store.WriteStoreValue(sec::kRows, "工行", "5"));
  const std::string bank_text = DecipherText(store.ReadStoreValue(sec::kData, "工行"), "pw");

  const UpgradeResult r = UpgradeStore(store, state, "pw", sealed::kMinIterations);
  ASSERT_EQ(r.outcome, UpgradeOutcome::kUpgraded);
  EXPECT_EQ(r.copy, ClassicCopyFate::kRemoved);
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_FALSE(state.Vault.key().empty());
  EXPECT_TRUE(sealed::IsProtected(store));
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [name, value] : store.SectionEntries(section))
      EXPECT_EQ(value.rfind(sealed::kSealedPrefix, 0), 0u) << fake::GbkToUtf8(name) << "=" << value;
  }
  // Its cells are sealed with the layout the file gave them, as the card set is.
  EXPECT_GBK_EQ(sealed::ReadCardSecret(store, state.Vault.key(), "", sec::kData, "工行").value_or("?"),
                bank_text);
  for (const StoredCard& card : {cards[1]}) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }
  EXPECT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kAlreadyProtected);
}

// What anyone who copies the folder gets after an upgrade: no file beside the store holds the
// password in the clear or under the fixed key, nor any code in the clear or in the classic
// cipher.
TEST_F(StoreUpgrade, NoFileBesideTheUpgradedStoreGivesAwayThePasswordOrACode) {
  const std::string password = "口令Tz9#";
  state.Vault.BeginClassic(password);
  const std::vector<StoredCard> cards{
      {"工行", 1, 2, {"", "甲", "乙", "1", "Kq7#x2", "梅花39"}, "6222 0200 1234"},
      {"mail", 1, 1, {"", "帐号", "1", "Vw8%ab"}, "SN-5501", ";"},
  };
  for (const StoredCard& card : cards) Store(card);
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kPassword,
                                    EncipherText(password, config::kFixedKey)));
  std::vector<std::string> secrets{password, EncipherText(password, config::kFixedKey),
                                   "Kq7#x2", "梅花39",
                                   "Vw8%ab", "6222 0200 1234",
                                   "SN-5501"};
  for (const StoredCard& card : cards)
    secrets.push_back(store.ReadStoreValue(sec::kData, card.name));
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {password};

  Upgrade();

  ASSERT_TRUE(sealed::IsProtected(store)) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_GBK_EQ(platform.LastMessage(),
                "升级成功！数据文件现在是强加密格式。每张密保卡都已重新读出核对无误，升级时临时"
                "保存的原文件副本 KWB.ini.classic.bak 已覆盖并删除。");
  ExpectNoFileInTheFolderGivesAway(dir, secrets, {password}, password, true);
  for (const StoredCard& card : cards) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }
}

TEST_F(StoreUpgrade, AFailedWriteOrAWrongPasswordLeavesTheClassicStoreUntouched) {
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  EXPECT_EQ(UpgradeStore(store, state, "PW", sealed::kMinIterations).outcome,
            UpgradeOutcome::kWrongPassword);
  BlockReplacement(store.StoreFilePath());
  EXPECT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kNotWritten);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(std::filesystem::exists(CopyPath())) << "a copy of a store left classic";
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_FALSE(sealed::IsProtected(store));
}

// A key made beforehand (for the store's tools, which upgrade many stores under one derivation)
// is taken only with settings of its own that the format allows: cards sealed under a key
// without them would be read back under the same key and the classic copy deleted, leaving a
// store that no login opens.
TEST_F(StoreUpgrade, AKeyMadeBeforehandIsTakenOnlyWithSettingsOfItsOwn) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  sealed::Header header;
  sealed::StoreKey made;
  ASSERT_TRUE(sealed::NewHeader("pw", sealed::kMinIterations, header, made));
  sealed::Header too_few = header;
  too_few.iterations = sealed::kMinIterations - 1;
  sealed::Header other_check = header;
  other_check.check = "$gcm$AAAA";
  const sealed::Header* unfit[] = {nullptr, &too_few, &other_check};
  for (const sealed::Header* settings : unfit) {
    sealed::StoreKey key = settings ? sealed::StoreKey(std::string(made.bytes()), *settings)
                                    : sealed::StoreKey(std::string(made.bytes()));
    EXPECT_EQ(state.Vault.Upgrade(store, "pw", std::move(key)).outcome,
              UpgradeOutcome::kSealFailed);
  }
  EXPECT_EQ(state.Vault.Upgrade(store, "pw", sealed::StoreKey()).outcome,
            UpgradeOutcome::kSealFailed);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));

  ASSERT_EQ(state.Vault.Upgrade(store, "pw", std::move(made)).outcome, UpgradeOutcome::kUpgraded);
  CardVault next;
  ASSERT_EQ(next.BeginProtected(store, "pw"), OpenResult::kOk);
  for (const StoredCard& card : cards) {
    EXPECT_EQ(next.OpenCells(store, card.name), state.Vault.OpenCells(store, card.name));
    EXPECT_TRUE(next.OpenCells(store, card.name).has_value()) << card.name;
  }
}

TEST_F(StoreUpgrade, TheMenuItemExplainsAsksThePasswordAgainAndUpgrades) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue));
  auto_login.Write(EncipherText("pw", config::kFixedKey));
  ASSERT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};
  view.SetAlwaysOnTop(true);

  Upgrade();

  ASSERT_EQ(platform.messages.size(), 2u);
  const fake::ShownMessage& question = platform.messages[0];
  EXPECT_EQ(question.buttons, MsgButtons::kYesNo);
  EXPECT_FALSE(question.main_on_top_while_shown);
  for (const char* said : {"旧版本", "忘记密码", "KWB.ini.classic.bak", "临时", "删除"})
    EXPECT_NE(question.text.find(said), std::string::npos) << fake::GbkToUtf8(said);
  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_TRUE(platform.input_requests[0].password);
  EXPECT_GBK_EQ(platform.LastMessage(),
                "升级成功！数据文件现在是强加密格式。每张密保卡都已重新读出核对无误，升级时临时"
                "保存的原文件副本 KWB.ini.classic.bak 已覆盖并删除。");
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kInformation);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_TRUE(sealed::IsProtected(store));
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_GBK_EQ(StoreFormatText(store), "数据文件格式：强加密（PBKDF2 + AES-256-GCM）");

  // The next run: the automatic login's stored password opens the protected store.
  AppState next;
  ASSERT_EQ(StartupRoutine(next, store, auto_login, platform), FirstWindow::kMain);
  EXPECT_EQ(next.Vault.key().bytes(), state.Vault.key().bytes());
  fake::FakeMainView next_view;
  CardGrid next_grid;
  MainContext next_ctx{next, store, next_view, platform, auto_login, next_grid};
  LoadMainSettings(next_ctx);
  EXPECT_FALSE(next_view.IsEnabled(kCmdUpgradeStore));
  ShowCard(next_ctx, cards[0].name);
  EXPECT_GBK_EQ(next_view.SerialText(), cards[0].serial);

  // Chosen again on a protected store the item only says so.
  const std::string upgraded = FileBytes(store.StoreFilePath());
  Upgrade();
  EXPECT_GBK_EQ(platform.LastMessage(), "数据文件已经是强加密格式！");
  EXPECT_EQ(FileBytes(store.StoreFilePath()), upgraded);
}

// A card of a backup made under another password, or damaged, cannot be sealed as the card it
// was: the upgrade refuses and names it, and the classic store stays as it was.
struct ForeignCase {
  const char* label;
  void (*plant)(CardStore& store);
};

class UpgradeRefuses : public StoreUpgrade, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(UpgradeRefuses, ACardThatDoesNotDecipherAndNamesIt) {
  StoreTwoCards();
  GetParam().plant(store);
  const std::string classic = FileBytes(store.StoreFilePath());
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};

  Upgrade();

  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
  EXPECT_GBK_EQ(platform.LastMessage(),
                "升级失败：以下密保卡用当前密码无法正确解密（可能是从用其他密码做的备份中恢复的，"
                "或已损坏），请先删除或修正它们：\r\n备份卡。\r\n数据文件没有改变，仍是原来的经典"
                "格式。");
  EXPECT_GBK_EQ(view.StatusText(), " 升级失败，数据文件没有改变！");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeRefuses,
    ::testing::Values(ForeignCase{"EncipheredUnderAnotherPassword",
                                  [](CardStore& store) {
                                    const std::vector<std::string> cells = LettersAcross(10, 8);
                                    ASSERT_TRUE(store.WriteStoreValue(
                                        sec::kData, "备份卡",
                                        EncipherText(JoinCells(cells, ","), "其他")));
                                  }},
                      // A card of a few cells: its text under the wrong password must not
                      // pass for one the program saved, or it would be sealed as garbage and
                      // the classic copy, the one place it could be read, removed.
                      ForeignCase{"ASmallCardOfAnotherPassword",
                                  [](CardStore& store) {
                                    ASSERT_TRUE(store.Apply(
                                        StoreBatch()
                                            .Write(sec::kData, "备份卡",
                                                   EncipherText(",A,B,1,x,y,", "old-password"))
                                            .Write(sec::kRows, "备份卡", "1")
                                            .Write(sec::kCols, "备份卡", "2")));
                                  }},
                      ForeignCase{"NotCipherText",
                                  [](CardStore& store) {
                                    ASSERT_TRUE(
                                        store.WriteStoreValue(sec::kData, "备份卡", "A1,B2,C3"));
                                  }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The new file is read back under the key before the classic copy goes; a file that does not read
// back as written (here changed right after the replacement, as a failing disk or a meddling
// program would) keeps the copy, and the user learns what it is. A file whose settings would not
// open at the next login as they open now is a difference too: its card values all open under the
// key already derived, yet a changed salt or count derives another key from the same password.
struct ReadBackDamage {
  const char* label;
  const char* entry;        // "name=" of the line changed
  const char* replacement;  // its new value; nullptr flips one character of the value
  const char* told;         // what the message says did not read back
};

class UpgradeReadBack : public StoreUpgrade,
                        public ::testing::WithParamInterface<ReadBackDamage> {};

TEST_P(UpgradeReadBack, KeepsTheClassicCopyAndSaysWhatItGivesAway) {
  const ReadBackDamage& damage = GetParam();
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  // A backup made before: with the new file in doubt it may be the only other whole record, and
  // it is not offered for removal.
  const std::filesystem::path backup = dir / "KWB.ini.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  bool changed = false;
  CardStore watched(store.StoreFilePath(),
                    ChangedOnceProtected(damage.entry, damage.replacement, &changed));
  MainContext watched_ctx{state, watched, view, platform, auto_login, grid};
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kOk, MsgAnswer::kYes};
  platform.inputs = {"pw"};

  UpgradeStoreCommand(watched_ctx, [] { return sealed::kMinIterations; });

  ASSERT_TRUE(changed);
  EXPECT_EQ(FileBytes(backup), classic) << "the backup stays, whole";
  EXPECT_EQ(platform.messages.size(), 2u);
  EXPECT_FALSE(state.Vault.key().empty()) << "the session works on the file as it now is";
  EXPECT_EQ(FileBytes(CopyPath()), classic) << "the only classic copy stays, whole";
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
  EXPECT_GBK_EQ(platform.LastMessage(),
                std::string("数据文件已升级为强加密格式，但重新读出核对时，") + damage.told +
                    "\r\n因此保留了升级前的原文件副本 KWB.ini.classic.bak，原来的内容都在其中，数据"
                    "文件没有被改回。\r\n注意：KWB.ini.classic.bak 是旧的经典格式，其中的密码只用"
                    "固定的密钥加密，任何拿到这个文件的人都能从中读出您的密码和所有密保卡，而这个"
                    "密码也能打开升级后的数据文件。\r\n请核对密保卡后，把这个副本移到安全的地方或"
                    "删除。");
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
}

constexpr const char kUnopenedTold[] = "无法用密钥打开数据文件。";
INSTANTIATE_TEST_SUITE_P(
    StoreUpgrade, UpgradeReadBack,
    ::testing::Values(
        ReadBackDamage{"CardValue", "工行=", nullptr, "以下密保卡与升级前不一致：\r\n工行"},
        ReadBackDamage{"CheckValue", "密码校验=", nullptr, kUnopenedTold},
        ReadBackDamage{"FormatName", "加密格式=", "PBKDF2-SHA256/AES-256-GCM/9", kUnopenedTold},
        ReadBackDamage{"Salt", "密钥盐=", "00112233445566778899AABBCCDDEEFF", kUnopenedTold},
        ReadBackDamage{"Iterations", "迭代次数=", "600001", kUnopenedTold}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A hand-edited store may list a card twice in a section (other letter case, a full-width space)
// and hold a second 密码 line; the program reads only the first of each, but every line is in
// the file. None may stay in the classic form: a classic value tests guesses at the password
// with no derivation, a serial would be in clear, a 密码 line gives the password away.
TEST_F(StoreUpgrade, SecondEntriesOfACardAndASecondPasswordLineAreSealedOrReplaced) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kPassword,
                                    EncipherText("pw", config::kFixedKey)));
  const std::string second_cells = EncipherText(",A,B,C,1,Dup#91,x,y,2,p,q,r,", "pw");
  std::string bytes = FileBytes(store.StoreFilePath());
  const auto insert_after = [&bytes](const std::string& header, const std::string& line) {
    const std::size_t at = bytes.find(header + "\r\n");
    ASSERT_NE(at, std::string::npos) << header;
    bytes.insert(at + header.size() + 2, line + "\r\n");
  };
  insert_after("[配置]", std::string("密码=") + EncipherText("pw", config::kFixedKey));
  bytes += "[数据]\r\n工行 =" + second_cells + "\r\n　工行=" + second_cells +
           "\r\n[序列号]\r\nMAIL=SN-dup77\r\n";
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));
  EXPECT_GBK_LIST_EQ(ShownCells("工行"), cards[0].cells) << "the first entry is the card";

  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);

  const std::string upgraded = FileBytes(store.StoreFilePath());
  for (const std::string& secret : {std::string("Dup#91"), std::string("SN-dup77"), second_cells,
                                    EncipherText("pw", config::kFixedKey)}) {
    EXPECT_EQ(upgraded.find(secret), std::string::npos) << fake::GbkToUtf8(secret);
  }
  int data_lines = 0;
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [name, value] : store.SectionEntries(section)) {
      EXPECT_EQ(value.rfind(sealed::kSealedPrefix, 0), 0u) << fake::GbkToUtf8(name) << "=" << value;
      if (section == sec::kData) ++data_lines;
    }
  }
  EXPECT_EQ(data_lines, 4) << "every line stays, sealed";
  int password_lines = 0;
  for (const auto& [name, value] : store.SectionEntries(sec::kConfig)) {
    if (name != key::kPassword) continue;
    ++password_lines;
    EXPECT_EQ(value, sealed::ClassicDecoy());
  }
  EXPECT_EQ(password_lines, 1);
  for (const StoredCard& card : cards) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }
}

// Whatever the editor can save, the upgrade takes: the euro sign (0x80 in code page 936) and a
// pasted tab are a card's text like any other, never "cannot be deciphered".
TEST_F(StoreUpgrade, ACardHoldingTheEuroSignOrAPastedTabUpgradesAndShowsTheSame) {
  const StoredCard card{"欧元", 1, 3, {"", "A", "B", "C", "1", "\x80" "25", "x\ty", "7"}};
  Store(card);

  const UpgradeResult result = UpgradeStore(store, state, "pw", sealed::kMinIterations);

  ASSERT_EQ(result.outcome, UpgradeOutcome::kUpgraded) << ::testing::PrintToString(result.foreign);
  EXPECT_EQ(result.copy, ClassicCopyFate::kRemoved);
  EXPECT_GBK_LIST_EQ(ShownCells("欧元"), card.cells);
}

// A card's sections may spell its name in other letter case (a hand edit); the card view reads
// both values under the card list's spelling, so both are sealed under it.
TEST_F(StoreUpgrade, ACardWhoseSectionsSpellItsNameInOtherCaseShowsItsSerialAndCells) {
  const StoredCard card{"bank", 1, 1, {"", "A", "1", "Kq7"}, "SN-77"};
  Store(card);
  std::string bytes = FileBytes(store.StoreFilePath());
  const std::size_t at = bytes.find("[序列号]\r\nbank=");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + std::string("[序列号]\r\n").size(), 4, "BANK");
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));

  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);

  EXPECT_GBK_LIST_EQ(ShownCells("bank"), card.cells);
  EXPECT_GBK_EQ(view.SerialText(), "SN-77");
}

// A copy killed before its rename leaves a whole classic store under a temporary name; the next
// start removes it, as it removes the store's own.
TEST_F(StoreUpgrade, TheNextStartRemovesTheTemporaryFilesOfAKilledCopy) {
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  testing::EndedProcess ended;
  ASSERT_NE(ended.id(), 0u);
  ended.Release();
  const std::string tmp = ".~" + std::to_string(ended.id()) + ".tmp";
  const std::vector<std::filesystem::path> killed{CopyPath().string() + tmp,
                                                  (dir / "KWB.ini.bak").string() + tmp,
                                                  (dir / "mine.bak").string() + tmp};
  for (const std::filesystem::path& file : killed)
    ASSERT_TRUE(fileio::ReplaceAtomically(file, classic));

  AppState next;
  StartupRoutine(next, store, auto_login, platform);

  for (const std::filesystem::path& file : killed)
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
}

struct DeclinedCase {
  const char* label;
  std::vector<MsgAnswer> answers;
  std::vector<std::optional<std::string>> inputs;
  const char* last_message;  // nullptr: only the question was shown
  const char* status;
};

class UpgradeDeclined : public StoreUpgrade, public ::testing::WithParamInterface<DeclinedCase> {};

TEST_P(UpgradeDeclined, ChangesNothing) {
  const DeclinedCase& c = GetParam();
  StoreTwoCards();
  view.SetStatusText(" 欢迎使用本软件！");
  const std::string classic = FileBytes(store.StoreFilePath());
  platform.answers.assign(c.answers.begin(), c.answers.end());
  platform.inputs.assign(c.inputs.begin(), c.inputs.end());
  Upgrade();
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_EQ(platform.messages.size(), c.last_message ? 2u : 1u);
  if (c.last_message) {
    EXPECT_GBK_EQ(platform.LastMessage(), c.last_message);
  }
  EXPECT_GBK_EQ(view.StatusText(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeDeclined,
    ::testing::Values(
        DeclinedCase{"No", {MsgAnswer::kNo}, {}, nullptr, " 您选择了不升级！"},
        DeclinedCase{"PasswordBoxCancelled", {MsgAnswer::kYes}, {std::nullopt}, nullptr,
                     " 您选择了不升级！"},
        DeclinedCase{"WrongPassword", {MsgAnswer::kYes}, {"PW"}, "密码错误！",
                     " 欢迎使用本软件！"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A failed write at either step leaves the classic store byte for byte and says why.
struct FailureCase {
  const char* label;
  void (*block)(const std::filesystem::path& store_path);
  const char* why;
};

class UpgradeFails : public StoreUpgrade, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFails, LeavesTheClassicStoreAsItWasAndSaysWhy) {
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  GetParam().block(store.StoreFilePath());
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};
  Upgrade();
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(sealed::IsProtected(store));
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  const std::string told = platform.LastMessage();
  EXPECT_NE(told.find(GetParam().why), std::string::npos) << fake::GbkToUtf8(told);
  EXPECT_NE(told.find("数据文件没有改变"), std::string::npos) << fake::GbkToUtf8(told);
  EXPECT_GBK_EQ(view.StatusText(), " 升级失败，数据文件没有改变！");
  // The classic store still works: a card shows as before.
  ShowCard(ctx, "工行");
  EXPECT_GBK_EQ(view.SerialText(), "6222 0200");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeFails,
    ::testing::Values(
        FailureCase{"CopyCannotBeWritten",
                    [](const std::filesystem::path& p) {
                      std::filesystem::create_directories(ClassicCopyPath(p) / "taken");
                    },
                    "KWB.ini.classic.bak"},
        FailureCase{"StoreCannotBeReplaced", [](const std::filesystem::path& p) {
                      BlockReplacement(p);
                    },
                    "无法写入数据文件"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(StoreUpgrade, TheMenuItemIsGreyedForAProtectedStoreAndTheAboutBoxNamesTheFormat) {
  LoadMainSettings(ctx);
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_GBK_EQ(StoreFormatText(store), "数据文件格式：经典格式");
  ProtectStore("pw");
  LoadMainSettings(ctx);
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
}

// An upgrade killed before its replacement (the store still classic) or after it and before it
// removed the classic copy: the next login finishes the removal when the copy holds what the
// store holds, and otherwise leaves the copy and says what it gives away.
struct LeftCopyCase {
  const char* label;
  bool replaced;       // killed after the replacement: the store is protected
  bool changed_since;  // a card saved after the kill
};

class UpgradeLeftItsCopy : public StoreUpgrade,
                           public ::testing::WithParamInterface<LeftCopyCase> {};

TEST_P(UpgradeLeftItsCopy, TheNextLoginRemovesItOnlyWhenItHoldsWhatTheStoreHolds) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kPassword,
                                    EncipherText("pw", config::kFixedKey)));
  const std::string classic = FileBytes(store.StoreFilePath());
  if (GetParam().replaced) {
    ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
              UpgradeOutcome::kUpgraded);
  }
  ASSERT_TRUE(fileio::ReplaceAtomically(CopyPath(), classic));
  if (GetParam().changed_since) {
    StoredCard changed = cards[0];
    changed.cells[5] = "新码";
    Store(changed);
  }

  platform.messages.clear();
  AppState fresh;
  fresh.Vault.BeginClassic("pw");  // a classic store's, as the start read it from the file
  fake::FakeLoginView login_view;
  login_view.password = "pw";
  LoginContext login{fresh, store, auto_login, platform, login_view};
  ASSERT_TRUE(LoginCheck(login));

  if (GetParam().changed_since) {
    EXPECT_EQ(FileBytes(CopyPath()), classic);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
    EXPECT_NE(platform.LastMessage().find("KWB.ini.classic.bak"), std::string::npos);
    EXPECT_NE(platform.LastMessage().find(GetParam().replaced ? "读出您的密码" : "读出它保存时的密码"),
              std::string::npos)
        << fake::GbkToUtf8(platform.LastMessage());
  } else {
    EXPECT_FALSE(std::filesystem::exists(CopyPath()));
    EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeLeftItsCopy,
    ::testing::Values(LeftCopyCase{"AsTheUpgradeLeftIt", true, false},
                      LeftCopyCase{"WithACardSavedSince", true, true},
                      LeftCopyCase{"KilledBeforeTheReplacement", false, false},
                      LeftCopyCase{"KilledBeforeTheReplacementAndACardSavedSince", false, true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A classic store that holds cards under a password is offered the upgrade once, after login (at
// the main window's first activation): "否" is "以后再说", remembered in [配置], and the menu
// item stays for later.
TEST_F(StoreUpgrade, TheOfferAfterLoginIsAskedOnceAndLaterIsRemembered) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kBackupReminder, kFalse));
  platform.answers = {MsgAnswer::kNo};
  view.SetAlwaysOnTop(true);

  OnFirstActivation(ctx);

  ASSERT_EQ(platform.messages.size(), 1u);
  const fake::ShownMessage& offer = platform.messages[0];
  EXPECT_EQ(offer.buttons, MsgButtons::kYesNo);
  EXPECT_EQ(offer.icon, MsgIcon::kQuestion);
  EXPECT_FALSE(offer.main_on_top_while_shown);
  // What it gives, what it costs, and which answer is the one for later.
  for (const char* said : {"不需要密码就能读出", "PBKDF2 + AES-256-GCM", "旧版本", "忘记密码",
                           "以后再说", "升级为强加密…"})
    EXPECT_NE(offer.text.find(said), std::string::npos) << fake::GbkToUtf8(said);
  EXPECT_EQ(ConfigValue(key::kUpgradeOffer), "假");
  EXPECT_GBK_EQ(view.StatusText(), " 您选择了不升级！");
  EXPECT_FALSE(sealed::IsProtected(store));
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore)) << "the menu item stays";
  EXPECT_TRUE(view.IsAlwaysOnTop());

  // The next login does not ask again.
  const std::string declined = FileBytes(store.StoreFilePath());
  AppState next;
  next.Vault.BeginClassic("pw");
  fake::FakeMainView next_view;
  MainContext next_ctx{next, store, next_view, platform, auto_login, grid};
  OnFirstActivation(next_ctx);
  EXPECT_EQ(platform.messages.size(), 1u) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_EQ(FileBytes(store.StoreFilePath()), declined);
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

TEST_F(StoreUpgrade, TheOfferTakenAsksThePasswordAgainAndUpgrades) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};

  OfferUpgrade(ctx, [] { return sealed::kMinIterations; });

  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_TRUE(platform.input_requests[0].password);
  ASSERT_TRUE(sealed::IsProtected(store)) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_EQ(store.FindStoreValue(sec::kConfig, key::kUpgradeOffer), std::nullopt);
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
  EXPECT_FALSE(UpgradeOfferDue(ctx)) << "a protected store is not offered it again";
}

// Where the upgrade would give nothing, or was put off, nothing is asked and nothing written.
class NoUpgradeOffer;
struct NoOfferCase {
  const char* label;
  void (*prepare)(NoUpgradeOffer& test);
};

class NoUpgradeOffer : public StoreUpgrade, public ::testing::WithParamInterface<NoOfferCase> {
 public:
  using StoreUpgrade::ProtectStore;
  using StoreUpgrade::Store;
  using StoreUpgrade::StoreTwoCards;
  using StoreUpgrade::state;
  using StoreUpgrade::store;
};

TEST_P(NoUpgradeOffer, IsAskedAndNothingIsWritten) {
  GetParam().prepare(*this);
  const std::optional<std::string> before = fileio::ReadAll(store.StoreFilePath());

  OfferUpgrade(ctx, [] { return sealed::kMinIterations; });

  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_EQ(fileio::ReadAll(store.StoreFilePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoUpgradeOffer,
    ::testing::Values(
        NoOfferCase{"AProtectedStore",
                    [](NoUpgradeOffer& u) {
                      u.ProtectStore("pw");
                      u.StoreTwoCards();
                    }},
        NoOfferCase{"AStoreWithoutCards",
                    [](NoUpgradeOffer& u) {
                      ASSERT_TRUE(u.store.WriteStoreValue(
                          sec::kConfig, key::kPassword, EncipherText("pw", config::kFixedKey)));
                    }},
        NoOfferCase{"TheFirstStart",
                    [](NoUpgradeOffer& u) { u.state.FirstStartFlag = true; }},
        NoOfferCase{"CardsUnderTheEmptyPassword",
                    [](NoUpgradeOffer& u) {
                      u.state.Vault.BeginClassic("");
                      u.StoreTwoCards();
                    }},
        NoOfferCase{"PutOffBefore",
                    [](NoUpgradeOffer& u) {
                      u.StoreTwoCards();
                      ASSERT_TRUE(u.store.WriteStoreValue(sec::kConfig, key::kUpgradeOffer, "假"));
                    }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A backup made with 备份数据 before the store was protected is the classic file still: the
// password under the fixed key and every card in the classic cipher. Once the store is protected
// (the upgrade, or the first password of a store of the empty password) the program names it and,
// at the user's word, overwrites and deletes it; "否" leaves it as it was.
enum class ProtectedBy { kUpgrade, kFirstPassword };

struct LeftBackupCase {
  const char* label;
  ProtectedBy by;
  bool remove;
};

class ClassicBackupLeft : public StoreUpgrade,
                          public ::testing::WithParamInterface<LeftBackupCase> {};

TEST_P(ClassicBackupLeft, IsRemovedSoNoFileGivesAwayThePasswordOrACodeOrIsLeftAsItWas) {
  const LeftBackupCase& c = GetParam();
  const bool upgrade = c.by == ProtectedBy::kUpgrade;
  const std::string classic_password = upgrade ? "口令Tz9#" : "";
  const std::string password = upgrade ? classic_password : "初次Kz9";
  state.Vault.BeginClassic(classic_password);
  const std::vector<StoredCard> cards{
      {"工行", 1, 2, {"", "甲", "乙", "1", "Kq7#x2", "梅花39"}, "6222 0200 1234"},
      {"mail", 1, 1, {"", "帐号", "1", "Vw8%ab"}, "SN-5501", ";"},
  };
  for (const StoredCard& card : cards) Store(card);
  const std::filesystem::path backup = dir / "KWB.ini.bak";
  BackupDialogNames names;
  platform.files = {backup};
  BackupData(ctx, names);
  ASSERT_GBK_EQ(view.StatusText(), " 备份成功！");
  const std::string backup_bytes = FileBytes(backup);
  std::vector<std::string> secrets{"Kq7#x2", "梅花39", "Vw8%ab", "6222 0200 1234", "SN-5501"};
  if (upgrade) {
    secrets.push_back(password);
    secrets.push_back(EncipherText(password, config::kFixedKey));
  }
  for (const StoredCard& card : cards) secrets.push_back(store.ReadStoreValue(sec::kData, card.name));
  platform.messages.clear();

  const MsgAnswer answer = c.remove ? MsgAnswer::kYes : MsgAnswer::kNo;
  if (upgrade) {
    platform.answers = {MsgAnswer::kYes, MsgAnswer::kOk, answer};
    platform.inputs = {password};
    Upgrade();
  } else {
    platform.answers = {MsgAnswer::kOk, answer};
    fake::TypedPasswords typed("", password);
    ASSERT_EQ(ConfirmPasswordChange(ctx, typed, [] { return sealed::kMinIterations; }),
              PasswordChangeOutcome::kChanged);
  }
  ASSERT_TRUE(sealed::IsProtected(store));
  ASSERT_EQ(platform.messages.size(), upgrade ? 3u : 2u);
  const fake::ShownMessage& offer = platform.messages.back();
  EXPECT_GBK_EQ(offer.text,
                "数据文件现在是强加密格式，但以下备份仍是旧的经典格式：\r\n    KWB.ini.bak\r\n"
                "任何拿到这些文件的人，都能从中读出备份时的密码和所有密保卡；密码没有改过的话，"
                "这个密码也能打开现在的数据文件。\r\n\r\n"
                "是否现在把它们覆盖并删除？（选“否”：保留这些文件，请自行妥善保管。）");
  EXPECT_EQ(offer.buttons, MsgButtons::kYesNo);
  EXPECT_EQ(offer.default_button, MsgDefault::kSecond) << "Enter keeps the backups";

  if (!c.remove) {
    EXPECT_EQ(FileBytes(backup), backup_bytes) << "left as it was";
    EXPECT_GBK_EQ(view.StatusText(), " 您选择了保留旧格式的备份！");
    return;
  }
  EXPECT_GBK_EQ(view.StatusText(), " 旧格式的备份已覆盖并删除！");
  EXPECT_FALSE(std::filesystem::exists(backup));
  // The classic password opened the old file; after an upgrade it is the login password still.
  ExpectNoFileInTheFolderGivesAway(dir, secrets, {classic_password, password}, password, upgrade);
  for (const StoredCard& card : cards) EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicBackupLeft,
    ::testing::Values(LeftBackupCase{"UpgradeThenRemove", ProtectedBy::kUpgrade, true},
                      LeftBackupCase{"UpgradeThenLeave", ProtectedBy::kUpgrade, false},
                      LeftBackupCase{"FirstPasswordThenRemove", ProtectedBy::kFirstPassword, true},
                      LeftBackupCase{"FirstPasswordThenLeave", ProtectedBy::kFirstPassword, false}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Only a classic store under the backup's name is offered for removal, recognised by what it
// holds; any other file of that name is neither named nor touched.
struct BackupNameCase {
  const char* label;
  std::string bytes;  // "<protected>": a copy of the protected store; "<link>": a symbolic link
  bool offered;
};

class FileUnderTheBackupName : public StoreUpgrade,
                               public ::testing::WithParamInterface<BackupNameCase> {};

TEST_P(FileUnderTheBackupName, IsOfferedOnlyWhenItIsAClassicStore) {
  ProtectStore("pw");
  Store({"工行", 1, 1, {"", "A", "1", "k7"}});
  const std::filesystem::path backup = dir / "KWB.ini.bak";
  if (GetParam().bytes == "<protected>") {
    ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  } else if (GetParam().bytes == "<link>") {
    // A link to a classic store elsewhere: removing it would zero the target and delete the link.
    const std::filesystem::path target = dir / "elsewhere" / "KWB.ini";
    std::filesystem::create_directories(target.parent_path());
    ASSERT_TRUE(fileio::ReplaceAtomically(
        target, "[配置]\r\n密码=" + EncipherText("旧", config::kFixedKey) + "\r\n"));
    std::error_code error;
    std::filesystem::create_symlink(target, backup, error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  } else if (GetParam().bytes == "<hard link>") {
    // A second name of a classic store elsewhere (another folder's live store): zeroing through
    // this name would empty that store, whose own name stays.
    const std::filesystem::path target = dir / "elsewhere" / "KWB.ini";
    std::filesystem::create_directories(target.parent_path());
    ASSERT_TRUE(fileio::ReplaceAtomically(
        target, "[配置]\r\n密码=" + EncipherText("旧", config::kFixedKey) + "\r\n"));
    std::error_code error;
    std::filesystem::create_hard_link(target, backup, error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  } else {
    ASSERT_TRUE(fileio::ReplaceAtomically(backup, GetParam().bytes));
  }
  const std::string before = FileBytes(backup);
  platform.answers = {MsgAnswer::kNo};

  OfferToRemoveClassicBackups(ctx);

  EXPECT_EQ(platform.messages.size(), GetParam().offered ? 1u : 0u);
  EXPECT_EQ(FileBytes(backup), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileUnderTheBackupName,
    ::testing::Values(
        BackupNameCase{"ANote", "备忘：这不是数据文件\r\n", false},
        BackupNameCase{"AnEmptyFile", "", false},
        BackupNameCase{"SettingsAlone", "[配置]\r\n是否总在最前=假\r\n", false},
        BackupNameCase{"AProtectedCopy", "<protected>", false},
        BackupNameCase{"ALinkToAClassicStore", "<link>", false},
        BackupNameCase{"AHardLinkToAClassicStore", "<hard link>", false},
        BackupNameCase{"UTF16Text", std::string("\xFF\xFE[\0x\0]\0", 8), false},
        BackupNameCase{"APasswordAlone", "[配置]\r\n密码=" + EncipherText("旧", config::kFixedKey) + "\r\n",
                       true},
        BackupNameCase{"SerialsAlone", "[序列号]\r\n卡=6222 0200\r\n", true},
        BackupNameCase{"CardsOfAnotherPassword",
                       "[数据]\r\n卡=" + EncipherText("1,2,", "旧") + "\r\n", true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Every classic store the user saved as a backup in the store's folder is named, not only
// KWB.ini.bak: any "*.bak" there, and the name this run's 备份数据 saved under when it lies there.
// Enter keeps them all; "是" removes exactly the named ones, and says which.
TEST_F(StoreUpgrade, EveryClassicBackupInTheFolderIsNamedAndEnterKeepsThem) {
  const std::string classic = "[配置]\r\n密码=" + EncipherText("旧", config::kFixedKey) + "\r\n";
  std::filesystem::create_directories(dir / "sub");
  const std::vector<std::pair<std::string, bool>> files{
      {"KWB.ini.bak", true},      {"old cards.BAK", true},   {"saved.sav", true},
      {"other.sav", false},       {"note.bak", false},       {"KWB.ini.classic.bak", false},
      {"sub/deep.bak", false}};
  for (const auto& [name, offered] : files)
    ASSERT_TRUE(fileio::ReplaceAtomically(dir / name, name == "note.bak" ? "备忘\r\n" : classic));
  ProtectStore("pw");
  Store({"工行", 1, 1, {"", "A", "1", "k7"}});
  BackupDialogNames& run_names = RunBackupDialogNames();
  const BackupDialogNames saved_names = run_names;
  run_names.backup = dir / "saved.sav";

  OfferToRemoveClassicBackups(ctx);  // no answer: the default button, as Enter

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].text.find("    KWB.ini.bak\r\n    old cards.BAK\r\n    saved.sav\r\n"
                                          "任何"),
            std::string::npos)
      << fake::GbkToUtf8(platform.messages[0].text);
  EXPECT_GBK_EQ(view.StatusText(), " 您选择了保留旧格式的备份！");
  for (const auto& [name, offered] : files) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

  platform.answers = {MsgAnswer::kYes};
  const std::vector<std::filesystem::path> removed = OfferToRemoveClassicBackups(ctx);
  run_names = saved_names;

  EXPECT_EQ(removed, (std::vector<std::filesystem::path>{dir / "KWB.ini.bak", dir / "old cards.BAK",
                                                         dir / "saved.sav"}));
  EXPECT_GBK_EQ(view.StatusText(), " 旧格式的备份已覆盖并删除！");
  for (const auto& [name, offered] : files)
    EXPECT_EQ(std::filesystem::exists(dir / name), !offered) << name;
}

// Each step of a removal that fails is told as it was done: removed without the overwrite, the
// overwrite without the removal, or neither (a link refused).
TEST_F(StoreUpgrade, APartlyRemovedBackupIsToldExactlyWhatWasDone) {
  StoreTwoCards();
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), dir / "KWB.ini.bak"));
  struct Step {
    bool overwritten, removed;
    fileio::FaultKind kind;
    const char* told;
  };
  for (const Step& step :
       {Step{false, true, fileio::FaultKind::kDenied,
             "KWB.ini.bak：已删除，但没能先覆盖它的内容，磁盘上可能还留有旧数据"},
        Step{true, false, fileio::FaultKind::kInUse,
             "KWB.ini.bak：内容已用零覆盖，不再含有数据，但无法删除这个文件"},
        Step{false, false, fileio::FaultKind::kNotLoneFile, "KWB.ini.bak：无法删除"}}) {
    platform.messages.clear();
    platform.answers = {MsgAnswer::kYes};
    OfferToRemoveClassicBackups(ctx, [&step](const std::filesystem::path&) {
      fileio::Removal removal;
      removal.overwritten = step.overwritten;
      removal.removed = step.removed;
      removal.fault = fileio::Fault{step.kind, 0};
      return removal;
    });
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_GBK_EQ(platform.messages[1].text,
                  std::string("以下旧格式的备份没有安全删除：\r\n") + step.told + "\r\n" +
                      fileio::FaultReason(fileio::Fault{step.kind, 0}) + "\r\n请尽快手动删除它们。");
  }
}

// A backup that cannot be removed (another program holds it) is named with the reason and stays.
TEST_F(StoreUpgrade, AClassicBackupThatCannotBeRemovedIsNamedWithTheReason) {
  StoreTwoCards();
  const std::filesystem::path backup = dir / "KWB.ini.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  const std::string before = FileBytes(backup);
  platform.answers = {MsgAnswer::kYes};

  OfferToRemoveClassicBackups(ctx, [](const std::filesystem::path&) {
    fileio::Removal removal;
    removal.fault = fileio::Fault{fileio::FaultKind::kInUse, 32};
    return removal;
  });

  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(platform.messages[1].text,
                "以下旧格式的备份没有安全删除：\r\nKWB.ini.bak：无法删除\r\n"
                "文件正被其他程序占用（例如备份、同步、杀毒或编辑软件），请关闭该程序后重试。\r\n"
                "请尽快手动删除它们。");
  EXPECT_EQ(platform.messages[1].icon, MsgIcon::kWarning);
  EXPECT_GBK_EQ(view.StatusText(), " 旧格式的备份没有全部删除！");
  EXPECT_EQ(FileBytes(backup), before);
}

}  // namespace
}  // namespace tessaly::testing
