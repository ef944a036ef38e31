#include "core/grid/card_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "unit/card_view_fixture.h"

namespace tessaly {
namespace {

using testing::MaskPicture;

struct RangeCase {
  const char* what;
  CellRange range;
  std::vector<std::string> masked;  // on a 4 x 3 grid
};

struct GridCountCase {
  const char* what;
  int rows, cols;  // from a 3 x 4 grid
  int want_rows, want_cols;
};
const GridCountCase kGridCountCases[] = {
    {"both grow", 5, 6, 5, 6},
    {"both shrink", 2, 2, 2, 2},
    {"rows grow, columns shrink", 6, 2, 6, 2},
    {"the same", 3, 4, 3, 4},
    {"no rows: only the columns change", 0, 7, 3, 7},
    {"no columns: only the rows change", 8, -1, 8, 4},
    {"rows that fit only beside the fewer columns", 50000, 2, 50000, 2},
    {"rows that never fit: only the columns change", 100000, 3, 3, 3},
    {"columns too many beside the new rows: only the rows change", 25000, 5, 25000, 4},
};

// Both counts at once give what setting them one after the other gives (a shrinking column
// count first, each count ignored on its own when out of range), and the cells in both tables
// keep their texts.
TEST(CardGridCounts, BothAtOnceAreTheTwoSettersInTurn) {
  for (const GridCountCase& c : kGridCountCases) {
    SCOPED_TRACE(c.what);
    CardGrid grid;
    grid.SetRowAndColCount(3, 4);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) grid.SetCellText(r, col, std::to_string(r * 10 + col));
    grid.SetRowAndColCount(c.rows, c.cols);
    ASSERT_EQ(grid.RowCount(), c.want_rows);
    ASSERT_EQ(grid.ColCount(), c.want_cols);
    for (int r = 0; r < std::min(3, c.want_rows); ++r) {
      for (int col = 0; col < std::min(4, c.want_cols); ++col) {
        EXPECT_EQ(grid.GetCellText(r, col), std::to_string(r * 10 + col));
      }
    }
    if (c.want_rows > 3) {
      EXPECT_EQ(grid.GetCellText(3, 0), "");
    }
  }
}

// A card shown: the grid at the counts the setters give, every cell, size and mark as a new
// grid's, whatever the card before left in it (a larger table reused, a smaller one outgrown).
TEST(CardGridCounts, AResetToCountsIsANewGridOfThoseCounts) {
  const auto fill = [](CardGrid& grid) {
    const CellRange all{0, 0, grid.RowCount() - 1, grid.ColCount() - 1};
    grid.SetRangeMasked(all, true);
    grid.SetRangeAlignment(all, Align::kRight);
    grid.SetRangeTextColour(all, colours::kBlue);
    grid.SetRangeBackColour(all, colours::kHighlightBack);
    for (int r = 0; r < std::min(grid.RowCount(), 40); ++r) {
      grid.SetRowHeight(r, 30);
      for (int col = 0; col < grid.ColCount(); ++col) grid.SetCellText(r, col, "shown before");
    }
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetColumnWidth(col, 70);
    grid.SetCursor(1, 1);
    grid.SetInPlaceEditing(true);
  };
  for (const GridCountCase& c : kGridCountCases) {
    SCOPED_TRACE(c.what);
    for (const int before_rows : {3, 40}) {
      CardGrid grid;
      if (before_rows == 40) {
        // A larger card first, whose table the later ones reuse.
        grid.SetRowAndColCount(40, 40);
        fill(grid);
        grid.ResetGrid(3, 4);
      } else {
        grid.SetRowAndColCount(3, 4);
      }
      fill(grid);
      grid.ResetGrid(c.rows, c.cols);
      ASSERT_EQ(grid.RowCount(), c.want_rows);
      ASSERT_EQ(grid.ColCount(), c.want_cols);
      EXPECT_EQ(grid.CursorRow(), -1);
      EXPECT_FALSE(grid.InPlaceEditing());
      for (int r = 0; r < c.want_rows; ++r) ASSERT_EQ(grid.RowHeight(r), 18) << r;
      for (int col = 0; col < c.want_cols; ++col) ASSERT_EQ(grid.ColumnWidth(col), 40) << col;
      for (int r = 0; r < c.want_rows; ++r) {
        for (int col = 0; col < c.want_cols; ++col) {
          const Cell& cell = *grid.CellAt(r, col);
          const bool header = r == 0 || col == 0;
          ASSERT_TRUE(cell.text.empty() && !cell.masked && cell.align == Align::kLeft &&
                      cell.text_colour == colours::kBlack &&
                      cell.back_colour == (header ? colours::kHeaderBack : colours::kWhite))
              << r << "," << col;
        }
      }
    }
  }
}

class RangeRules : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeRules, MaskExactlyTheCellsOfTheClippedRange) {
  CardGrid grid;
  grid.SetRowCount(4);
  grid.SetColCount(3);
  grid.SetRangeMasked(GetParam().range, true);
  EXPECT_EQ(MaskPicture(grid), GetParam().masked) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    CardGrid, RangeRules,
    ::testing::Values(
        RangeCase{"block", {1, 1, 2, 2}, {"...", ".**", ".**", "..."}},
        RangeCase{"omitted last row and column", {2, 1}, {"...", "...", ".*.", "..."}},
        RangeCase{"omitted last column only", {1, 2, 3}, {"...", "..*", "..*", "..*"}},
        RangeCase{"last row and column beyond the grid", {2, 1, 99, 99}, {"...", "...", ".**", ".**"}},
        RangeCase{"whole grid", {0, 0, 3, 2}, {"***", "***", "***", "***"}},
        RangeCase{"first row past the end", {4, 0, 4, 2}, {"...", "...", "...", "..."}},
        RangeCase{"first column past the end", {0, 3, 3, 3}, {"...", "...", "...", "..."}},
        RangeCase{"negative first row", {-1, 0, 3, 2}, {"...", "...", "...", "..."}},
        RangeCase{"last row before the first", {2, 0, 1, 2}, {"...", "...", "...", "..."}},
        RangeCase{"last column before the first", {0, 2, 3, 1}, {"...", "...", "...", "..."}}));

