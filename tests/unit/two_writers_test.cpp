// Two programs writing one store: the first runs a change built from every card (the password
// change, the upgrade) while the second saves a card or restores a backup at one moment of it.
// The moments are every look of the first program's store at the file's stamp, which comes
// before each of its reads and after its write, so the second program's step lands between any
// read of the first and its write.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/app/password_change.h"
#include "core/app/store_upgrade.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/sealed.h"
#include "core/ui/backup.h"
#include "core/ui/card_order.h"
#include "core/ui/card_save.h"
#include "core/ui/editor.h"
#include "core/ui/editor_form.h"
#include "core/ui/rename.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"
#include "fake/fake_editor_view.h"
#include "fake/typed_passwords.h"

namespace tessaly::testing {
namespace {

// A second writer that gives up at once while the first holds the write lock.
StoreFiles NoLockWait() {
  StoreFiles files;
  files.lock_wait = std::chrono::milliseconds(0);
  return files;
}

namespace fs = std::filesystem;

// The second program's step runs at the first program's `moment`-th look at the stamp.
struct Moments {
  int moment = 0;
  int looks = 0;
  std::function<void()> second;

  StoreFiles Clock() {
    StoreFiles clock;
    clock.stamp = [this](const fs::path& path) {
      if (++looks == moment) second();
      return fileio::GetStamp(path);
    };
    clock.lock_wait = std::chrono::milliseconds(0);
    return clock;
  }
};

enum class Change { kClassicPassword, kProtectedPassword, kUpgrade, kCardOrder, kRename };

struct TwoWritersCase {
  const char* label;
  Change change;
};

class TwoPrograms : public MainContextTest {
 protected:
  static constexpr const char kNewName[] = "农行";
  const StoredCard bank{"工行", 2, 3, LettersAcross(2, 3), "6222 0200"};
  const StoredCard mail{"mail", 1, 2, LabelledCells({"帐号", "密码"}, {"1"}), "x", ";"};
  sealed::Header header;
  sealed::StoreKey header_key;

  std::vector<std::string> Changed(std::vector<std::string> cells) const {
    cells[5] = "新码";
    return cells;
  }

  // The store of the first moment: two cards under "pw", protected or not. A protected store
  // gets the same header at every moment, derived once: the derivation is the slow part of a
  // moment and none of what the moments try.
  void SetUpStore(bool protect) {
    fs::remove(store.StoreFilePath());
    state.Vault.BeginClassic("pw");
    ASSERT_TRUE(
        store.WriteStoreValue(sec::kConfig, key::kPassword, EncipherText("pw", config::kFixedKey)));
    if (protect) {
      if (header_key.empty()) {
        ASSERT_TRUE(sealed::NewHeader("pw", sealed::kMinIterations, header, header_key));
      }
      state.Vault.Begin("pw", sealed::StoreKey(std::string(header_key.bytes()), header));
      StoreBatch batch;
      sealed::WriteHeader(batch, header, state.Vault.key());
      ASSERT_TRUE(store.Apply(batch));
    }
    Store(bank);
    Store(mail);
  }

  // What the store shows for card under the session the first program ended with.
  std::optional<std::string> CellText(const AppState& session, const std::string& card) const {
    const CardStore now(store.StoreFilePath());
    return sealed::ReadCardSecret(now, session.Vault.key(), session.Vault.password(), sec::kData, card);
  }

