#pragma once
// The grid control's accessible object (MSAA IAccessible): a table named by the shown card whose
// children are the data cells (core/ui/grid_accessibility.h). It answers from the model at each
// call, so a card shown meanwhile is read as it is now, and never gives a masked cell's code.
// Made at the first WM_GETOBJECT only: a desktop without a screen reader loads none of oleacc,
// ole32 or oleaut32.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "core/grid/card_grid.h"

struct IAccessible;

namespace tessaly::win32 {

// What the object reads, all of it the grid control's.
struct GridAccessSource {
  HWND grid = nullptr;
  const CardGrid* model = nullptr;
  // A cell's box in the control's client pixels, as drawn.
  std::function<RECT(int row, int col)> cell_box;
  // The cell under a point of the client area, as a click finds it.
  std::function<bool(int x, int y, int& row, int& col)> cell_at;
  // The shown card's name (GBK), empty when none.
  std::function<std::string()> card_name;
};

// Owned by the grid control. When the control goes, the object it gave out is cut off from it:
// a screen reader that still holds the object is told that it is disconnected.
class GridAccessibility {
 public:
  explicit GridAccessibility(GridAccessSource source) : source_(std::move(source)) {}
  ~GridAccessibility();
  GridAccessibility(const GridAccessibility&) = delete;
  GridAccessibility& operator=(const GridAccessibility&) = delete;

  // The answer to WM_GETOBJECT: the object for OBJID_CLIENT; 0 (DefWindowProc's answer) for
  // another object or when the object cannot be given.
  LRESULT Answer(WPARAM wp, LPARAM lp);
  // Tells the listening screen reader where the current cell is after the model changed: the
  // selection whenever the current data cell is another one, the focus when the grid has it.
  void AnnounceCursor();
  // The grid got the focus: the focus is on its current cell.
  void AnnounceFocus();

 private:
  GridAccessSource source_;
  IAccessible* object_ = nullptr;
  long announced_child_ = 0;
};

}  // namespace tessaly::win32
