#include "core/ui/selection.h"

#include <optional>
#include <utility>

#include "core/grid/coordinates.h"
#include "core/output/output_modes.h"
#include "core/session/main_form.h"
#include "core/text/gbk.h"
#include "core/ui/card_view.h"

namespace tessaly {

namespace {

// Smaller cards would be mostly grey, so the highlight is left off there.
constexpr int kMinHighlightCount = 4;

void RevealOnlyCurrent(MainContext& ctx) {
  CardGrid& grid = ctx.grid;
  grid.SetRangeMasked(DataCells(grid), true);
  grid.SetRangeMasked({grid.CursorRow(), grid.CursorColumn()}, false);
}

}  // namespace

void ClearHighlight(CardGrid& grid) {
  const int last_row = grid.RowCount() - 1;
  const int last_col = grid.ColCount() - 1;
  grid.SetRangeBackColour({0, 0, 0, last_col}, colours::kHeaderBack);
  grid.SetRangeBackColour({0, 0, last_row, 0}, colours::kHeaderBack);
  grid.SetRangeBackColour(DataCells(grid), colours::kWhite);
}

void PaintHighlight(CardGrid& grid) {
  const int row = grid.CursorRow();
  const int col = grid.CursorColumn();
  grid.SetRangeBackColour({row, 0, row, grid.ColCount() - 1}, colours::kHighlightBack);
  grid.SetRangeBackColour({0, col, grid.RowCount() - 1, col}, colours::kHighlightBack);
}

std::string CoordinateText(const CardGrid& grid, int row, int col) {
  return CoordinateName(grid.GetCellText(row, 0), grid.GetCellText(0, col));
}

void OnCursorMoved(MainContext& ctx) {
  CardGrid& grid = ctx.grid;
  if (ctx.state.HighlightOn && grid.RowCount() >= kMinHighlightCount &&
      grid.ColCount() >= kMinHighlightCount) {
    ClearHighlight(grid);
    PaintHighlight(grid);
  }

  const int row = grid.CursorRow();
  const int col = grid.CursorColumn();
  if (SelectedCardName(ctx).empty() || row <= 0 || col <= 0) {
    ctx.view.GridChanged();
    return;
  }

  if (!grid.InPlaceEditing() && !ctx.state.AllCellsVisible &&
      ctx.state.SelectedCellVisible)
    RevealOnlyCurrent(ctx);
  ctx.view.GridChanged();

  ArmWaitOutput(ctx);
  CopyCellToClipboard(ctx);
  SetStatus(ctx, " 当前选中坐标：" + CoordinateText(grid, row, col));
}

void EditHeaderCell(MainContext& ctx, int row, int col) {
  if (!ctx.grid.InPlaceEditing()) return;
  std::optional<std::string> label =
      ctx.platform.InputBox("请输入您要修改的字母", "", "", false);
  if (!label) return;
  ctx.grid.SetCellText(row, col, std::move(*label));
  ctx.view.GridChanged();
}

void OnSerialFocus(MainContext& ctx) {
  ctx.view.SetSerialMasked(!ctx.state.SelectedCellVisible);
}

void OnSerialBlur(MainContext& ctx) {
  ctx.view.SetSerialMasked(!ctx.state.AllCellsVisible);
}

}  // namespace tessaly