  // Runs the first program's change once per moment it looks at the file, on the store set up
  // afresh and then prepared, with the second program's step at that moment. The first program
  // always succeeds; check is called with its session after each run whose step was taken.
  void AtEveryMoment(Change change, bool protect, const std::function<void()>& prepare,
                     const std::function<void()>& second,
                     const std::function<void(const AppState&)>& check) {
    for (int moment = 1;; ++moment) {
      ASSERT_LT(moment, 400) << "the change never ends its reads";
      SCOPED_TRACE("moment " + std::to_string(moment));
      SetUpStore(protect);
      prepare();
      if (HasFatalFailure()) return;
      Moments moments{moment, 0, second};
      CardStore first_store(store.StoreFilePath(), moments.Clock());
      AppState first;
      first.Vault.Begin(state.Vault.password(),
                        sealed::StoreKey(std::string(state.Vault.key().bytes()),
                                         state.Vault.key().header()));
      fake::FakeMainView first_view;
      fake::FakePlatform first_platform;
      first_platform.view = &first_view;
      CardGrid first_grid;
      MainContext first_ctx{first, first_store, first_view, first_platform, auto_login, first_grid};
      switch (change) {
        case Change::kClassicPassword:
        case Change::kProtectedPassword: {
          fake::TypedPasswords typed("pw", "新口令");
          // The smallest count: the derivation is not what this test is about, and it runs once
          // per moment.
          ASSERT_EQ(ConfirmPasswordChange(first_ctx, typed, [] { return sealed::kMinIterations; }),
                    PasswordChangeOutcome::kChanged)
              << fake::GbkToUtf8(first_platform.LastMessage());
          break;
        }
        case Change::kUpgrade:
          first_platform.answers = {MsgAnswer::kYes};
          first_platform.inputs = {"pw"};
          UpgradeStoreCommand(first_ctx, [] { return sealed::kMinIterations; });
          ASSERT_TRUE(sealed::IsProtected(store)) << fake::GbkToUtf8(first_platform.LastMessage());
          break;
        case Change::kCardOrder:
          ASSERT_TRUE(RewriteCardOrder(first_ctx, {mail.name, bank.name}))
              << fake::GbkToUtf8(first_platform.LastMessage());
          break;
        case Change::kRename:
          ShowCardList(first_ctx, {bank.name}, 0);
          first_platform.inputs = {kNewName};
          RenameCard(first_ctx);
          ASSERT_TRUE(first_store.FindStoreValue(sec::kData, kNewName))
              << fake::GbkToUtf8(first_platform.LastMessage());
          break;
      }
      if (moments.looks < moment) return;  // no look left for the step: every moment was tried
      check(first);
    }
  }
};

class TwoWriters : public TwoPrograms, public ::testing::WithParamInterface<TwoWritersCase> {};

// The second program saves 工行 under the session it logged in with (the old password or key),
// as long as the store still fits that session; a store its session no longer fits is refused
// by its own guard.
TEST_P(TwoWriters, ACardSavedMeanwhileByAnotherProgramIsNeverUndone) {
  const TwoWritersCase& c = GetParam();
  const bool protect = c.change == Change::kProtectedPassword || c.change == Change::kCardOrder;
  std::string saved_value;  // the second program's sealed or enciphered value of its save
  std::string session_marker;
  bool saved = false;
  int saves = 0;
  const auto second = [&] {
    const CardStore now(store.StoreFilePath());
    const std::string marker = protect ? now.ReadStoreValue(sec::kConfig, key::kSealSalt)
                                       : now.ReadStoreValue(sec::kConfig, key::kPassword);
    if (marker != session_marker || (!protect && sealed::IsProtected(now))) return;
    CardStore other(store.StoreFilePath(), NoLockWait());
    const sealed::StoreKey other_key(std::string(state.Vault.key().bytes()));
    saved = other.Apply(StoreBatch().SealWith(other_key).SealWith(other_key).Write(sec::kData, bank.name, saved_value));
    saves += saved;
  };
  const std::string changed_text = JoinCells(Changed(bank.cells), bank.separator);
  AtEveryMoment(
      c.change, protect,
      [&] {
        saved_value =
            *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kData, bank.name,
                                  sealed::ReadCardLayout(store, bank.name), changed_text);
        session_marker = protect ? ConfigValue(key::kSealSalt) : ConfigValue(key::kPassword);
      },
      second,
      [&](const AppState& first) {
        if (saved) {
          EXPECT_GBK_EQ(CellText(first, bank.name).value_or("<does not open>"), changed_text)
              << "the second program's save was undone";
        }
        EXPECT_GBK_EQ(CellText(first, mail.name).value_or("<does not open>"),
                      JoinCells(mail.cells, mail.separator));
        saved = false;
      });
  EXPECT_GT(saves, 0) << "no moment let the second program write";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TwoWriters,
    ::testing::Values(TwoWritersCase{"ClassicPasswordChange", Change::kClassicPassword},
                      TwoWritersCase{"ProtectedPasswordChange", Change::kProtectedPassword},
                      TwoWritersCase{"Upgrade", Change::kUpgrade},
                      TwoWritersCase{"CardOrder", Change::kCardOrder}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The second program saves 工行 with cells of another layout (行数, 列数 and the sealed cells in
// one write) at every moment of this one's rename of 工行 to 农行. Whichever came first, no save
// is undone and no card is left that does not open: saved before the rename, 农行 shows the
// second program's cells; saved after it, 工行 is a card again with them and 农行 the old one.
TEST_F(TwoPrograms, ARenameNeverUndoesASaveOfTheCardMeanwhile) {
  const StoredCard wider{bank.name, 1, 4, LettersAcross(1, 4), bank.serial};
  const std::string wider_text = JoinCells(wider.cells, wider.separator);
  std::string wider_value;
  bool saved = false;
  int saves = 0;
  const auto second = [&] {
    CardStore other(store.StoreFilePath(), NoLockWait());
    const sealed::StoreKey other_key(std::string(state.Vault.key().bytes()));
    saved = other.Apply(StoreBatch().SealWith(other_key)
                            .Write(sec::kData, bank.name, wider_value)
                            .Write(sec::kRows, bank.name, "1")
                            .Write(sec::kCols, bank.name, "4"));
    saves += saved;
  };
  AtEveryMoment(
      Change::kRename, true,
      [&] {
        wider_value = *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kData, bank.name,
                                               {1, 4, ","}, wider_text);
      },
      second,
      [&](const AppState& first) {
        const CardStore now(store.StoreFilePath());
        const std::string bank_text = JoinCells(bank.cells, bank.separator);
        if (saved && now.FindStoreValue(sec::kData, bank.name)) {
          EXPECT_GBK_EQ(CellText(first, bank.name).value_or("<does not open>"), wider_text);
          EXPECT_GBK_EQ(CellText(first, kNewName).value_or("<does not open>"), bank_text);
        } else {
          EXPECT_GBK_EQ(CellText(first, kNewName).value_or("<does not open>"),
                        saved ? wider_text : bank_text)
              << "the second program's save was undone";
        }
        EXPECT_EQ(sealed::CheckCardSet(now, first.Vault.key()), sealed::CardSetStatus::kSound);
        saved = false;
      });
  EXPECT_GT(saves, 0) << "no moment let the second program write";
}

// The second program saves a new card under the name this one's rename is about to take, after
// the rename checked the name: the rename must not take that card over (its serial and layout
// replaced, its cells left behind a second entry), and says the name is taken.
TEST_F(TwoPrograms, ARenameNeverTakesOverACardOfItsNewNameSavedMeanwhile) {
  const std::string new_text = JoinCells(LettersAcross(1, 1), ",");
  std::string new_value, new_serial;
  bool saved = false;
  int saves = 0;
  const auto second = [&] {
    if (CardStore(store.StoreFilePath()).FindStoreValue(sec::kData, kNewName)) return;
    CardStore other(store.StoreFilePath(), NoLockWait());
    const sealed::StoreKey other_key(std::string(state.Vault.key().bytes()));
    saved = other.Apply(StoreBatch().SealWith(other_key)
                            .Write(sec::kData, kNewName, new_value)
                            .Write(sec::kSerial, kNewName, new_serial)
                            .Write(sec::kRows, kNewName, "1")
                            .Write(sec::kCols, kNewName, "1"));
    saves += saved;
  };
  AtEveryMoment(
      Change::kRename, true,
      [&] {
        new_value = *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kData, kNewName,
                                             {1, 1, ","}, new_text);
        new_serial =
            *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kSerial, kNewName, {}, "NEW-SN");
      },
      second,
      [&](const AppState& first) {
        if (!saved) return;
        const CardStore now(store.StoreFilePath());
        int lines = 0;
        for (const auto& entry : now.SectionEntries(sec::kData)) lines += entry.first == kNewName;
        EXPECT_EQ(lines, 1);
        EXPECT_GBK_EQ(CellText(first, kNewName).value_or("<does not open>"), new_text);
        EXPECT_EQ(sealed::ReadCardSecret(now, first.Vault.key(), "pw", sec::kSerial, kNewName),
                  std::optional<std::string>("NEW-SN"));
        EXPECT_GBK_EQ(CellText(first, bank.name).value_or("<does not open>"),
                      JoinCells(bank.cells, bank.separator))
            << "the card to rename stays as it was";
        saved = false;
      });
  EXPECT_GT(saves, 0) << "no moment let the second program write";
}

// Another program saves a card of the name the editor is saving a new card under, in the same
// tick of the file's clock, so the list the editor checked the name against does not show it:
// the save checks the name again on the file as read under the write lock, and the other
// program's card stays as it saved it.
TEST_F(TwoPrograms, ANewCardNeverOverwritesACardOfItsNameSavedMeanwhile) {
  SetUpStore(true);
  StoreFiles one_tick;
  one_tick.stamp = [](const fs::path&) { return std::optional<fileio::Stamp>(fileio::Stamp{1, 1, 1}); };
  one_tick.now = [] { return std::int64_t{1} << 60; };
  CardStore first_store(store.StoreFilePath(), one_tick);
  AppState first;
  first.Vault.Begin("pw", sealed::StoreKey(std::string(state.Vault.key().bytes())));
  fake::FakeMainView first_view;
  fake::FakePlatform first_platform;
  first_platform.view = &first_view;
  fake::FakeWindows first_windows;
  CardGrid first_grid;
  MainContext first_ctx{first, first_store, first_view, first_platform, auto_login, first_grid};
  first_ctx.windows = &first_windows;
  ASSERT_EQ(first_store.ListCardNames().size(), 2u);

  const std::string other_text = JoinCells(LettersAcross(1, 1), ",");
  ASSERT_TRUE(store.Apply(
      StoreBatch()
          .SealWith(state.Vault.key())
          .Write(sec::kData, kNewName,
                 *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kData, kNewName,
                                          {1, 1, ","}, other_text))
          .Write(sec::kSerial, kNewName,
                 *sealed::CardSecretValue(state.Vault.key(), "pw", sec::kSerial, kNewName, {},
                                          "OTHER-SN"))
          .Write(sec::kRows, kNewName, "1")
          .Write(sec::kCols, kNewName, "1")));

