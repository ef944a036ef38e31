// A store the disk or another program keeps from being written or read: every change is refused
// with what happened and why, in the user's words, and the cards stay as they were. None of these
// is told as a store replaced by a backup, which sends the user to restart for nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/password_change.h"
#include "core/session/main_form.h"
#include "core/store/file_io.h"
#include "core/ui/card_save.h"
#include "core/ui/editor_form.h"
#include "core/ui/lifecycle.h"
#include "unit/editor_fixture.h"

namespace tessaly {
namespace {

using testing::EditorTest;
using testing::LettersAcross;
using testing::StoredCard;

class StoreFaultPasswordView : public PasswordView {
 public:
  std::string OldPassword() const override { return old_text; }
  std::string NewPassword() const override { return "新的"; }
  std::string RepeatPassword() const override { return "新的"; }
  void ClearNewAndRepeat() override {}
  void FocusNewPassword() override {}
  void Close() override {}
  std::string old_text;
};

class StoreFaultTest : public EditorTest {
 protected:
  void StartWithTwoCards() {
    Store(StoredCard("one", 2, 2, LettersAcross(2, 2), "S1"));
    Show(StoredCard("two", 2, 2, LettersAcross(2, 2), "S2"));
    ShowCardList(ctx, {"one", "two"}, 1);
    platform.messages.clear();
  }

 public:  // the actions the test's table names
  void SaveNewCardInEditor() {
    OpenNew();
    editor.Type(kEdName, "three");
    editor.TypeShape(1, 1);
    editor.Type(RowBoxId(1), "x");
    editor.Click(kEdSave);
  }
  void SaveDirectEdit() {
    DirectEditCommand(ctx);
    grid.SetCellText(1, 1, "typed");
    StoreCurrentCard(ctx);
  }
  void DeleteShownCard() {
    platform.answers = {MsgAnswer::kYes};
    DeleteCardCommand(ctx);
  }
};

struct StoreFaultCase {
  const char* what;
  bool held_open;  // reads fail too, as for a program that shares nothing
  fileio::Fault fault;
  const char* reason_word;  // what the user must read in the reason
};

TEST_F(StoreFaultTest, EachRefusedChangeSaysWhyAndLeavesTheCardsAsTheyWere) {
  const StoreFaultCase faults[] = {
      {"a read-only store", false, {fileio::FaultKind::kDenied, 5}, "只读"},
      {"a full disk", false, {fileio::FaultKind::kNoSpace, 112}, "磁盘空间不足"},
      {"a store held open by another program", true, {fileio::FaultKind::kInUse, 32}, "占用"},
  };
  struct Action {
    const char* what;
    const char* headline;
    void (StoreFaultTest::*run)();
    std::size_t questions = 0;  // asked before the write
  };
  const Action actions[] = {
      {"the editor's save of a new card", "保存失败，无法写入数据文件！",
       &StoreFaultTest::SaveNewCardInEditor},
      {"a direct edit's save", "保存失败，无法写入数据文件！", &StoreFaultTest::SaveDirectEdit},
      {"a delete", "无法写入数据文件，密保卡没有删除！", &StoreFaultTest::DeleteShownCard, 1},
  };
  for (const StoreFaultCase& f : faults) {
    for (const Action& a : actions) {
      SCOPED_TRACE(std::string(f.what) + ", " + a.what);
      StartWithTwoCards();
      const std::string before = StoreBytes();
      const std::vector<std::string> cells_before = {
          state.Vault.OpenCells(store, "one").value_or("<none>"),
          state.Vault.OpenCells(store, "two").value_or("<none>")};
      store_files.replace_fault = f.fault;
      if (f.held_open) store_files.read_fault = f.fault;

      (this->*a.run)();

      store_files.read_fault.reset();
      store_files.replace_fault.reset();
      EXPECT_EQ(StoreBytes(), before);
      ASSERT_FALSE(platform.messages.empty());
      const std::string& told = platform.messages.back().text;
      EXPECT_GBK_EQ(fake::Headline(told), a.headline);
      EXPECT_NE(told.find(f.reason_word), std::string::npos) << fake::GbkToUtf8(told);
      EXPECT_EQ(told.find("替换"), std::string::npos) << fake::GbkToUtf8(told);
      EXPECT_EQ(platform.messages.size(), a.questions + 1) << "told once";
      // Nothing was lost: both cards read as stored once the file can be read again.
      EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"one", "two"}));
      EXPECT_EQ(cells_before[0], state.Vault.OpenCells(store, "one").value_or("<none>"));
      EXPECT_EQ(cells_before[1], state.Vault.OpenCells(store, "two").value_or("<none>"));
    }
  }
}

// A password change checks first that the session still opens the store; a store that cannot
// be read is not one of another password.
TEST_F(StoreFaultTest, APasswordChangeOnAStoreHeldOpenSaysSoAndKeepsThePassword) {
  StartWithTwoCards();
  const std::string before = StoreBytes();
  StoreFaultPasswordView password_view;
  password_view.old_text = state.Vault.password();
  store_files.read_fault = fileio::Fault{fileio::FaultKind::kInUse, 32};

  EXPECT_NE(ConfirmPasswordChange(ctx, password_view), PasswordChangeOutcome::kChanged);

  store_files.read_fault.reset();
  EXPECT_EQ(StoreBytes(), before);
  EXPECT_TRUE(state.Vault.PasswordIs(password_view.old_text));
  ASSERT_EQ(platform.messages.size(), 1u);
  const std::string& told = platform.messages[0].text;
  EXPECT_GBK_EQ(fake::Headline(told), "无法读取数据文件，没有做任何修改！");
  EXPECT_NE(told.find("占用"), std::string::npos) << fake::GbkToUtf8(told);
}

}  // namespace
}  // namespace tessaly
