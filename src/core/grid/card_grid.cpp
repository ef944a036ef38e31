#include "core/grid/card_grid.h"

#include <algorithm>
#include <climits>

#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

const std::string kNoText;

static_assert(CardGrid::kMaxCells * CardGrid::kMaxCellPixels + CardGrid::kDefaultColumnWidth <=
              INT_MAX);

bool IsHeader(int row, int col) { return row == 0 || col == 0; }

Cell DefaultCell(int row, int col) {
  Cell c;
  c.back_colour = IsHeader(row, col) ? colours::kHeaderBack : colours::kWhite;
  return c;
}

}  // namespace

CardGrid::CardGrid() { ResetGrid(); }

void CardGrid::WipeCellTexts() {
  for (Cell& cell : cells_) {
    SecureWipe(cell.text);
    cell.unstorable = 0;
  }
  SecureWipe(serial_);
}

void CardGrid::SetSerial(std::string_view serial) {
  SecureWipe(serial_);
  serial_.assign(serial);
}

void CardGrid::ResetGrid() { Rebuild(rows_, cols_); }

void CardGrid::ResetGrid(int rows, int cols) {
  const auto [new_rows, new_cols] = CountsFor(rows, cols);
  Rebuild(new_rows, new_cols);
}

void CardGrid::Rebuild(int rows, int cols) {
  // The texts of the card shown before go first, whatever follows: they would stay in the freed
  // or reused table, and on the screen beside another card's name if an allocation failed.
  WipeCellTexts();
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // The table held is reused when it is big enough: it is kept at the largest card shown (at
  // most kMaxCells cells, a few megabytes), so going back and forth between a large card and a
  // small one allocates nothing. Everything that may allocate comes before the first change, so
  // a failed allocation leaves the grid at its counts, with its texts wiped.
  std::vector<Cell> fresh;
  const bool reuse = count <= cells_.capacity();
  if (!reuse) fresh.reserve(count);
  std::vector<int> heights(static_cast<std::size_t>(rows), kDefaultRowHeight);
  std::vector<int> widths(static_cast<std::size_t>(cols), kDefaultColumnWidth);
  if (reuse) {
    cells_.clear();
  } else {
    cells_.swap(fresh);
  }
  // Made in place, each as DefaultCell makes it: a card of many thousand cells is shown at once.
  cells_.resize(count);
  if (count > 0) {
    for (int c = 0; c < cols; ++c) cells_[static_cast<std::size_t>(c)] = DefaultCell(0, c);
    for (int r = 1; r < rows; ++r) {
      cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols)] = DefaultCell(r, 0);
    }
  }
  row_heights_.swap(heights);
  col_widths_.swap(widths);
  rows_ = rows;
  cols_ = cols;
  cursor_row_ = -1;
  cursor_col_ = -1;
  editing_ = false;
}

void CardGrid::Resize(int rows, int cols) {
  // Build the new table first so a failed allocation leaves the grid as it was.
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (r < rows_ && c < cols_)
        cells.push_back(std::move(At(r, c)));
      else
        cells.push_back(DefaultCell(r, c));
    }
  }
  // The cells moved out keep the bytes of short texts (they live inside the cell).
  WipeCellTexts();
  cells_ = std::move(cells);
  row_heights_.resize(static_cast<std::size_t>(rows), kDefaultRowHeight);
  col_widths_.resize(static_cast<std::size_t>(cols), kDefaultColumnWidth);
  rows_ = rows;
  cols_ = cols;
  if (cursor_row_ >= rows_ || cursor_col_ >= cols_) {
    cursor_row_ = -1;
    cursor_col_ = -1;
  }
}

void CardGrid::SetRowCount(int n) {
  if (n > 0 && n != rows_ && static_cast<long long>(n) * cols_ <= kMaxCells) Resize(n, cols_);
}

void CardGrid::SetColCount(int n) {
  if (n > 0 && n != cols_ && static_cast<long long>(rows_) * n <= kMaxCells) Resize(rows_, n);
}

std::pair<int, int> CardGrid::CountsFor(int rows, int cols) const {
  // The counts the two setters would give one after the other (a shrinking column count first,
  // so that the rows are checked against it; each ignored on its own when out of range).
  int new_rows = rows_, new_cols = cols_;
  const auto set_rows = [&](int n) {
    if (n > 0 && static_cast<long long>(n) * new_cols <= kMaxCells) new_rows = n;
  };
  const auto set_cols = [&](int n) {
    if (n > 0 && static_cast<long long>(new_rows) * n <= kMaxCells) new_cols = n;
  };
  if (cols > 0 && cols < cols_) {
    set_cols(cols);
    set_rows(rows);
  } else {
    set_rows(rows);
    set_cols(cols);
  }
  return {new_rows, new_cols};
}