  fake::FakeEditorView editor;
  editor.Create(first_ctx).OpenNew();
  editor.Type(kEdName, kNewName);
  editor.TypeShape(1, 1);
  editor.Type(RowBoxId(1), "mine");
  SaveEditorCard(first_ctx, editor, EditorMode::kNew);

  EXPECT_GBK_EQ(first_platform.LastMessage(), "已存在的密保卡名称，请更换其他名称");
  const CardStore now(store.StoreFilePath());
  int lines = 0;
  for (const auto& entry : now.SectionEntries(sec::kData)) lines += entry.first == kNewName;
  EXPECT_EQ(lines, 1);
  EXPECT_GBK_EQ(CellText(first, kNewName).value_or("<does not open>"), other_text)
      << "the other program's card was overwritten";
}

// The second program restores a backup at every moment of a password change: a restore it
// reports as done is what the store holds afterwards, under whichever password it then has.
TEST_F(TwoPrograms, ARestoreReportedDoneIsNeverWrittenOver) {
  const fs::path backup = dir.parent_path() / (dir.filename().string() + "-backup.ini");
  const std::string backup_text = JoinCells(Changed(bank.cells), bank.separator);
  std::string restored_status;
  int restores = 0;
  const auto second = [&] {
    CardStore other(store.StoreFilePath(), NoLockWait());
    fake::FakeMainView other_view;
    fake::FakePlatform other_platform;
    other_platform.view = &other_view;
    other_platform.files = {backup};
    other_platform.answers = {MsgAnswer::kYes, MsgAnswer::kNo};
    AppState other_state;
    CardGrid other_grid;
    MainContext other_ctx{other_state, other, other_view, other_platform, auto_login, other_grid};
    BackupDialogNames names;
    RestoreData(other_ctx, names);
    restored_status = other_view.StatusText();
  };
  AtEveryMoment(
      Change::kClassicPassword, false,
      [&] {
        // A backup where 工行 holds other cells, under the same password.
        const std::string bytes = FileBytes(store.StoreFilePath());
        ASSERT_TRUE(store.WriteStoreValue(sec::kData, bank.name, EncipherText(backup_text, "pw")));
        ASSERT_TRUE(fileio::CopyVerified(store.StoreFilePath(), backup));
        ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(), bytes));
      },
      second,
      [&](const AppState&) {
        if (restored_status == " 成功恢复数据，需重启软件！") {
          ++restores;
          const CardStore now(store.StoreFilePath());
          const std::string password =
              DecipherText(now.ReadStoreValue(sec::kConfig, key::kPassword), config::kFixedKey);
          EXPECT_GBK_EQ(DecipherText(now.ReadStoreValue(sec::kData, bank.name), password),
                        backup_text)
              << "the restore was written over";
        } else {
          EXPECT_GBK_EQ(restored_status, " 恢复数据失败！");
        }
      });
  EXPECT_GT(restores, 0) << "no moment let the restore through";
}

}  // namespace
}  // namespace tessaly::testing