TEST(CardGrid, EveryRangeOperationFollowsTheSameRules) {
  CardGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(3);
  const CellRange beyond{1, 1, 50, 50};
  const CellRange outside{3, 0, 3, 2};
  grid.SetRangeAlignment(beyond, Align::kRight);
  grid.SetRangeTextColour(beyond, colours::kBlue);
  grid.SetRangeBackColour(beyond, colours::kHighlightBack);
  grid.SetRangeAlignment(outside, Align::kCentre);
  grid.SetRangeTextColour(outside, colours::kRed);
  grid.SetRangeBackColour(outside, colours::kRed);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const Cell& cell = *grid.CellAt(r, c);
      const bool inside = r >= 1 && c >= 1;
      EXPECT_EQ(cell.align, inside ? Align::kRight : Align::kLeft) << r << "," << c;
      EXPECT_EQ(cell.text_colour, inside ? colours::kBlue : colours::kBlack) << r << "," << c;
      EXPECT_EQ(cell.back_colour, inside ? colours::kHighlightBack : colours::kHeaderBack)
          << r << "," << c;
    }
  }
}

TEST(CardGrid, StartsInTheFormsConfiguration) {
  CardGrid grid;
  EXPECT_EQ(grid.RowCount(), 11);
  EXPECT_EQ(grid.ColCount(), 9);
  EXPECT_EQ(grid.Width(), 364);
  EXPECT_EQ(grid.Height(), 202);
  EXPECT_EQ(grid.CursorRow(), -1);
  EXPECT_EQ(grid.CursorColumn(), -1);
  EXPECT_FALSE(grid.InPlaceEditing());
  EXPECT_EQ(grid.CellAt(0, 5)->back_colour, colours::kHeaderBack);
  EXPECT_EQ(grid.CellAt(7, 0)->back_colour, colours::kHeaderBack);
  EXPECT_EQ(grid.CellAt(7, 5)->back_colour, colours::kWhite);
}

TEST(CardGrid, ResetDropsEveryCellSettingButKeepsTheCounts) {
  CardGrid grid;
  grid.SetRowCount(4);
  grid.SetColCount(5);
  grid.SetRowHeight(0, 30);
  grid.SetRowHeight(2, 25);
  grid.SetColumnWidth(0, 60);
  grid.SetColumnWidth(4, 70);
  const CellRange all{0, 0, 3, 4};
  grid.SetRangeTextColour(all, colours::kBlue);
  grid.SetRangeBackColour(all, colours::kHighlightBack);
  grid.SetRangeAlignment(all, Align::kCentre);
  grid.SetRangeMasked(all, true);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) grid.SetCellText(r, c, "x");
  grid.SetCursor(2, 3);
  grid.SetInPlaceEditing(true);
  grid.SetWidth(500);

  grid.ResetGrid();

  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.Width(), 500);
  EXPECT_EQ(grid.CursorRow(), -1);
  EXPECT_EQ(grid.CursorColumn(), -1);
  EXPECT_FALSE(grid.InPlaceEditing());
  for (int r = 0; r < 4; ++r) EXPECT_EQ(grid.RowHeight(r), 18) << r;
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid.ColumnWidth(c), 40) << c;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      const Cell& cell = *grid.CellAt(r, c);
      EXPECT_EQ(cell.text, "") << r << "," << c;
      EXPECT_FALSE(cell.masked) << r << "," << c;
      EXPECT_EQ(cell.align, Align::kLeft) << r << "," << c;
      EXPECT_EQ(cell.text_colour, colours::kBlack) << r << "," << c;
      EXPECT_EQ(cell.back_colour, r == 0 || c == 0 ? colours::kHeaderBack : colours::kWhite)
          << r << "," << c;
    }
  }
}