void CardGrid::SetRowAndColCount(int rows, int cols) {
  // Made as one new table instead of two: a large card is one allocation of its cells, not two.
  const auto [new_rows, new_cols] = CountsFor(rows, cols);
  if (new_rows != rows_ || new_cols != cols_) Resize(new_rows, new_cols);
}

int CardGrid::RowHeight(int row) const {
  return row >= 0 && row < rows_ ? row_heights_[static_cast<std::size_t>(row)] : 0;
}

int CardGrid::ColumnWidth(int col) const {
  return col >= 0 && col < cols_ ? col_widths_[static_cast<std::size_t>(col)] : 0;
}

void CardGrid::SetRowHeight(int row, int pixels) {
  if (row >= 0 && row < rows_)
    row_heights_[static_cast<std::size_t>(row)] = std::clamp(pixels, 0, kMaxCellPixels);
}

void CardGrid::SetColumnWidth(int col, int pixels) {
  if (col >= 0 && col < cols_)
    col_widths_[static_cast<std::size_t>(col)] = std::clamp(pixels, 0, kMaxCellPixels);
}

bool CardGrid::Contains(int row, int col) const {
  return row >= 0 && row < rows_ && col >= 0 && col < cols_;
}

const std::string& CardGrid::GetCellText(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->text : kNoText;
}

void CardGrid::SetCellText(int row, int col, std::string text, char32_t unstorable) {
  if (!Contains(row, col)) return;
  Cell& cell = At(row, col);
  SecureWipe(cell.text);
  cell.text = std::move(text);
  // Moved from, text keeps a short text's bytes, or gets the cell's old storage.
  SecureWipe(text);
  cell.unstorable = unstorable;
}

const Cell* CardGrid::CellAt(int row, int col) const {
  if (!Contains(row, col)) return nullptr;
  return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                 static_cast<std::size_t>(col)];
}

bool CardGrid::Clip(CellRange& r) const {
  if (r.last_row == -1) r.last_row = r.first_row;
  if (r.last_col == -1) r.last_col = r.first_col;
  if (!Contains(r.first_row, r.first_col)) return false;
  if (r.last_row < r.first_row || r.last_col < r.first_col) return false;
  r.last_row = std::min(r.last_row, rows_ - 1);
  r.last_col = std::min(r.last_col, cols_ - 1);
  return true;
}

template <class F>
void CardGrid::ForRange(CellRange r, F f) {
  if (!Clip(r)) return;
  for (int row = r.first_row; row <= r.last_row; ++row)
    for (int col = r.first_col; col <= r.last_col; ++col) f(At(row, col));
}

void CardGrid::SetRangeAlignment(CellRange r, Align a) {
  ForRange(r, [a](Cell& c) { c.align = a; });
}

void CardGrid::SetRangeTextColour(CellRange r, Colour colour) {
  ForRange(r, [colour](Cell& c) { c.text_colour = colour; });
}

void CardGrid::SetRangeBackColour(CellRange r, Colour colour) {
  ForRange(r, [colour](Cell& c) { c.back_colour = colour; });
}

void CardGrid::SetRangeMasked(CellRange r, bool masked) {
  ForRange(r, [masked](Cell& c) { c.masked = masked; });
}

bool CardGrid::SetCursor(int row, int col) {
  const bool clear = row == -1 && col == -1;
  if (!clear && !Contains(row, col)) return false;
  if (row == cursor_row_ && col == cursor_col_) return false;
  cursor_row_ = row;
  cursor_col_ = col;
  return true;
}

std::string CardGrid::DisplayText(int row, int col) const {
  const Cell* c = CellAt(row, col);
  if (!c) return {};
  return c->masked ? std::string(c->text.size(), '*') : c->text;
}

int CardGrid::RowTop(int row) const {
  int y = 0;
  for (int r = 0; r < row && r < rows_; ++r) y += row_heights_[static_cast<std::size_t>(r)];
  return y;
}

int CardGrid::ColumnLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col && c < cols_; ++c) x += col_widths_[static_cast<std::size_t>(c)];
  return x;
}

bool CardGrid::HitTest(int x, int y, int& row, int& col, int dpi) const {
  if (x < 0 || y < 0) return false;
  int r = 0;
  for (int top = 0; r < rows_; ++r) {
    top += row_heights_[static_cast<std::size_t>(r)];
    if (y < ScaleToDpi(top, dpi)) break;
  }
  int c = 0;
  for (int left = 0; c < cols_; ++c) {
    left += col_widths_[static_cast<std::size_t>(c)];
    if (x < ScaleToDpi(left, dpi)) break;
  }
  if (r >= rows_ || c >= cols_) return false;
  row = r;
  col = c;
  return true;
}

}  // namespace tessaly
