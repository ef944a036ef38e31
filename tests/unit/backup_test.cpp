#include "core/ui/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app/store_upgrade.h"
#include "core/output/hotkey_service.h"
#include "core/session/main_form.h"
#include "core/store/file_io.h"
#include "core/store/sealed.h"
#include "core/ui/about.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::BlockReplacement;
using testing::FileBytes;
using testing::GridCells;
using testing::MainContextTest;
using testing::StoredCard;
namespace fs = std::filesystem;

// What the restart did, in order, across the hotkeys and the platform.
struct Events {
  std::vector<std::string> list;
};

class RecordingRegistrar : public HotkeyRegistrar {
 public:
  explicit RecordingRegistrar(Events& events) : events_(events) {}
  bool Register(std::uintptr_t, int, std::uint32_t, int) override { return true; }
  bool Unregister(std::uintptr_t, int id) override {
    events_.list.push_back("unregister " + std::to_string(id));
    return true;
  }
  void Hook(std::uintptr_t, std::function<void(int)>) override {}
  void Unhook(std::uintptr_t) override { events_.list.push_back("unhook"); }

 private:
  Events& events_;
};

class RecordingPlatform : public fake::FakePlatform {
 public:
  explicit RecordingPlatform(Events& events) : events_(events) {}
  bool StartOwnExecutable() override {
    events_.list.push_back("start");
    return fake::FakePlatform::StartOwnExecutable();
  }
  void EndProgram(int code) override {
    events_.list.push_back("end " + std::to_string(code));
    fake::FakePlatform::EndProgram(code);
  }

 private:
  Events& events_;
};

class Backup : public MainContextTest {
 protected:
  Backup() {
    ctx.hotkeys = &hotkeys;
    recorder.view = &view;
    rctx.hotkeys = &hotkeys;
    EXPECT_TRUE(store.WriteStoreValue(sec::kConfig, "是否总在最前", "假"));
    EXPECT_TRUE(store.WriteStoreValue(sec::kData, "卡", "01,02,"));
  }
  fs::path StorePath() const { return store.StoreFilePath(); }

  Events events;
  RecordingRegistrar registrar{events};
  HotkeyService hotkeys{registrar};
  RecordingPlatform recorder{events};
  MainContext rctx{state, store, view, recorder, auto_login, grid};
  BackupDialogNames names;
};

TEST_F(Backup, CancellingTheDialogShowsNothing) {
  fs::copy_file(StorePath(), dir / "KWB.ini.bak");
  BackupData(ctx, names);
  ASSERT_EQ(platform.file_requests.size(), 1u);
  const FileDialogRequest& request = platform.file_requests[0];
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.initial_dir, dir);
  EXPECT_EQ(request.file_name, "KWB.ini.bak");
  EXPECT_EQ(request.filter_ext, "bak");
  EXPECT_TRUE(view.status_history.empty());
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(Backup, ACopyEqualToTheStoreIsReportedAndItsNameOfferedNextTime) {
  const fs::path target = dir / "sub" / "mine.bak";
  fs::create_directories(target.parent_path());
  platform.files.push_back(target);

  BackupData(ctx, names);

  EXPECT_EQ(FileBytes(target), FileBytes(StorePath()));
  EXPECT_GBK_EQ(view.StatusText(), " 备份成功！");
  BackupData(ctx, names);
  ASSERT_EQ(platform.file_requests.size(), 2u);
  EXPECT_EQ(platform.file_requests[1].file_name, "mine.bak");
  EXPECT_EQ(platform.file_requests[1].initial_dir, dir) << "the program's folder every time";
}

// An older file of the store's size at the destination proves nothing about this backup.
struct FailedBackupCase {
  const char* what;
  const char* target;  // within the test folder
  void (*prepare)(const fs::path& store, const fs::path& target);
  // What the reason told must say; null where the system's words differ by platform.
  const char* reason_word = nullptr;
};

class BackupFails : public Backup, public ::testing::WithParamInterface<FailedBackupCase> {};

