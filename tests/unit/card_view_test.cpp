#include "core/ui/card_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly {
namespace {

using testing::LabelledCells;
using testing::LettersAcross;
using testing::MainContextTest;
using testing::MaskPicture;
using testing::StoredCard;

struct LayoutCase {
  const char* what;
  // Stored values of 行数, 列数, 行高, 列宽; nullptr: no entry.
  const char* rows;
  const char* cols;
  const char* row_height;
  const char* col_width;
  int grid_width, grid_height;
  int window_width, window_height;
  int row_count, col_count;
  int data_row_height, data_col_width;
};

class CardLayout : public MainContextTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CardLayout, SizesTheGridItsCellsAndTheWindow) {
  const LayoutCase& tc = GetParam();
  StoreBatch batch;
  batch.Write(sec::kSerial, "卡", "");
  if (tc.rows) batch.Write(sec::kRows, "卡", tc.rows);
  if (tc.cols) batch.Write(sec::kCols, "卡", tc.cols);
  if (tc.row_height) batch.Write(sec::kRowHeight, "卡", tc.row_height);
  if (tc.col_width) batch.Write(sec::kColWidth, "卡", tc.col_width);
  ASSERT_TRUE(store.Apply(batch));
  const int changes_before = view.grid_changes;

  LoadCardLayout(ctx, "卡");

  EXPECT_EQ(grid.Width(), tc.grid_width);
  EXPECT_EQ(grid.Height(), tc.grid_height);
  EXPECT_EQ(view.WindowRect().width, tc.window_width);
  EXPECT_EQ(view.WindowRect().height, tc.window_height);
  EXPECT_EQ(grid.RowCount(), tc.row_count);
  EXPECT_EQ(grid.ColCount(), tc.col_count);
  EXPECT_EQ(grid.RowHeight(0), 18);
  EXPECT_EQ(grid.ColumnWidth(0), 40);
  for (int r = 1; r < grid.RowCount(); ++r) EXPECT_EQ(grid.RowHeight(r), tc.data_row_height) << r;
  for (int c = 1; c < grid.ColCount(); ++c) EXPECT_EQ(grid.ColumnWidth(c), tc.data_col_width) << c;
  EXPECT_GT(view.grid_changes, changes_before);
}

INSTANTIATE_TEST_SUITE_P(
    CardView, CardLayout,
    ::testing::Values(
        LayoutCase{"3 x 2 at 20 x 30", "3", "2", "20", "30", 104, 82, 120, 194, 4, 3, 20, 30},
        LayoutCase{"no entries: the default card", nullptr, nullptr, nullptr, nullptr, 364, 202,
                   380, 314, 11, 9, 18, 40},
        LayoutCase{"full-width figures", "２", "３", "２０", "３０", 134, 62, 150, 174, 3, 4, 20, 30},
        LayoutCase{"counts that are no numbers read as 0", "x", "y", "18", "40", 44, 22, 60, 134, 1,
                   1, 18, 40},
        LayoutCase{"a count of -1 keeps the grid's count", "-1", "2", "18", "40", 124, 4, 140, 116,
                   11, 3, 18, 40}));

TEST_F(MainContextTest, LayoutColoursHeadersRedAndColumnsBlueAndGreen) {
  Store({"五列", 3, 5, LettersAcross(3, 5)});
  LoadCardLayout(ctx, "五列");
  ASSERT_EQ(grid.ColCount(), 6);
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      const Cell& cell = *grid.CellAt(r, c);
      const Colour expected = r == 0 || c == 0 ? colours::kRed
                              : c % 2 == 1     ? colours::kBlue
                                               : colours::kGreen;
      EXPECT_EQ(cell.text_colour, expected) << r << "," << c;
      EXPECT_EQ(cell.align, Align::kCentre) << r << "," << c;
      EXPECT_EQ(cell.back_colour, r == 0 || c == 0 ? colours::kHeaderBack : colours::kWhite);
    }
  }
}

