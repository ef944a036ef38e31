#include "core/ui/grid_accessibility.h"

#include "core/ui/selection.h"

namespace tessaly::access {

namespace {

int DataRows(const CardGrid& grid) { return grid.RowCount() > 1 ? grid.RowCount() - 1 : 0; }
int DataCols(const CardGrid& grid) { return grid.ColCount() > 1 ? grid.ColCount() - 1 : 0; }

}  // namespace

long CellChildCount(const CardGrid& grid) {
  return static_cast<long>(DataRows(grid)) * DataCols(grid);
}

bool ChildCell(const CardGrid& grid, long child, int& row, int& col) {
  if (child < 1 || child > CellChildCount(grid)) return false;
  const long index = child - 1;
  row = static_cast<int>(index / DataCols(grid)) + 1;
  col = static_cast<int>(index % DataCols(grid)) + 1;
  return true;
}

long CellChild(const CardGrid& grid, int row, int col) {
  if (row < 1 || col < 1 || !grid.Contains(row, col)) return 0;
  return static_cast<long>(row - 1) * DataCols(grid) + col;
}

std::string CellName(const CardGrid& grid, int row, int col) {
  return CoordinateText(grid, row, col);
}

std::string CellValue(const CardGrid& grid, int row, int col) {
  const Cell* cell = grid.CellAt(row, col);
  if (!cell) return {};
  if (cell->masked) return kHiddenCellValue;
  return grid.DisplayText(row, col);
}

long Neighbour(const CardGrid& grid, long child, Direction direction) {
  const long count = CellChildCount(grid);
  if (count == 0) return 0;
  if (direction == Direction::kFirst) return 1;
  if (direction == Direction::kLast) return count;
  int row = 0, col = 0;
  if (!ChildCell(grid, child, row, col)) return 0;
  switch (direction) {
    case Direction::kUp: --row; break;
    case Direction::kDown: ++row; break;
    case Direction::kLeft: --col; break;
    case Direction::kRight: ++col; break;
    case Direction::kNext: return child < count ? child + 1 : 0;
    case Direction::kPrevious: return child > 1 ? child - 1 : 0;
    case Direction::kFirst:
    case Direction::kLast: break;
  }
  return CellChild(grid, row, col);
}

}  // namespace tessaly::access
