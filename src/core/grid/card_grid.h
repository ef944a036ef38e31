#pragma once
// The model behind the main window's grid: one header row and one header column (row 0 and
// column 0), cells addressed by (row, column) from 0, counts including the headers.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/dpi_scale.h"

namespace tessaly {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

namespace colours {
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kGreen{0, 128, 0};
inline constexpr Colour kGridLine{192, 192, 192};
inline constexpr Colour kHeaderBack{236, 233, 216};
inline constexpr Colour kHighlightBack{236, 236, 236};
inline constexpr Colour kSelectionBack{49, 106, 197};
}  // namespace colours

enum class Align { kLeft, kCentre, kRight };

struct CellRange {
  int first_row = 0;
  int first_col = 0;
  int last_row = -1;  // -1: same as first_row
  int last_col = -1;  // -1: same as first_col
};

struct Cell {
  std::string text;  // GBK, always in clear
  Colour text_colour = colours::kBlack;
  Colour back_colour = colours::kWhite;
  Align align = Align::kLeft;
  bool masked = false;
  // A character typed into the cell that GBK cannot hold ('?' stands for it in text), so the
  // cell cannot be stored as typed; 0 when none.
  char32_t unstorable = 0;
};

class CardGrid {
 public:
  static constexpr int kDefaultRowHeight = 18;
  static constexpr int kDefaultColumnWidth = 40;
  static constexpr int kFormRows = 11;
  static constexpr int kFormCols = 9;
  static constexpr int kFormWidth = 364;
  static constexpr int kFormHeight = 202;
  // A stored card can hold only a few thousand cells; a count that would need more than this (a
  // hand-edited store) is refused like a count of 0, so loading it ends in a data error instead
  // of exhausting memory.
  static constexpr long long kMaxCells = 100000;
  // Row heights and column widths are kept within 0..kMaxCellPixels, so the offsets summed for
  // drawing and hit testing stay inside int even for kMaxCells rows of a hand-edited 行高.
  static constexpr int kMaxCellPixels = 16384;

  CardGrid();

  // Every cell, row height, column width, mark and the cursor as a new grid has them, at the
  // counts it holds now (the grid's own width and height stay).
  void ResetGrid();
  // The same at the counts SetRowAndColCount(rows, cols) would give after ResetGrid() (a count it
  // refuses keeps the one held now), built as one table: showing a card makes no table at the
  // size of the card shown before, and reuses the one it has when that is big enough.
  void ResetGrid(int rows, int cols);

  int RowCount() const { return rows_; }
  int ColCount() const { return cols_; }
  void SetRowCount(int n);  // 0 or less, or more than kMaxCells cells, is ignored
  void SetColCount(int n);
  // Both counts, each applied as its own setter would; the order is chosen so that a pair within
  // kMaxCells is never refused for what the grid held before (a very wide grid made taller).
  void SetRowAndColCount(int rows, int cols);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int w) { width_ = w; }
  void SetHeight(int h) { height_ = h; }

  int RowHeight(int row) const;
  int ColumnWidth(int col) const;
  void SetRowHeight(int row, int pixels);  // pixels clamped to 0..kMaxCellPixels
  void SetColumnWidth(int col, int pixels);

  const std::string& GetCellText(int row, int col) const;  // "" outside the grid
  void SetCellText(int row, int col, std::string text, char32_t unstorable = 0);
  // The shown card's serial as the core loaded or stored it (the serial box only shows it). The
  // one before is wiped.
  const std::string& Serial() const { return serial_; }
  void SetSerial(std::string_view serial);
  // Zeros and empties every cell's text and the serial in place; layout, colours, masks and
  // cursor stay.
  void WipeCellTexts();
  const Cell* CellAt(int row, int col) const;  // nullptr outside the grid
  bool Contains(int row, int col) const;

  void SetRangeAlignment(CellRange r, Align a);
  void SetRangeTextColour(CellRange r, Colour c);
  void SetRangeBackColour(CellRange r, Colour c);
  void SetRangeMasked(CellRange r, bool masked);

  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_col_; }
  // Moves the current cell; header cells (row 0 or column 0) cannot become current by the user,
  // but the model accepts any cell inside the grid. Returns whether it changed.
  bool SetCursor(int row, int col);

  bool InPlaceEditing() const { return editing_; }
  void SetInPlaceEditing(bool on) { editing_ = on; }

  // Text as drawn: one '*' per byte when masked.
  std::string DisplayText(int row, int col) const;

  // Cell geometry in pixels from the grid's top-left corner, for drawing and hit testing.
  int RowTop(int row) const;
  int ColumnLeft(int col) const;
  // The cell under a point; false when the point lies beyond the last row or column. At a dpi
  // other than 96 the point is in that screen's pixels and the cell edges are scaled to it (the
  // edges, not the sizes, so the cells tile without gaps as they are drawn).
  bool HitTest(int x, int y, int& row, int& col, int dpi = kBaseDpi) const;

 private:
  void Resize(int rows, int cols);
  // The counts SetRowAndColCount gives for the pair asked.
  std::pair<int, int> CountsFor(int rows, int cols) const;
  void Rebuild(int rows, int cols);
  bool Clip(CellRange& r) const;
  template <class F>
  void ForRange(CellRange r, F f);
  Cell& At(int row, int col) { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }

  int rows_ = kFormRows;
  int cols_ = kFormCols;
  int width_ = kFormWidth;
  int height_ = kFormHeight;
  std::vector<int> row_heights_;
  std::vector<int> col_widths_;
  std::vector<Cell> cells_;
  std::string serial_;
  int cursor_row_ = -1;
  int cursor_col_ = -1;
  bool editing_ = false;
};

}  // namespace tessaly
