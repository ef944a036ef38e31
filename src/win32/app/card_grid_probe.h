#pragma once
// The answers of the TessalyGrid control to the query messages of core/ui/grid_messages.h: what
// the control shows and where, for the end-to-end driver. Any program on the desktop can send
// them, so they answer nothing that is not on the screen: a masked cell answers its mask, never
// its code. A hidden code leaves the program only by the user's own outputs (the output hotkeys,
// the posted characters, the clipboard).
#include <windows.h>

#include <functional>

#include "core/grid/card_grid.h"

namespace tessaly::win32 {

struct GridProbeSubject {
  HWND grid;  // the control: the sender named in the texts it sends
  const CardGrid& model;
  // A cell's box in the control's client pixels, as the control draws it.
  std::function<RECT(int row, int col)> cell_box;
};

// The answer to one of the query messages (kGetCursor, kGetCellText, kGetCellState,
// kGetBackColour, kGetTextColour, kGetCellCentre, kGetCounts, kGetEditing); -1 for any other.
LRESULT AnswerGridProbe(const GridProbeSubject& subject, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace tessaly::win32
