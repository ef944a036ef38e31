#include "core/ui/lifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"
#include "unit/editor_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::EditorTest;
using testing::LettersAcross;
using testing::MaskPicture;
using testing::StoredCard;

StoredCard Card(const std::string& name, const std::string& serial) {
  StoredCard card(name, 2, 2, LettersAcross(2, 2), serial);
  card.cells[4] = name + "-1";  // cell (1, 1) tells the cards apart
  return card;
}

class LifecycleTest : public EditorTest {
 protected:
  // Stores the cards in this order, lists them and shows the first, as the main window starts.
  void Start(const std::vector<StoredCard>& cards) {
    for (const StoredCard& c : cards) Store(c);
    std::vector<std::string> names;
    for (const StoredCard& c : cards) names.push_back(c.name);
    ShowCardList(ctx, names, 0);
    ShowCard(ctx, cards.front().name);
  }

  // "E" enabled, "-" disabled, for 新建 直接编辑 编辑器 删除 保存 放弃, then the card list and
  // the grid's in-place editing ("E" on).
  std::string EnableTable() const {
    std::string s;
    for (int cmd : {kCmdNew, kCmdDirectEdit, kCmdEditor, kCmdDelete, kCmdSave, kCmdDiscard})
      s += view.IsEnabled(cmd) ? 'E' : '-';
    s += ' ';
    s += view.CardListEnabled() ? 'E' : '-';
    s += grid.InPlaceEditing() ? 'E' : '-';
    return s;
  }
  static constexpr const char kViewing[] = "EEEE-- E-";
  static constexpr const char kEditing[] = "----EE -E";
};

TEST_F(LifecycleTest, DirectEditSwitchesTheTableUnmasksAndSaveSwitchesBack) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  Start({Card("one", "S1")});
  ASSERT_EQ(EnableTable(), kViewing);
  ASSERT_TRUE(view.SerialMasked());

  DirectEditCommand(ctx);
  EXPECT_EQ(EnableTable(), kEditing);
  EXPECT_FALSE(view.SerialMasked());
  EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"...", "...", "..."}));
  EXPECT_GBK_EQ(view.StatusText(), " 已切换成编辑状态");

  grid.SetCellText(2, 2, "typed");
  view.SetSerialText("S1b");
  SaveCardCommand(ctx);
  EXPECT_EQ(EnableTable(), kViewing);
  EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"...", ".**", ".**"}));
  EXPECT_TRUE(view.SerialMasked());
  EXPECT_GBK_EQ(view.StatusText(), " 已保存密保卡：one");
  EXPECT_EQ(StoredCells("one")[8], "typed");
  EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "one"), "S1b");
}

TEST_F(LifecycleTest, CommandsThatNeedACardBeepWhenTheListIsEmpty) {
  const std::vector<std::pair<void (*)(MainContext&), std::string>> cases = {
      {DirectEditCommand, " 请先新建一个密保卡"},
      {EditorCommand, " 请先新建一个密保卡"},
      {DeleteCardCommand, " 没有密保卡！"},
      {SaveCardCommand, " 没有密保卡！"},
  };
  int beeps = 0;
  for (const auto& [command, status] : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(status));
    const std::string before = StoreBytes();
    command(ctx);
    EXPECT_EQ(platform.beeps, ++beeps);
    EXPECT_GBK_EQ(view.StatusText(), status);
    EXPECT_EQ(EnableTable(), kViewing);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(windows.opened.empty());
    EXPECT_EQ(StoreBytes(), before);
  }
}

struct DiscardCase {
  bool on_top;
  MsgAnswer answer;
  std::string question;
};

