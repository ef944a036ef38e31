#include "core/ui/grid_accessibility.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "fake/gbk_print.h"

namespace tessaly::access {
namespace {

// Letters A.. across the header row and numbers 1.. down the header column, each data cell
// holding its own coordinate in lower case, as a card of that shape would.
CardGrid AccessLabelledGrid(int data_rows, int data_cols) {
  CardGrid grid;
  grid.ResetGrid(data_rows + 1, data_cols + 1);
  for (int c = 1; c <= data_cols; ++c) grid.SetCellText(0, c, std::string(1, char('A' + c - 1)));
  for (int r = 1; r <= data_rows; ++r) grid.SetCellText(r, 0, std::to_string(r));
  for (int r = 1; r <= data_rows; ++r)
    for (int c = 1; c <= data_cols; ++c)
      grid.SetCellText(r, c, std::string(1, char('a' + c - 1)) + std::to_string(r));
  return grid;
}

TEST(GridAccessibility, EveryDataCellIsOneChildRowByRowAndNoHeaderIsAny) {
  const CardGrid grid = AccessLabelledGrid(10, 8);
  ASSERT_EQ(CellChildCount(grid), 80);
  std::set<std::pair<int, int>> seen;
  for (long child = 1; child <= 80; ++child) {
    int row = -1, col = -1;
    ASSERT_TRUE(ChildCell(grid, child, row, col)) << child;
    EXPECT_TRUE(row >= 1 && row <= 10 && col >= 1 && col <= 8) << child;
    EXPECT_EQ(CellChild(grid, row, col), child) << row << "," << col;
    seen.insert({row, col});
  }
  EXPECT_EQ(seen.size(), 80u);
  int row = -1, col = -1;
  ASSERT_TRUE(ChildCell(grid, 11, row, col));
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(2, 3)) << "the second row's third cell";

  for (const long none : {0L, -1L, 81L}) EXPECT_FALSE(ChildCell(grid, none, row, col)) << none;
  const std::pair<int, int> not_children[] = {{0, 0}, {0, 3}, {4, 0}, {11, 1}, {1, 9}, {-1, 2}};
  for (const auto& [r, c] : not_children) EXPECT_EQ(CellChild(grid, r, c), 0) << r << "," << c;

  CardGrid headers_only;
  headers_only.ResetGrid(1, 1);
  EXPECT_EQ(CellChildCount(headers_only), 0);
  EXPECT_FALSE(ChildCell(headers_only, 1, row, col));
  EXPECT_EQ(Neighbour(headers_only, 1, Direction::kFirst), 0);
}

TEST(GridAccessibility, ACellIsNamedByItsCoordinateAndAMaskedOneReadsAsHiddenNeverItsCode) {
  CardGrid grid = AccessLabelledGrid(4, 4);
  grid.SetCellText(2, 3, "密码");
  grid.SetRangeMasked({1, 1, 4, 4}, true);
  grid.SetRangeMasked({3, 2}, false);

  EXPECT_GBK_EQ(CellName(grid, 3, 2), "B3");
  EXPECT_GBK_EQ(CellValue(grid, 3, 2), "b3");
  EXPECT_GBK_EQ(CellName(grid, 2, 3), "C2") << "masked cells keep their names";
  EXPECT_GBK_EQ(CellValue(grid, 2, 3), kHiddenCellValue);
  EXPECT_GBK_EQ(CellValue(grid, 1, 1), kHiddenCellValue) << "not its stars, which tell the length";

  grid.SetCellText(1, 4, "");
  grid.SetRangeMasked({1, 4}, false);
  EXPECT_GBK_EQ(CellValue(grid, 1, 4), "") << "an empty cell reads empty";
  EXPECT_GBK_EQ(CellValue(grid, 9, 9), "");
}

TEST(GridAccessibility, NavigationStopsAtTheEdgesAndReadsOnAcrossRows) {
  const CardGrid grid = AccessLabelledGrid(3, 3);  // children 1 2 3 / 4 5 6 / 7 8 9
  const struct {
    long from;
    Direction direction;
    long to;
  } cases[] = {
      {1, Direction::kUp, 0},    {1, Direction::kLeft, 0},     {1, Direction::kRight, 2},
      {1, Direction::kDown, 4},  {1, Direction::kPrevious, 0}, {3, Direction::kRight, 0},
      {3, Direction::kNext, 4},  {4, Direction::kPrevious, 3}, {5, Direction::kUp, 2},
      {5, Direction::kLeft, 4},  {9, Direction::kDown, 0},     {9, Direction::kNext, 0},
      {7, Direction::kFirst, 1}, {0, Direction::kLast, 9},     {10, Direction::kUp, 0},
      {0, Direction::kNext, 0},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(Neighbour(grid, tc.from, tc.direction), tc.to)
        << "from " << tc.from << " direction " << static_cast<int>(tc.direction);
}

}  // namespace
}  // namespace tessaly::access