TEST_P(BackupFails, IsReportedAsAFailure) {
  const fs::path target = dir / GetParam().target;
  GetParam().prepare(StorePath(), target);
  const std::string store_before = FileBytes(StorePath());
  platform.files.push_back(target);

  BackupData(ctx, names);

  EXPECT_GBK_EQ(view.StatusText(), " 备份失败！");
  EXPECT_EQ(FileBytes(StorePath()), store_before);
  ASSERT_EQ(platform.messages.size(), 1u) << "the reason the system gave";
  if (GetParam().reason_word) {
    EXPECT_NE(platform.messages[0].text.find(GetParam().reason_word), std::string::npos)
        << fake::GbkToUtf8(platform.messages[0].text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupFails,
    ::testing::Values(
        FailedBackupCase{"an unwritable older file of the same size", "old.bak",
                         [](const fs::path& store_path, const fs::path& target) {
                           fileio::ReplaceAtomically(
                               target, std::string(fs::file_size(store_path), 'x'));
                           BlockReplacement(target);
                         }},
        FailedBackupCase{"no store file", "KWB.ini.bak",
                         [](const fs::path& store_path, const fs::path&) { fs::remove(store_path); },
                         "找不到"},
        FailedBackupCase{"a folder that does not exist", "missing/KWB.ini.bak",
                         [](const fs::path&, const fs::path&) {}, "找不到"}));

TEST_F(Backup, OntoTheStoreItselfFails) {
  const std::string before = FileBytes(StorePath());
  platform.files.push_back(StorePath());
  BackupData(ctx, names);
  EXPECT_GBK_EQ(view.StatusText(), " 备份失败！");
  EXPECT_EQ(FileBytes(StorePath()), before);
}

class Restore : public Backup {
 protected:
  // A backup of the store as it is now, then a change to the store.
  fs::path MakeBackupThenChange() {
    const fs::path backup = dir / "KWB.ini.bak";
    EXPECT_TRUE(fileio::CopyVerified(StorePath(), backup));
    EXPECT_TRUE(store.WriteStoreValue(sec::kData, "卡", "03,04,05,"));
    return backup;
  }
};

TEST_F(Restore, CancellingTheDialogShowsNothing) {
  RestoreData(ctx, names);
  ASSERT_EQ(platform.file_requests.size(), 1u);
  const FileDialogRequest& request = platform.file_requests[0];
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.initial_dir, dir);
  EXPECT_EQ(request.file_name, "KWB.ini.bak");
  EXPECT_EQ(request.filter_ext, "bak");
  EXPECT_TRUE(view.status_history.empty());
}

struct RestoreCase {
  const char* what;
  bool backup_exists;
  std::vector<MsgAnswer> answers;
  std::vector<std::string> questions;
  const char* status;  // nullptr: none
  bool restored;
  std::vector<std::string> events;
};

class RestoreOutcome : public Restore, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreOutcome, FollowsTheAnswers) {
  const RestoreCase& tc = GetParam();
  EXPECT_GT(hotkeys.AddHotkey(view.Handle(), 0, 0x70, [] {}), 0);
  EXPECT_GT(hotkeys.AddHotkey(view.Handle(), 0, 0x71, [] {}), 0);
  const fs::path backup = MakeBackupThenChange();
  const std::string backup_bytes = FileBytes(backup);
  const std::string changed = FileBytes(StorePath());
  if (!tc.backup_exists) fs::remove(backup);
  recorder.files.push_back(backup);
  for (MsgAnswer a : tc.answers) recorder.answers.push_back(a);
  view.SetAlwaysOnTop(true);

  RestoreData(rctx, names);

  std::vector<std::string> questions;
  for (const fake::ShownMessage& m : recorder.messages) {
    questions.push_back(m.text);
    EXPECT_EQ(m.buttons, MsgButtons::kYesNo);
    EXPECT_EQ(m.icon, MsgIcon::kWarning);
    EXPECT_FALSE(m.main_on_top_while_shown);
  }
  EXPECT_GBK_LIST_EQ(questions, tc.questions);
  if (tc.status) {
    EXPECT_GBK_EQ(view.StatusText(), tc.status);
  } else {
    EXPECT_TRUE(view.status_history.empty());
  }
  EXPECT_EQ(FileBytes(StorePath()), tc.restored ? backup_bytes : changed);
  EXPECT_EQ(events.list, tc.events);
  EXPECT_TRUE(view.IsAlwaysOnTop());
}

