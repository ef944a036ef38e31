#pragma once
// The grid as a screen reader gets it: a table whose children are the data cells, row by row,
// numbered from 1 (the numbering accessibility clients use for the children of one object, 0
// being the table itself). Each cell is named by its coordinate and valued by what the grid draws,
// except that a masked cell reads as hidden: its stars would only tell the code's length.
// The header row and column are not children: their labels are in every cell's name.
#include <string>

#include "core/grid/card_grid.h"

namespace tessaly::access {

// The value of a masked cell, never its code nor its length.
inline constexpr char kHiddenCellValue[] = "已隐藏";

// The number of data cells; 0 when the grid has only its headers.
long CellChildCount(const CardGrid& grid);
// The data cell of a child id; false for 0, a negative id or one beyond the data cells.
bool ChildCell(const CardGrid& grid, long child, int& row, int& col);
// The child id of a data cell; 0 for a header cell or a cell outside the grid.
long CellChild(const CardGrid& grid, int row, int col);

// The coordinate, as the status bar names the picked cell ("B3", "C5").
std::string CellName(const CardGrid& grid, int row, int col);
// The text as drawn, or kHiddenCellValue for a masked cell.
std::string CellValue(const CardGrid& grid, int row, int col);

enum class Direction { kUp, kDown, kLeft, kRight, kNext, kPrevious, kFirst, kLast };
// The child reached from child in a direction (kFirst and kLast ignore child); 0 when there is
// none: past an edge, from an id that names no cell, or in a grid without data cells. kNext and
// kPrevious go in reading order, from a row's end to the next row's start.
long Neighbour(const CardGrid& grid, long child, Direction direction);

}  // namespace tessaly::access
