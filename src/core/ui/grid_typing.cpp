#include "core/ui/grid_typing.h"

#include "core/grid/coordinates.h"
#include "core/ui/selection.h"

namespace tessaly {

void GridCoordinateTyping::OnChar(MainContext& ctx, std::string_view ch, std::uint64_t now_ms) {
  CardGrid& grid = ctx.grid;
  if (ctx.state.Locked || grid.InPlaceEditing() || SelectedCardName(ctx).empty()) return;
  if (ch.empty() || static_cast<unsigned char>(ch[0]) < 0x20) return;
  if (typed_.empty() || now_ms - last_ms_ > kCoordinatePauseMs) typed_.clear();
  last_ms_ = now_ms;
  typed_.append(ch);
  const CoordinateReading reading = ReadCoordinates(typed_, LabelsOf(grid));
  if (!reading.missing.empty() || reading.cells.empty()) return;
  const TypedCell cell = reading.cells.back();
  if (grid.SetCursor(cell.row, cell.col)) OnCursorMoved(ctx);
}

}  // namespace tessaly