const char kSure[] = "确定要恢复数据？将覆盖当前数据！";
const char kRestart[] = "成功恢复数据，是否重新启动？";

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOutcome,
    ::testing::Values(
        RestoreCase{"missing file", false, {}, {}, " 备份文件不存在！", false, {}},
        RestoreCase{"declined", true, {MsgAnswer::kNo}, {kSure}, " 您选择了不恢复！", false, {}},
        RestoreCase{"restored, no restart",
                    true,
                    {MsgAnswer::kYes, MsgAnswer::kNo},
                    {kSure, kRestart},
                    " 成功恢复数据，需重启软件！",
                    true,
                    {}},
        RestoreCase{"restored and restarted",
                    true,
                    {MsgAnswer::kYes, MsgAnswer::kYes},
                    {kSure, kRestart},
                    " 成功恢复数据！",
                    true,
                    {"unregister 1", "unregister 2", "unhook", "start", "end 0"}}));

TEST_F(Restore, AStoreThatCannotBeReplacedIsReportedAndKept) {
  const fs::path backup = MakeBackupThenChange();
  const std::string changed = FileBytes(StorePath());
  BlockReplacement(StorePath());
  platform.files.push_back(backup);
  platform.answers.push_back(MsgAnswer::kYes);

  RestoreData(ctx, names);

  EXPECT_GBK_EQ(view.StatusText(), " 恢复数据失败！");
  EXPECT_EQ(FileBytes(StorePath()), changed);
  ASSERT_EQ(platform.messages.size(), 2u) << "the question, the reason, and no restart offered";
  EXPECT_EQ(platform.messages[1].buttons, MsgButtons::kOk);
  EXPECT_EQ(platform.restarts, 0);
}

TEST_F(Restore, TheRestoredStoreIsWhatTheNextReadSees) {
  const fs::path backup = MakeBackupThenChange();
  ASSERT_EQ(store.ReadStoreValue(sec::kData, "卡"), "03,04,05,");
  platform.files.push_back(backup);
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kNo};
  RestoreData(ctx, names);
  EXPECT_GBK_EQ(view.StatusText(), " 成功恢复数据，需重启软件！");
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "卡"), "01,02,");
}

TEST_F(Restore, TheDialogOffersTheNameOfItsLastUseOnly) {
  platform.files.push_back(dir / "gone.bak");
  RestoreData(ctx, names);
  RestoreData(ctx, names);
  BackupData(ctx, names);
  ASSERT_EQ(platform.file_requests.size(), 3u);
  EXPECT_EQ(platform.file_requests[1].file_name, "gone.bak");
  EXPECT_EQ(platform.file_requests[2].file_name, "KWB.ini.bak") << "the backup dialog's own";
}

TEST_F(Backup, TheReminderSwitchFlipsAndStoresIt) {
  SetMenuFlag(ctx, kCmdBackupReminder, true);
  ToggleBackupReminder(ctx);
  EXPECT_FALSE(view.IsChecked(kCmdBackupReminder));
  EXPECT_GBK_EQ(ConfigValue("备份提示"), "假");
  ToggleBackupReminder(ctx);
  EXPECT_TRUE(view.IsChecked(kCmdBackupReminder));
  EXPECT_GBK_EQ(ConfigValue("备份提示"), "真");
}

// A classic backup (made before the upgrade) restored over the protected store: the user is told
// first what it means, and may stop there. Restored, the session becomes the classic one of the
// same password and the screen shows what the file holds at once, whatever the answer to the
// restart: the card list, the card shown (the one shown before when the file lists it, else the
// first), the about box's format line and the menu item "升级为强加密…".
struct ClassicOverProtectedCase {
  const char* label;
  std::vector<MsgAnswer> answers;  // restore, what it means, restart
  const char* shown_before;
  bool restored;
  const char* shown_after;
  const char* status;
};

class ClassicBackupOverProtected : public MainContextTest,
                                   public ::testing::WithParamInterface<ClassicOverProtectedCase> {
 protected:
  const StoredCard bank{"工行", 1, 2, {"", "A", "B", "1", "x1", "y2"}, "6222"};
  const StoredCard mail{"mail", 1, 1, {"", "K", "1", "m9"}, "SN-1", ";"};
  const StoredCard added{"新卡", 1, 1, {"", "Z", "1", "n5"}, "SN-2"};
};