TEST_F(MainContextTest, LayoutClearsThePreviousCard) {
  Show({"旧", 3, 3, LettersAcross(3, 3), "111"});
  grid.SetCursor(2, 2);
  grid.SetInPlaceEditing(true);
  Store({"新", 3, 3, LettersAcross(3, 3)});
  LoadCardLayout(ctx, "新");
  EXPECT_GBK_EQ(grid.GetCellText(2, 2), "");
  EXPECT_GBK_EQ(grid.GetCellText(0, 1), "");
  EXPECT_EQ(grid.CursorRow(), -1);
  EXPECT_FALSE(grid.InPlaceEditing());
}

TEST_F(MainContextTest, ShowCardFillsEveryCellRowByRowHeadersIncluded) {
  const std::vector<std::string> cells = LabelledCells({"帐号", "密码"}, {"1", "2"});
  Show({"邮箱", 2, 2, cells, "SN 01", ";"});
  ASSERT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_GBK_LIST_EQ(testing::GridCells(grid), cells);
  EXPECT_GBK_EQ(view.SerialText(), "SN 01");
  EXPECT_EQ(grid.CursorRow(), -1);
}

TEST_F(MainContextTest, EmptyStoredSeparatorMeansComma) {
  StoredCard card{"空分隔", 1, 2, LabelledCells({"A", "B"}, {"1"})};
  Store(card);
  ASSERT_TRUE(store.WriteStoreValue(sec::kSeparator, card.name, ""));
  ShowCard(ctx, card.name);
  EXPECT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_GBK_EQ(grid.GetCellText(1, 2), "r1c2");
}

TEST_F(MainContextTest, MaskingFollowsAllCellsVisible) {
  std::vector<std::string> cells = LabelledCells({"甲", "乙"}, {"1", "2"});
  cells[4] = "ab";  // (1, 1)
  cells[5] = "中";  // (1, 2)
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "all cells visible" : "masked");
    SetMenuFlag(ctx, kCmdAllCellsVisible, visible);
    Show({"掩码", 2, 2, cells, "123"});
    EXPECT_GBK_EQ(grid.DisplayText(1, 1), visible ? "ab" : "**");
    EXPECT_GBK_EQ(grid.DisplayText(1, 2), visible ? "中" : "**");
    EXPECT_GBK_EQ(grid.GetCellText(1, 2), "中");
    EXPECT_GBK_EQ(grid.DisplayText(0, 1), "甲");
    EXPECT_GBK_EQ(grid.DisplayText(2, 0), "2");
    const std::vector<std::string> masked{"...", ".**", ".**"};
    const std::vector<std::string> clear{"...", "...", "..."};
    EXPECT_EQ(MaskPicture(grid), visible ? clear : masked);
    EXPECT_EQ(view.SerialMasked(), !visible);
    EXPECT_GBK_EQ(view.SerialText(), "123");
  }
}

struct BadDataCase {
  const char* what;
  std::vector<std::string> cells;
  bool empty_data;
};

class BadCardData : public MainContextTest, public ::testing::WithParamInterface<BadDataCase> {};

TEST_P(BadCardData, ReportsDataErrorAndLeavesTheStyledGridEmpty) {
  StoredCard card{"坏", 2, 2, GetParam().cells, "6222 0200"};
  Store(card);
  if (GetParam().empty_data) {
    ASSERT_TRUE(store.WriteStoreValue(sec::kData, card.name, ""));
  }
  view.SetAlwaysOnTop(true);
  ShowCardList(ctx, {card.name}, 0);

  OnCardListSelected(ctx);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "数据错误！");
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColCount(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_GBK_EQ(grid.GetCellText(r, c), "") << r << "," << c;
  EXPECT_EQ(grid.CellAt(1, 1)->text_colour, colours::kBlue);
  EXPECT_GBK_EQ(view.SerialText(), "6222 0200");
  EXPECT_GBK_EQ(view.StatusText(), " 当前密保卡：坏");
}

std::vector<std::string> OneTooMany() {
  std::vector<std::string> cells = LabelledCells({"A", "B"}, {"1", "2"});
  cells[4] = "x,y";  // a cell holding the separator splits in two
  return cells;
}