TEST(CardGrid, CountsOfZeroOrLessAreIgnored) {
  CardGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(2);
  for (int n : {0, -1, -100}) {
    grid.SetRowCount(n);
    grid.SetColCount(n);
    EXPECT_EQ(grid.RowCount(), 3) << n;
    EXPECT_EQ(grid.ColCount(), 2) << n;
  }
  grid.SetRowCount(1);
  grid.SetColCount(1);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.ColCount(), 1);
}

TEST(CardGrid, GrowingAddsDefaultRowsAndColumnsAndKeepsTheOldCells) {
  CardGrid grid;
  grid.SetRowCount(2);
  grid.SetColCount(2);
  grid.SetRowHeight(1, 30);
  grid.SetColumnWidth(1, 50);
  grid.SetCellText(1, 1, "kept");
  grid.SetCellText(0, 1, "B");

  grid.SetRowCount(4);
  grid.SetColCount(3);

  EXPECT_EQ(grid.GetCellText(1, 1), "kept");
  EXPECT_EQ(grid.GetCellText(0, 1), "B");
  EXPECT_EQ(grid.RowHeight(1), 30);
  EXPECT_EQ(grid.ColumnWidth(1), 50);
  EXPECT_EQ(grid.RowHeight(3), 18);
  EXPECT_EQ(grid.ColumnWidth(2), 40);
  EXPECT_EQ(grid.CellAt(3, 0)->back_colour, colours::kHeaderBack);
  EXPECT_EQ(grid.CellAt(0, 2)->back_colour, colours::kHeaderBack);
  EXPECT_EQ(grid.CellAt(3, 2)->back_colour, colours::kWhite);
  EXPECT_EQ(grid.GetCellText(3, 2), "");
}

TEST(CardGrid, ShrinkingBelowTheCursorLeavesNoCellCurrent) {
  CardGrid grid;
  ASSERT_TRUE(grid.SetCursor(8, 2));
  grid.SetColCount(5);
  EXPECT_EQ(grid.CursorRow(), 8);
  grid.SetRowCount(8);
  EXPECT_EQ(grid.CursorRow(), -1);
  EXPECT_EQ(grid.CursorColumn(), -1);
}

TEST(CardGrid, CellsOutsideTheGridReadEmptyAndIgnoreWrites) {
  CardGrid grid;
  grid.SetRowCount(2);
  grid.SetColCount(2);
  for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
    grid.SetCellText(r, c, "lost");
    EXPECT_EQ(grid.GetCellText(r, c), "") << r << "," << c;
    EXPECT_EQ(grid.CellAt(r, c), nullptr) << r << "," << c;
    EXPECT_EQ(grid.DisplayText(r, c), "") << r << "," << c;
  }
}

TEST(CardGrid, CursorAcceptsCellsInsideTheGridAndTheEmptyCursor) {
  CardGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(3);
  EXPECT_TRUE(grid.SetCursor(2, 1));
  EXPECT_FALSE(grid.SetCursor(2, 1)) << "same cell is no change";
  EXPECT_FALSE(grid.SetCursor(3, 1));
  EXPECT_FALSE(grid.SetCursor(1, -1));
  EXPECT_EQ(grid.CursorRow(), 2);
  EXPECT_EQ(grid.CursorColumn(), 1);
  EXPECT_TRUE(grid.SetCursor(-1, -1));
  EXPECT_EQ(grid.CursorRow(), -1);
}

TEST(CardGrid, MaskedCellsShowOneStarPerByteAndKeepTheirText) {
  const struct {
    std::string text, shown;
  } cases[] = {{"ab", "**"}, {"中", "**"}, {"A中1", "****"}, {"", ""}};
  for (const auto& tc : cases) {
    CardGrid grid;
    grid.SetCellText(1, 1, tc.text);
    EXPECT_EQ(grid.DisplayText(1, 1), tc.text);
    grid.SetRangeMasked({1, 1}, true);
    EXPECT_EQ(grid.DisplayText(1, 1), tc.shown);
    EXPECT_EQ(grid.GetCellText(1, 1), tc.text);
  }
}

