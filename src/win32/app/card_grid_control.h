#pragma once
// TessalyGrid: the Win32 control that draws a CardGrid model and turns clicks, arrow keys and
// typing into changes of that model. The model belongs to the main window's context; the control
// only keeps a pointer to it. The messages and notification codes are in core/ui/grid_messages.h.
#include <windows.h>

#include <functional>
#include <string>

#include "core/grid/card_grid.h"
#include "core/ui/grid_messages.h"

namespace tessaly::win32 {

inline constexpr wchar_t kGridClassName[] = L"TessalyGrid";

// The cell of a kHeaderDoubleClicked or kCellEdited notification.
struct NMGRIDCELL {
  NMHDR hdr;
  int row;
  int col;
};

// The character of a kCharTyped notification.
struct NMGRIDCHAR {
  NMHDR hdr;
  wchar_t ch;
};
// A child at (x, y) (96-DPI pixels, as the model's sizes) of the model's width and height, at
// the scale of the parent's screen, with a sunken edge inside that size. card_name gives the
// shown card's name (GBK), the name a screen reader reads for the grid.
HWND CreateCardGridControl(HWND parent, int id, int x, int y, CardGrid* model,
                           std::function<std::string()> card_name, HINSTANCE instance);
// The model changed (any of texts, sizes, colours, cursor, editing switch): takes the model's
// width and height and repaints. An in-place edit whose cell is gone or whose editing switch is
// off is dropped.
void RefreshCardGrid(HWND grid);

}  // namespace tessaly::win32