TEST_F(LifecycleTest, DiscardAsksAndRestoresTheStoredCardOrKeepsEditing) {
  const std::vector<DiscardCase> cases = {
      {false, MsgAnswer::kYes, "确定放弃本次操作？"},
      {true, MsgAnswer::kYes, "是否放弃本次操作？"},
      {false, MsgAnswer::kNo, "确定放弃本次操作？"},
      {true, MsgAnswer::kNo, "是否放弃本次操作？"},
  };
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.question) + (c.answer == MsgAnswer::kYes ? " yes" : " no"));
    Start({Card("one", "S1"), Card("two", "S2")});
    view.SetAlwaysOnTop(c.on_top);
    DirectEditCommand(ctx);
    grid.SetCellText(1, 1, "typed");
    view.SetSerialText("typed serial");
    platform.messages.clear();
    platform.answers = {c.answer};

    DiscardEditsCommand(ctx);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.question);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kYesNo);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kQuestion);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
    EXPECT_EQ(view.IsAlwaysOnTop(), c.on_top);
    if (c.answer == MsgAnswer::kYes) {
      EXPECT_EQ(grid.GetCellText(1, 1), "one-1");
      EXPECT_EQ(view.SerialText(), "S1");
      EXPECT_TRUE(view.SerialMasked());
      EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"...", ".**", ".**"}));
      EXPECT_EQ(EnableTable(), kViewing);
      EXPECT_GBK_EQ(view.StatusText(), " 已恢复至编辑前的数据。");
    } else {
      EXPECT_EQ(grid.GetCellText(1, 1), "typed");
      EXPECT_EQ(view.SerialText(), "typed serial");
      EXPECT_EQ(EnableTable(), kEditing);
      EXPECT_EQ(view.StatusText(), "");
    }
  }
}

TEST_F(LifecycleTest, DeletingTheMiddleCardRemovesAllItsKeysAndShowsTheFirst) {
  Start({Card("one", "S1"), Card("工行", "S2"), Card("three", "S3")});
  SelectListedCard(ctx, 1);
  ShowCard(ctx, "工行");
  view.SetAlwaysOnTop(true);
  view.events.clear();
  platform.answers = {MsgAnswer::kYes};

  DeleteCardCommand(ctx);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "您确定要删除当前密保卡？\r\n密保卡：“工行”");
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kQuestion);
  EXPECT_EQ(platform.messages[0].default_button, MsgDefault::kSecond) << "Enter answers 否";
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  // Always-on-top returns only at the very end, after the status text.
  EXPECT_GBK_LIST_EQ(view.events,
                     (std::vector<std::string>{"top:off", "status: 已删除密保卡！", "top:on"}));

  for (const char* section : kCardSections)
    EXPECT_FALSE(store.FindStoreValue(section, "工行").has_value()) << fake::GbkToUtf8(section);
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(view.Cards(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(view.CardIndex(), 0);
  EXPECT_EQ(grid.GetCellText(1, 1), "one-1");
  EXPECT_EQ(view.SerialText(), "S1");
  EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "three"), "S3");
  EXPECT_EQ(EnableTable(), kViewing);
}

TEST_F(LifecycleTest, DeletingTheOnlyCardLeavesAnEmptyTenByEightGridAndNoErrorBox) {
  for (const bool on_top : {false, true}) {
    SCOPED_TRACE(on_top);
    StoredCard card = Card("only", "S9");
    card.row_height = 25;
    Start({card});
    view.SetAlwaysOnTop(on_top);
    view.events.clear();
    platform.messages.clear();
    platform.answers = {MsgAnswer::kYes};

    DeleteCardCommand(ctx);
    ASSERT_EQ(platform.messages.size(), 1u) << "no 数据错误！ after the question";
    EXPECT_TRUE(view.Cards().empty());
    EXPECT_EQ(view.CardListText(), "");
    EXPECT_EQ(grid.RowCount(), 11);
    EXPECT_EQ(grid.ColCount(), 9);
    EXPECT_EQ(grid.RowHeight(1), 18);
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.ColCount(); ++c) EXPECT_EQ(grid.GetCellText(r, c), "") << r << c;
    EXPECT_EQ(view.WindowRect().width, 380);
    EXPECT_EQ(view.WindowRect().height, 314);
    EXPECT_EQ(view.SerialText(), "");
    EXPECT_GBK_EQ(view.StatusText(), " 没有密保卡！");
    EXPECT_TRUE(store.ListCardNames().empty());
    EXPECT_EQ(view.IsAlwaysOnTop(), on_top);
    if (on_top) {
      EXPECT_GBK_LIST_EQ(view.events,
                         (std::vector<std::string>{"top:off", "status: 没有密保卡！", "top:on"}));
    }
  }
}

TEST_F(LifecycleTest, EditorIsRefusedForACardLongerThanItsTwentyRowLines) {
  Start({StoredCard("long", 21, 1, LettersAcross(21, 1), "S")});
  view.SetAlwaysOnTop(true);

  EditorCommand(ctx);

  EXPECT_TRUE(windows.opened.empty());
  EXPECT_EQ(platform.beeps, 1);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());

  Start({StoredCard("twenty", 20, 1, LettersAcross(20, 1), "S")});
  EditorCommand(ctx);
  EXPECT_EQ(windows.opened, std::vector<std::string>{"editor:edit"});
}