// At 96 DPI the edges are at 40, 80, 110 and 18, 38, 56; at 150 % the point is in screen pixels
// and they lie at 60, 120, 165 and 27, 57, 84.
TEST(CardGrid, HitTestFollowsRowHeightsAndColumnWidthsAtEachScale) {
  CardGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(3);
  grid.SetRowHeight(1, 20);
  grid.SetColumnWidth(2, 30);
  EXPECT_EQ(grid.RowTop(2), 38);
  EXPECT_EQ(grid.ColumnLeft(2), 80);
  const struct {
    int dpi, x, y;
    bool hit;
    int row, col;
  } cases[] = {{96, 0, 0, true, 0, 0},      {96, 39, 17, true, 0, 0},   {96, 40, 18, true, 1, 1},
               {96, 79, 37, true, 1, 1},    {96, 80, 38, true, 2, 2},   {96, 109, 55, true, 2, 2},
               {96, 110, 10, false, 0, 0},  {96, 10, 56, false, 0, 0},  {96, -1, 5, false, 0, 0},
               {144, 59, 26, true, 0, 0},   {144, 60, 27, true, 1, 1},  {144, 119, 56, true, 1, 1},
               {144, 120, 57, true, 2, 2},  {144, 164, 83, true, 2, 2}, {144, 165, 10, false, 0, 0},
               {144, 10, 84, false, 0, 0},  {144, -1, 5, false, 0, 0}};
  for (const auto& tc : cases) {
    int row = -7, col = -7;
    EXPECT_EQ(grid.HitTest(tc.x, tc.y, row, col, tc.dpi), tc.hit)
        << tc.x << "," << tc.y << " at " << tc.dpi;
    if (tc.hit) {
      EXPECT_EQ(row, tc.row) << tc.x << "," << tc.y << " at " << tc.dpi;
      EXPECT_EQ(col, tc.col) << tc.x << "," << tc.y << " at " << tc.dpi;
    }
  }
}

// A hand-edited store can give any 32-bit 行高 or 列宽; the grid's geometry sums them, and must
// still give every row and column a place below or right of the one before it.
TEST(CardGrid, ExtremeSizesKeepRowsAndColumnsInOrder) {
  struct Shape {
    int rows, cols;
  };
  for (const Shape shape : {Shape{1000, 100}, Shape{100000, 1}}) {
    for (const int pixels : {INT32_MAX, INT32_MAX / 2, 1 << 20, -1, -40, INT32_MIN}) {
      SCOPED_TRACE(::testing::Message() << shape.rows << "x" << shape.cols << " " << pixels);
      CardGrid grid;
      grid.SetColCount(shape.cols);
      grid.SetRowCount(shape.rows);
      grid.SetColCount(shape.cols);
      ASSERT_EQ(grid.RowCount(), shape.rows);
      ASSERT_EQ(grid.ColCount(), shape.cols);
      for (int r = 1; r < grid.RowCount(); ++r) grid.SetRowHeight(r, pixels);
      for (int c = 1; c < grid.ColCount(); ++c) grid.SetColumnWidth(c, pixels);
      // Every top is the exact sum of the heights above it (so none wrapped), checked at a few
      // rows because each RowTop walks the rows above.
      std::vector<std::int64_t> tops{0}, lefts{0};
      for (int r = 0; r < grid.RowCount(); ++r) {
        ASSERT_GE(grid.RowHeight(r), 0) << r;
        tops.push_back(tops.back() + grid.RowHeight(r));
      }
      for (int c = 0; c < grid.ColCount(); ++c) {
        ASSERT_GE(grid.ColumnWidth(c), 0) << c;
        lefts.push_back(lefts.back() + grid.ColumnWidth(c));
      }
      for (const int r : {1, 2, 3, shape.rows / 2, shape.rows - 1, shape.rows})
        EXPECT_EQ(grid.RowTop(r), tops[static_cast<std::size_t>(r)]) << r;
      for (const int c : {1, shape.cols / 2, shape.cols - 1, shape.cols})
        EXPECT_EQ(grid.ColumnLeft(c), lefts[static_cast<std::size_t>(c)]) << c;
      const int last_row = grid.RowCount() - 1, last_col = grid.ColCount() - 1;
      int row = -7, col = -7;
      if (grid.RowHeight(last_row) > 0 && grid.ColumnWidth(last_col) > 0) {
        ASSERT_TRUE(grid.HitTest(grid.ColumnLeft(last_col), grid.RowTop(last_row), row, col));
        EXPECT_EQ(row, last_row);
        EXPECT_EQ(col, last_col);
      }
    }
  }
}

}  // namespace
}  // namespace tessaly
