#include "core/ui/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly {
namespace {

using testing::BackPicture;
using testing::LabelledCells;
using testing::LettersAcross;
using testing::MainContextTest;
using testing::MaskPicture;

TEST(CoordinateText, PutsTheLetterPartFirst) {
  const struct {
    const char *col_label, *row_label, *expected;
  } cases[] = {
      {"B", "3", "B3"},      // letters across, numbers down
      {"5", "C", "C5"},      // letters down, numbers across
      {"A", "0", "0A"},      // 0 is not a non-zero number
      {"B", "-2", "B-2"},    // a negative number is
      {"B", "３", "B３"},    // full-width digits count as a number, and stay as stored
      {"B", " 3", "B 3"},    // labels are not trimmed
      {"帐号", "2", "帐号2"},
      {"", "", ""},
  };
  for (const auto& tc : cases) {
    CardGrid grid;
    grid.SetCellText(0, 2, tc.col_label);
    grid.SetCellText(4, 0, tc.row_label);
    EXPECT_GBK_EQ(CoordinateText(grid, 4, 2), tc.expected) << tc.col_label << " / " << tc.row_label;
  }
}

class CellSelection : public MainContextTest {
 protected:
  // Letters A.. across and numbers 1.. down, highlight off so backgrounds stay out of the way.
  void ShowLetterCard(int rows = 4, int cols = 4) {
    SetMenuFlag(ctx, kCmdHighlight, false);
    Show({"卡", rows, cols, LettersAcross(rows, cols), "serial"});
  }
  void Click(int row, int col) {
    ASSERT_TRUE(grid.SetCursor(row, col));
    OnCursorMoved(ctx);
  }
};

TEST_F(CellSelection, StatusNamesTheCurrentCell) {
  ShowLetterCard(10, 8);
  Click(3, 2);
  EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：B3");
}

TEST_F(CellSelection, StatusNamesCellsOfACardWithLettersDownTheSide) {
  SetMenuFlag(ctx, kCmdHighlight, false);
  Show({"反", 3, 5, LabelledCells({"1", "2", "3", "4", "5"}, {"A", "B", "C"})});
  Click(3, 5);
  EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：C5");
}

TEST_F(CellSelection, OnlyTheCurrentCellIsRevealedWhenSoSet) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, true);
  ShowLetterCard(3, 3);
  Click(1, 2);
  EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"....", ".*.*", ".***", ".***"}));
  EXPECT_GBK_EQ(grid.DisplayText(1, 2), "r1c2");
  Click(3, 1);
  EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"....", ".***", ".***", "..**"}));
}

TEST_F(CellSelection, MaskingIsLeftAloneUnlessOnlyTheSelectedCellIsVisible) {
  const struct {
    bool all_visible, selected_visible, editing;
    std::vector<std::string> picture;
  } cases[] = {
      {true, true, false, {"....", "....", "....", "...."}},
      {false, false, false, {"....", ".***", ".***", ".***"}},
      {false, true, true, {"....", ".***", ".***", ".***"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.all_visible << tc.selected_visible << tc.editing);
    SetMenuFlag(ctx, kCmdAllCellsVisible, tc.all_visible);
    SetMenuFlag(ctx, kCmdSelectedCellVisible, tc.selected_visible);
    ShowLetterCard(3, 3);
    grid.SetInPlaceEditing(tc.editing);
    Click(2, 2);
    EXPECT_EQ(MaskPicture(grid), tc.picture);
  }
}

TEST_F(CellSelection, HighlightPaintsTheCurrentRowAndColumnOnCardsOfThreeByThree) {
  SetMenuFlag(ctx, kCmdHighlight, true);
  Show({"卡", 3, 3, LettersAcross(3, 3)});
  Click(2, 1);
  EXPECT_EQ(BackPicture(grid), (std::vector<std::string>{"HGHH", "HGWW", "GGGG", "HGWW"}));
  Click(3, 3);
  EXPECT_EQ(BackPicture(grid), (std::vector<std::string>{"HHHG", "HWWG", "HWWG", "GGGG"}));
}

TEST_F(CellSelection, HighlightLeavesSmallerCardsAlone) {
  const struct {
    int rows, cols;
  } cases[] = {{2, 3}, {3, 2}, {1, 8}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.rows << " x " << tc.cols);
    SetMenuFlag(ctx, kCmdHighlight, true);
    Show({"小", tc.rows, tc.cols, LettersAcross(tc.rows, tc.cols)});
    const std::vector<std::string> before = BackPicture(grid);
    Click(1, 1);
    EXPECT_EQ(BackPicture(grid), before);
    EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：A1");
  }
}

TEST_F(CellSelection, HighlightOffLeavesBackgroundsAlone) {
  ShowLetterCard(4, 4);
  grid.SetRangeBackColour({2, 2}, colours::kHighlightBack);
  Click(1, 1);
  EXPECT_EQ(grid.CellAt(2, 2)->back_colour, colours::kHighlightBack);
  EXPECT_EQ(grid.CellAt(1, 3)->back_colour, colours::kWhite);
}

