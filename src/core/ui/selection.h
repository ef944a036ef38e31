#pragma once
// Picking a cell of CardGrid: highlight, reveal, output arming, coordinate; header relabelling
// while editing in place; the serial box's focus.
#include <string>

#include "core/grid/card_grid.h"
#include "core/session/main_context.h"

namespace tessaly {

// CardGrid's current cell changed.
void OnCursorMoved(MainContext& ctx);
// Header backgrounds back to the header colour, data cells white.
void ClearHighlight(CardGrid& grid);
// Grey background on the current cell's whole row and whole column, labels included.
void PaintHighlight(CardGrid& grid);
// The name of a cell from its labels, letter part first: "B3" or "C5".
std::string CoordinateText(const CardGrid& grid, int row, int col);
// A double-click on a header cell: asks for the new label while the card is edited in place.
void EditHeaderCell(MainContext& ctx, int row, int col);

void OnSerialFocus(MainContext& ctx);
void OnSerialBlur(MainContext& ctx);

}  // namespace tessaly