TEST_P(ClassicBackupOverProtected, IsExplainedAndTheScreenShowsTheRestoredFile) {
  const ClassicOverProtectedCase& c = GetParam();
  Store(bank);
  Store(mail);
  const fs::path backup = dir / "KWB.ini.bak";
  ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  Store(added);
  ShowCardList(ctx, store.ListCardNames(), 0);
  SelectOrAppendCard(ctx, c.shown_before);
  ShowCard(ctx, c.shown_before);
  SetMenuFlag(ctx, kCmdAlwaysOnTop, true);
  view.SetEnabled(kCmdUpgradeStore, false);
  SetStatus(ctx, " 数据文件已升级为强加密格式！");
  const std::string protected_bytes = FileBytes(store.StoreFilePath());
  platform.files = {backup};
  for (MsgAnswer a : c.answers) platform.answers.push_back(a);

  RestoreData(ctx);

  ASSERT_GE(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(platform.messages[1].text,
                "您选择的备份是旧的经典格式。恢复后，数据文件会变回经典格式：其中的密码只用固定的"
                "密钥加密，任何拿到数据文件的人都能读出您的密码和所有密保卡。恢复后可以用“设置 → "
                "升级为强加密…”重新升级。\r\n\r\n仍要恢复这个备份吗？");
  EXPECT_EQ(platform.messages[1].buttons, MsgButtons::kYesNo);
  EXPECT_GBK_EQ(view.StatusText(), c.status);
  if (!c.restored) {
    EXPECT_EQ(FileBytes(store.StoreFilePath()), protected_bytes);
    EXPECT_TRUE(state.Vault.IsProtectedSession());
    EXPECT_GBK_EQ(view.CardListText(), c.shown_before);
    EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
    return;
  }
  EXPECT_EQ(FileBytes(store.StoreFilePath()), FileBytes(backup));
  EXPECT_EQ(platform.restarts, c.answers.back() == MsgAnswer::kYes ? 1 : 0);
  // The session is the classic one of the same password: it opens the file as it now is.
  EXPECT_FALSE(state.Vault.IsProtectedSession());
  EXPECT_TRUE(state.Vault.OpensStore(store));
  EXPECT_EQ(view.Cards(), (std::vector<std::string>{"工行", "mail"}));
  EXPECT_GBK_EQ(view.CardListText(), c.shown_after);
  const StoredCard& shown = std::string(c.shown_after) == "mail" ? mail : bank;
  EXPECT_GBK_LIST_EQ(GridCells(grid), shown.cells);
  EXPECT_GBK_EQ(view.SerialText(), shown.serial);
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_GBK_EQ(StoreFormatText(store), "数据文件格式：经典格式");
  // Every card of the file shows; none reads as damaged.
  for (const fake::ShownMessage& m : platform.messages) EXPECT_EQ(m.text.find("数据错误"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicBackupOverProtected,
    ::testing::Values(
        ClassicOverProtectedCase{"DeclinedOnceExplained",
                                 {MsgAnswer::kYes, MsgAnswer::kNo},
                                 "mail", false, "", " 您选择了不恢复！"},
        ClassicOverProtectedCase{"RestoredTheRestartPutOff",
                                 {MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kNo},
                                 "新卡", true, "工行", " 成功恢复数据，需重启软件！"},
        ClassicOverProtectedCase{"RestoredAndRestarted",
                                 {MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kYes},
                                 "mail", true, "mail", " 成功恢复数据！"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// A file that is no store at all (an editor's UTF-8 note, an exported card) picked in the
// restore dialog: copied over the store it would leave the program a file it cannot read, or a
// store without a card, under the success status. The store stays as it was.
struct NotAStoreCase {
  const char* label;
  std::string bytes;
  bool unreadable = false;  // no permission to read it
};

class RestoreOfAFileThatIsNoStore : public MainContextTest,
                                    public ::testing::WithParamInterface<NotAStoreCase> {};

TEST_P(RestoreOfAFileThatIsNoStore, LeavesTheStoreAsItWas) {
  Store({"工行", 1, 1, {"", "A", "1", "k7"}, "6222"});
  const fs::path chosen = dir / "picked.bak";
  ASSERT_TRUE(fileio::ReplaceAtomically(chosen, GetParam().bytes));
  if (GetParam().unreadable) {
    fs::permissions(chosen, fs::perms::none);
    if (fileio::ReadAll(chosen)) GTEST_SKIP() << "this user reads a file of no permissions";
  }
  const std::string before = FileBytes(store.StoreFilePath());
  platform.files = {chosen};
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kNo};

  RestoreData(ctx);

  if (GetParam().unreadable) fs::permissions(chosen, fs::perms::owner_all);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before) << fake::GbkToUtf8(view.StatusText());
  for (const fake::ShownMessage& m : platform.messages)
    EXPECT_EQ(m.text.find("另一个密码"), std::string::npos) << fake::GbkToUtf8(m.text);
  EXPECT_GBK_EQ(view.StatusText(), " 所选文件不是本软件的数据文件，没有恢复！");
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(platform.messages[1].text,
                "所选文件不是本软件的数据文件（或无法读取），没有恢复，数据文件没有改变。");
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_TRUE(state.Vault.OpensStore(store));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOfAFileThatIsNoStore,
    ::testing::Values(
        NotAStoreCase{"AUtf8Note", "\xE5\xA4\x87\xE5\xBF\x98\r\n"},
        NotAStoreCase{"AnExportedCard", "序列号：6222    名称：工行\r\n   A   \r\n1   k7   \r\n"},
        NotAStoreCase{"AGbkNote", "备忘：这不是数据文件\r\n"},
        NotAStoreCase{"AnEmptyFile", ""},
        NotAStoreCase{"UTF16Text", std::string("\xFF\xFE[\0x\0]\0", 8)},
        NotAStoreCase{"AnUnreadableStore", "[配置]\r\n是否总在最前=假\r\n", true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

class RestoreOfAStore : public MainContextTest {};

// What a first start writes before any card is a store too: its settings alone. Restored, the
// store holds them and the screen lists no card.
TEST_F(RestoreOfAStore, OfAFirstStartWithNoCardIsRestored) {
  Store({"工行", 1, 1, {"", "A", "1", "k7"}, "6222"});
  const fs::path first_start = dir / "first" / "KWB.ini";
  fs::create_directories(first_start.parent_path());
  {
    CardStore fresh(first_start);
    ASSERT_EQ(fresh.Condition(), StoreCondition::kMissing);
    ASSERT_TRUE(fresh.WriteStoreValue(sec::kConfig, "自动登陆", "假"));
  }
  const fs::path chosen = dir / "first.bak";
  ASSERT_TRUE(fileio::CopyVerified(first_start, chosen));
  platform.files = {chosen};
  // Restore, what it means (it holds no password of this login), restart.
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kYes, MsgAnswer::kNo};

  RestoreData(ctx);

  EXPECT_EQ(FileBytes(store.StoreFilePath()), FileBytes(chosen));
  EXPECT_GBK_EQ(view.StatusText(), " 成功恢复数据，需重启软件！");
  EXPECT_TRUE(view.Cards().empty());
}

// A protected backup of this password under another salt costs a derivation to look at: the
// status says to wait before it, and the session then takes the key derived for it.
TEST_F(RestoreOfAStore, ProtectedUnderAnotherSaltIsLookedAtUnderAWaitStatusAndFollowed) {
  ProtectStore("pw");
  Store({"工行", 1, 1, {"", "A", "1", "k7"}, "6222"});
  const fs::path backup = dir / "other-salt.bak";
  {
    CardStore other(dir / "other" / "KWB.ini");
    fs::create_directories(dir / "other");
    ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), other.StoreFilePath()));
    CardVault vault;
    ASSERT_EQ(vault.BeginProtected(other, "pw"), OpenResult::kOk);
    ASSERT_EQ(vault.ChangePassword(other, "pw", [] { return sealed::kMinIterations; }).outcome,
              ChangeResult::kWritten);
    ASSERT_TRUE(fileio::CopyVerified(other.StoreFilePath(), backup));
  }
  const std::string old_salt = store.ReadStoreValue(sec::kConfig, "密钥盐");
  ASSERT_NE(CardStore(backup).ReadStoreValue(sec::kConfig, "密钥盐"), old_salt);
  BackupFit fit = state.Vault.FitOfBackup(CardStore(backup));
  ASSERT_TRUE(fit.same_password);
  ASSERT_FALSE(fit.key.empty()) << "the key derived for the backup is kept";
  platform.files = {backup};
  platform.answers = {MsgAnswer::kYes, MsgAnswer::kNo};

  RestoreData(ctx);

  bool waited = false;
  for (const std::string& status : view.status_history)
    waited = waited || status == std::string(" 正在检查备份，请稍候……");
  EXPECT_TRUE(waited);
  EXPECT_GBK_EQ(view.StatusText(), " 成功恢复数据，需重启软件！");
  EXPECT_TRUE(state.Vault.OpensStore(store));
  EXPECT_EQ(state.Vault.key().bytes(), fit.key.bytes());
  EXPECT_GBK_LIST_EQ(GridCells(grid), (std::vector<std::string>{"", "A", "1", "k7"}));
}

}  // namespace
}  // namespace tessaly