TEST_F(CellSelection, ADataCellArmsWaitOutputAndCopiesWhenThoseWaysAreOn) {
  state.WaitOutputOn = true;
  state.WaitTimeText = "６５０";
  SetMenuFlag(ctx, kCmdCopyToClipboard, true);
  ShowLetterCard();
  Click(2, 3);
  EXPECT_EQ(view.TimerPeriod(), 650);
  EXPECT_GBK_LIST_EQ(platform.clipboard_history, (std::vector<std::string>{"r2c3"}));
}

// The stars are what the window shows; what is copied is the code itself.
TEST_F(CellSelection, AMaskedCellReachesTheClipboardInClear) {
  SetMenuFlag(ctx, kCmdCopyToClipboard, true);
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, false);
  ShowLetterCard();
  grid.SetCellText(3, 2, "密9");
  Click(3, 2);
  Click(1, 4);
  ASSERT_TRUE(grid.CellAt(3, 2)->masked);
  ASSERT_TRUE(grid.CellAt(1, 4)->masked);
  EXPECT_GBK_LIST_EQ(platform.clipboard_history, (std::vector<std::string>{"密9", "r1c4"}));
}

TEST_F(CellSelection, OutputWaysThatAreOffDoNothing) {
  state.WaitOutputOn = false;
  state.WaitTimeText = "650";
  SetMenuFlag(ctx, kCmdCopyToClipboard, false);
  ShowLetterCard();
  Click(2, 3);
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_TRUE(platform.clipboard_history.empty());
}

TEST_F(CellSelection, WhileEditingInPlaceTheClipboardIsCopiedButTheTimerNotArmed) {
  state.WaitOutputOn = true;
  state.WaitTimeText = "650";
  SetMenuFlag(ctx, kCmdCopyToClipboard, true);
  ShowLetterCard();
  grid.SetInPlaceEditing(true);
  grid.SetCellText(2, 3, "typed");
  Click(2, 3);
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_GBK_EQ(platform.Clipboard(), "typed");
  EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：C2");
}

TEST_F(CellSelection, HeaderCellsAndAMissingCardStopAfterTheHighlight) {
  state.WaitOutputOn = true;
  state.WaitTimeText = "650";
  SetMenuFlag(ctx, kCmdCopyToClipboard, true);
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, true);
  ShowLetterCard();
  view.SetStatusText(" 欢迎使用本软件！");
  Click(0, 2);
  Click(3, 0);
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_TRUE(platform.clipboard_history.empty());
  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
  EXPECT_EQ(MaskPicture(grid)[3], ".****");

  ShowCardList(ctx, {}, 0);
  SetMenuFlag(ctx, kCmdHighlight, true);
  Click(2, 2);
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_TRUE(platform.clipboard_history.empty());
  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
  EXPECT_EQ(BackPicture(grid)[2], "GGGGG") << "the highlight still follows the click";
}

TEST_F(CellSelection, RelabellingAHeaderWhileEditingInPlace) {
  ShowLetterCard();
  grid.SetInPlaceEditing(true);
  platform.inputs.push_back("K");
  EditHeaderCell(ctx, 0, 2);
  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_GBK_EQ(platform.input_requests[0].prompt, "请输入您要修改的字母");
  EXPECT_EQ(platform.input_requests[0].title, "");
  EXPECT_EQ(platform.input_requests[0].initial, "");
  EXPECT_FALSE(platform.input_requests[0].password);
  EXPECT_GBK_EQ(grid.GetCellText(0, 2), "K");
  Click(3, 2);
  EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：K3");

  platform.inputs.push_back("");
  EditHeaderCell(ctx, 2, 0);
  EXPECT_GBK_EQ(grid.GetCellText(2, 0), "") << "an empty label is taken as entered";
}

TEST_F(CellSelection, RelabellingIsCancelledOrRefusedWhileViewing) {
  ShowLetterCard();
  grid.SetInPlaceEditing(true);
  platform.inputs.push_back(std::nullopt);
  EditHeaderCell(ctx, 0, 1);
  EXPECT_GBK_EQ(grid.GetCellText(0, 1), "A");

  grid.SetInPlaceEditing(false);
  platform.inputs.push_back("Z");
  EditHeaderCell(ctx, 0, 1);
  EXPECT_EQ(platform.input_requests.size(), 1u);
  EXPECT_GBK_EQ(grid.GetCellText(0, 1), "A");
}

TEST_F(MainContextTest, SerialBoxFocusFollowsTheTwoVisibilityOptions) {
  const struct {
    bool all_visible, selected_visible, masked_in_focus, masked_after;
  } cases[] = {
      {false, true, false, true},
      {false, false, true, true},
      {true, false, true, false},
      {true, true, false, false},
  };
  for (const auto& tc : cases) {
    SetMenuFlag(ctx, kCmdAllCellsVisible, tc.all_visible);
    SetMenuFlag(ctx, kCmdSelectedCellVisible, tc.selected_visible);
    OnSerialFocus(ctx);
    EXPECT_EQ(view.SerialMasked(), tc.masked_in_focus) << tc.all_visible << tc.selected_visible;
    OnSerialBlur(ctx);
    EXPECT_EQ(view.SerialMasked(), tc.masked_after) << tc.all_visible << tc.selected_visible;
  }
}

}  // namespace
}  // namespace tessaly