// Del then Enter at once: the question opens on 否, so the card stays; an answer of 否 by
// the mouse alike.
TEST_F(LifecycleTest, DeleteAnsweredByEnterOrNoClearsTheStatusAndKeepsTheCard) {
  for (const bool by_enter : {true, false}) {
    SCOPED_TRACE(by_enter ? "Enter" : "否");
    Start({Card("one", "S1"), Card("银行 卡", "S2")});
    SelectListedCard(ctx, 1);
    ShowCard(ctx, "银行 卡");
    view.SetStatusText(" 当前密保卡：银行 卡");
    const std::string before = StoreBytes();
    platform.messages.clear();
    platform.answers.clear();
    if (!by_enter) platform.answers = {MsgAnswer::kNo};

    DeleteCardCommand(ctx);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "您确定要删除当前密保卡？\r\n密保卡：“银行 卡”");
    EXPECT_EQ(platform.messages[0].default_button, MsgDefault::kSecond);
    EXPECT_EQ(view.StatusText(), "");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"one", "银行 卡"}));
    EXPECT_GBK_EQ(view.CardListText(), "银行 卡");
    EXPECT_EQ(grid.GetCellText(1, 1), "银行 卡-1");
  }
}

TEST_F(LifecycleTest, DeleteThatCannotBeWrittenKeepsTheCardAndDoesNotReportIt) {
  Start({Card("one", "S1"), Card("two", "S2")});
  view.SetStatusText("");
  const std::string before = StoreBytes();
  testing::BlockReplacement(store.StoreFilePath());
  platform.answers = {MsgAnswer::kYes};

  DeleteCardCommand(ctx);

  EXPECT_EQ(StoreBytes(), before);
  EXPECT_EQ(view.Cards(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(view.CardListText(), "one");
  EXPECT_EQ(grid.GetCellText(1, 1), "one-1");
  EXPECT_EQ(view.SerialText(), "S1");
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(fake::Headline(platform.messages[1].text), "无法写入数据文件，密保卡没有删除！");
  EXPECT_EQ(platform.messages[1].icon, MsgIcon::kWarning);
  EXPECT_EQ(view.StatusText(), "");
}

TEST_F(LifecycleTest, NewCardAfterTheLastDeletionBringsTheListBack) {
  Start({Card("old", "S1")});
  platform.answers = {MsgAnswer::kYes};
  DeleteCardCommand(ctx);
  ASSERT_TRUE(view.Cards().empty());

  NewCardCommand(ctx);
  ASSERT_EQ(windows.opened, std::vector<std::string>{"editor:new"});
  editor.Create(ctx).OpenNew();
  editor.Click(kEdCardTemplate);
  editor.Type(kEdName, "new");
  platform.answers = {MsgAnswer::kYes};  // a card with no value yet, saved all the same
  editor.Click(kEdSave);
  EXPECT_EQ(view.Cards(), std::vector<std::string>{"new"});
  EXPECT_EQ(store.ListCardNames(), std::vector<std::string>{"new"});
  EXPECT_EQ(StoredCells("new").size(), 99u);
}

TEST_F(LifecycleTest, EditorSaveWhileEditingInPlaceEndsInViewing) {
  Start({Card("one", "S1")});
  DirectEditCommand(ctx);
  editor.Create(ctx).OpenNew();
  editor.Type(kEdName, "two");
  platform.answers = {MsgAnswer::kYes};  // a card with no value yet, saved all the same
  editor.Click(kEdSave);
  EXPECT_EQ(EnableTable(), kViewing);
  EXPECT_GBK_EQ(view.StatusText(), " 已保存密保卡：two");
}

TEST_F(LifecycleTest, EditorSaveRefusedAsTooLongLeavesInPlaceEditingAsTheMenuSays) {
  Start({Card("one", "S1")});
  DirectEditCommand(ctx);
  editor.Create(ctx).OpenNew();
  editor.Type(kEdName, "two");
  editor.Type(RowBoxId(1), std::string(3400, 'q'));
  editor.Click(kEdSave);
  EXPECT_GBK_EQ(platform.LastMessage(), "保存失败，数据太长！");
  EXPECT_EQ(EnableTable(), kEditing);
}

}  // namespace
}  // namespace tessaly