INSTANTIATE_TEST_SUITE_P(CardView, BadCardData,
                         ::testing::Values(BadDataCase{"one piece too many", OneTooMany(), false},
                                           BadDataCase{"one piece too few",
                                                       {"", "A", "B", "1", "a", "b", "2", "c"},
                                                       false},
                                           BadDataCase{"empty data", {}, true}));

TEST_F(MainContextTest, AHandEditedHugeRowCountEndsInDataErrorNotInExhaustedMemory) {
  Store({"工行", 2, 2, LettersAcross(2, 2)});
  ASSERT_TRUE(store.WriteStoreValue(sec::kRows, "工行", "2000000000"));

  ShowCard(ctx, "工行");

  EXPECT_GBK_EQ(platform.LastMessage(), "数据错误！");
  EXPECT_EQ(grid.RowCount(), CardGrid::kFormRows);  // the count was refused, the grid kept its own
  EXPECT_EQ(grid.ColCount(), 3);

  ASSERT_TRUE(store.WriteStoreValue(sec::kRows, "工行", "2"));
  ShowCard(ctx, "工行");
  EXPECT_GBK_EQ(grid.GetCellText(1, 1), LettersAcross(2, 2)[4]);
}

// A grid of one data row and 49,999 columns is within the cell limit; the next card must not
// be cut to the rows the wide grid had, or it shows 数据错误！ and a save would store it cut.
TEST_F(MainContextTest, ACardAfterAVeryWideOneGetsAllItsRows) {
  Store({"宽", 1, 49999, std::vector<std::string>(2 * 50000, "x")});
  Store({"工行", 10, 8, LettersAcross(10, 8)});
  ShowCard(ctx, "宽");
  ASSERT_EQ(grid.ColCount(), 50000);
  ASSERT_TRUE(platform.messages.empty()) << platform.LastMessage();

  ShowCard(ctx, "工行");

  EXPECT_TRUE(platform.messages.empty()) << platform.LastMessage();
  EXPECT_EQ(grid.RowCount(), 11);
  EXPECT_EQ(grid.ColCount(), 9);
  EXPECT_EQ(grid.GetCellText(10, 8), LettersAcross(10, 8).back());
}

// A card enciphered under another password than the store's (from a backup made before a
// password change) is damage; a session whose password is not the store's any more (changed in
// another window) is not, and is told so instead.
TEST_F(MainContextTest, ACardOfAnotherPasswordEndsInDataErrorAStoreOfAnotherPasswordIsTold) {
  Store({"邮箱", 1, 1, LettersAcross(1, 1)});  // the store's password: "pw"
  state.Vault.BeginClassic("other");
  Store({"工行", 2, 2, LettersAcross(2, 2)});
  state.Vault.BeginClassic("pw");
  ShowCard(ctx, "工行");
  EXPECT_GBK_EQ(platform.LastMessage(), "数据错误！");
  EXPECT_GBK_EQ(grid.GetCellText(1, 1), "");

  state.Vault.BeginClassic("other");
  platform.answers = {MsgAnswer::kNo};
  ShowCard(ctx, "邮箱");
  EXPECT_GBK_EQ(platform.LastMessage(), kSecretChangedMessage);
  EXPECT_GBK_EQ(grid.GetCellText(1, 1), "");
  EXPECT_EQ(platform.restarts, 0);
}

TEST_F(MainContextTest, CardListSelectionShowsThePickedCardAndNamesIt) {
  Store({"甲卡", 1, 1, LabelledCells({"A"}, {"1"}), "s1"});
  Store({"乙卡", 2, 1, LabelledCells({"X"}, {"1", "2"}), "s2"});
  ShowCardList(ctx, {"甲卡", "乙卡"}, 0);
  view.SelectCard(1);  // the user's pick
  OnCardListSelected(ctx);
  EXPECT_GBK_EQ(view.StatusText(), " 当前密保卡：乙卡");
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_GBK_EQ(grid.GetCellText(2, 1), "r2c1");
  EXPECT_GBK_EQ(view.SerialText(), "s2");
}

}  // namespace
}  // namespace tessaly
