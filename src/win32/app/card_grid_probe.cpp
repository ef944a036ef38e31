#include "win32/app/card_grid_probe.h"

#include <algorithm>
#include <string>

#include "core/text/secure_wipe.h"
#include "core/ui/grid_messages.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

void CellOf(WPARAM wp, int& row, int& col) {
  row = static_cast<short>(LOWORD(wp));
  col = static_cast<short>(HIWORD(wp));
}

// The text as drawn, never the code beneath a mask: DisplayText is what the control paints.
LRESULT SendDrawnText(const GridProbeSubject& subject, WPARAM wp, LPARAM lp) {
  int row = 0, col = 0;
  CellOf(wp, row, col);
  if (!subject.model.Contains(row, col)) return -1;
  std::string gbk = subject.model.DisplayText(row, col);
  WipeOnExit<std::string> wipe_gbk(gbk);
  std::wstring text = Wide(gbk);
  WipeOnExit<std::wstring> wipe_text(text);
  const std::size_t n = std::min<std::size_t>(text.size(), gridmsg::kTextCapacity - 1);
  if (lp) {
    // The answer goes to a window, never to an address: whatever lParam holds, the control
    // writes nothing but its own copy.
    const HWND asker = reinterpret_cast<HWND>(lp);
    if (!IsWindow(asker)) return -1;
    COPYDATASTRUCT data{};
    data.dwData = gridmsg::kGetCellText;
    data.cbData = static_cast<DWORD>(n * sizeof(wchar_t));
    data.lpData = text.data();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(subject.grid),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  return static_cast<LRESULT>(n);
}

LRESULT CellState(const CardGrid& model, WPARAM wp) {
  int row = 0, col = 0;
  CellOf(wp, row, col);
  const Cell* cell = model.CellAt(row, col);
  if (!cell) return -1;
  LRESULT state = 0;
  if (cell->masked) state |= gridmsg::kStateMasked;
  if (row == model.CursorRow() && col == model.CursorColumn()) state |= gridmsg::kStateCurrent;
  if (cell->align == Align::kCentre) state |= gridmsg::kStateAlignCentre;
  if (cell->align == Align::kRight) state |= gridmsg::kStateAlignRight;
  return state;
}

}  // namespace

LRESULT AnswerGridProbe(const GridProbeSubject& subject, UINT msg, WPARAM wp, LPARAM lp) {
  const CardGrid& model = subject.model;
  int row = 0, col = 0;
  switch (msg) {
    case gridmsg::kGetCursor:
      return MAKELONG(static_cast<WORD>(model.CursorRow()),
                      static_cast<WORD>(model.CursorColumn()));
    case gridmsg::kGetCellText: return SendDrawnText(subject, wp, lp);
    case gridmsg::kGetCellState: return CellState(model, wp);
    case gridmsg::kGetBackColour:
    case gridmsg::kGetTextColour: {
      CellOf(wp, row, col);
      const Cell* cell = model.CellAt(row, col);
      if (!cell) return -1;
      const Colour c = msg == gridmsg::kGetBackColour ? cell->back_colour : cell->text_colour;
      return RGB(c.r, c.g, c.b);
    }
    case gridmsg::kGetCellCentre: {
      CellOf(wp, row, col);
      if (!model.Contains(row, col)) return -1;
      const RECT box = subject.cell_box(row, col);
      return MAKELONG((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    case gridmsg::kGetCounts: return MAKELONG(model.RowCount(), model.ColCount());
    case gridmsg::kGetEditing: return model.InPlaceEditing() ? 1 : 0;
  }
  return -1;
}

}  // namespace tessaly::win32
