#pragma once
// Messages of the TessalyGrid control (the CardGrid of the main window) and its notifications to
// the parent, as plain numbers so that the portable code and the end-to-end driver share them.
//
// The queries work across processes: their results are returned as the message's value, and the
// texts are sent to a window of the asker's with WM_COPYDATA. Any program on the desktop may ask,
// so they answer what the control shows (src/win32/app/card_grid_probe), never more. The control
// never writes to an address that a message hands it. A cell is addressed by
// MAKEWPARAM(row, column); rows and columns count from 0, headers included.
#include <cstdint>

namespace tessaly::gridmsg {

inline constexpr unsigned kBase = 0x0400 + 0x300;  // WM_USER + 0x300

// Returns MAKELONG(row, column) of the current cell, each as a signed 16-bit value (-1 when no
// cell is current).
inline constexpr unsigned kGetCursor = kBase + 0;
// wParam row, lParam column. Does what a click on that cell does: a data cell becomes current
// and the parent hears kCursorMoved; a header cell or a cell outside the grid is refused. Only
// the program's own thread may send it: a cell that becomes current may show its code.
// Returns 1 when the cell is current afterwards, else 0.
inline constexpr unsigned kSetCursor = kBase + 1;
// wParam MAKEWPARAM(row, column), lParam the handle of the window that takes the answer, or 0 to
// ask for the length only. Before returning, sends that window WM_COPYDATA (wParam the control's
// handle; dwData this message; lpData the cell's text as drawn, as UTF-16, not terminated, cut to
// kTextCapacity - 1 units). Returns the text's length in UTF-16 units; -1 outside the grid or
// when lParam is not a window. A masked cell is drawn, and answered, as one '*' per GBK byte: the
// code of a hidden cell never leaves the program by a message, only by the user's outputs.
inline constexpr unsigned kGetCellText = kBase + 2;
// wParam MAKEWPARAM(row, column). Returns the kState* bits, -1 outside the grid.
inline constexpr unsigned kGetCellState = kBase + 4;
// wParam MAKEWPARAM(row, column). Returns the cell's background, a COLORREF (0x00BBGGRR), or -1.
inline constexpr unsigned kGetBackColour = kBase + 5;
// wParam MAKEWPARAM(row, column). Returns the cell's text colour as a COLORREF, or -1.
inline constexpr unsigned kGetTextColour = kBase + 6;
// wParam MAKEWPARAM(row, column). Returns MAKELONG(x, y) of the cell's centre in the control's
// client coordinates, -1 outside the grid: where a test clicks.
inline constexpr unsigned kGetCellCentre = kBase + 7;
// Returns MAKELONG(RowCount, ColCount).
inline constexpr unsigned kGetCounts = kBase + 8;
// Returns 1 while the in-place editing switch is on, else 0.
inline constexpr unsigned kGetEditing = kBase + 9;

inline constexpr int kTextCapacity = 1024;

inline constexpr std::int32_t kStateMasked = 1;
inline constexpr std::int32_t kStateCurrent = 2;
inline constexpr std::int32_t kStateAlignCentre = 4;
inline constexpr std::int32_t kStateAlignRight = 8;

// Notification codes (NMHDR::code of WM_NOTIFY, idFrom the control's id), in a range of their own
// below the common controls' ones. HeaderDoubleClicked and CellEdited carry the cell (NMGRIDCELL
// in src/win32/app/card_grid_control.h).
inline constexpr unsigned kCursorMoved = 0u - 3000u;
inline constexpr unsigned kHeaderDoubleClicked = 0u - 3001u;
inline constexpr unsigned kCellEdited = 0u - 3002u;
// A character typed into the control while it is not edited in place (NMGRIDCHAR), which may
// be part of a coordinate.
inline constexpr unsigned kCharTyped = 0u - 3003u;

}  // namespace tessaly::gridmsg
