#include "win32/app/card_grid_control.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/text/secure_wipe.h"
#include "win32/app/card_grid_probe.h"
#include "win32/app/dpi.h"
#include "win32/app/grid_accessible.h"
#include "win32/app/handles.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_base.h"
#include "win32/app/window_text.h"

namespace tessaly::win32 {

namespace {

constexpr int kTextPadding = 2;
constexpr COLORREF kGridLineColour = RGB(192, 192, 192);
constexpr UINT_PTR kEditSubclassId = 1;

std::wstring WideFromGbk(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int n = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

COLORREF Ref(Colour c) { return RGB(c.r, c.g, c.b); }

// The window owns the object (WindowBase's kWindow): made with the window, freed at its
// WM_NCDESTROY.
struct GridControl : WindowBase<GridControl, Lifetime::kWindow> {
  static constexpr WindowClass kClass{kGridClassName, /*program_icon=*/false,
                                      /*dialog_face=*/false, CS_DBLCLKS};
  CardGrid* model = nullptr;
  HFONT font = nullptr;
  // The model's sizes are 96-DPI pixels; the control draws them at the scale of its screen.
  int dpi = kBaseDpi;
  HWND edit = nullptr;  // the in-place edit box while a cell is typed into
  int edit_row = -1;
  int edit_col = -1;
  std::string edit_original;  // restored when the edit is cancelled
  char32_t edit_original_unstorable = 0;
  std::function<std::string()> card_name;
  // From WM_CREATE on, once the window has its handle.
  std::unique_ptr<GridAccessibility> accessibility;

  static LRESULT CALLBACK EditProc(HWND box, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                   DWORD_PTR ref);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  void Paint();
  void Draw(HDC dc, const RECT& client);
  RECT CellRect(int row, int col) const;
  bool HitTest(int x, int y, int& row, int& col) const;
  void InvalidateCell(int row, int col);

  void OnLButtonDown(LPARAM lp);
  void OnLButtonDblClk(LPARAM lp);
  bool OnKeyDown(WPARAM vk);
  void OnChar(WPARAM ch);
  bool MoveCursorTo(int row, int col);
  void Notify(UINT code, int row, int col);

  bool CanEdit() const;
  bool EditingHiddenCell() const {
    const Cell* cell = model->CellAt(edit_row, edit_col);
    return edit && cell && cell->masked;
  }
  void BeginEdit(const std::wstring* initial);
  void EditChanged();
  // kKeep leaves the typed text in the cell, kRestore puts the old text back, kDrop touches no
  // cell because the model has been loaded anew beneath the box.
  enum class EditEnd { kKeep, kRestore, kDrop };
  void EndEdit(EditEnd how);
};

// The edges are scaled, not the sizes, so the cells tile the control without gaps at any scale.
RECT GridControl::CellRect(int row, int col) const {
  const int left = model->ColumnLeft(col);
  const int top = model->RowTop(row);
  return RECT{Px(left, dpi), Px(top, dpi), Px(left + model->ColumnWidth(col), dpi),
              Px(top + model->RowHeight(row), dpi)};
}

bool GridControl::HitTest(int x, int y, int& row, int& col) const {
  return model->HitTest(x, y, row, col, dpi);
}

void GridControl::InvalidateCell(int row, int col) {
  if (!model->Contains(row, col)) return;
  RECT r = CellRect(row, col);
  InvalidateRect(hwnd_, &r, FALSE);
}

// EndPaint also when drawing throws: the window procedure catches, and the DC must go back.
class paint_scope {
 public:
  explicit paint_scope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~paint_scope() { EndPaint(hwnd_, &ps_); }
  paint_scope(const paint_scope&) = delete;
  paint_scope& operator=(const paint_scope&) = delete;
  HDC dc() const { return dc_; }
  const PAINTSTRUCT& ps() const { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

void GridControl::Paint() {
  const paint_scope paint(hwnd_);
  const PAINTSTRUCT& ps = paint.ps();
  HDC dc = paint.dc();
  RECT client;
  GetClientRect(hwnd_, &client);
  const int w = std::max<LONG>(client.right, 1);
  const int h = std::max<LONG>(client.bottom, 1);
  // Drawn off screen and copied in one go, so a repaint never shows a half-drawn grid.
  unique_hdc_created mem(CreateCompatibleDC(dc));
  unique_hgdiobj bitmap(CreateCompatibleBitmap(dc, w, h));
  if (mem.get() && bitmap.get()) {
    unique_select_object keep(mem.get(), bitmap.get());
    Draw(mem.get(), client);
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, mem.get(), ps.rcPaint.left, ps.rcPaint.top,
           SRCCOPY);
  } else {
    Draw(dc, client);
  }
}

void GridControl::Draw(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HFONT use_font = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  unique_select_object keep_font(dc, use_font);
  unique_hgdiobj pen(CreatePen(PS_SOLID, 1, kGridLineColour));
  unique_select_object keep_pen(dc, pen.get());
  SetBkMode(dc, TRANSPARENT);

  const int cursor_row = model->CursorRow();
  const int cursor_col = model->CursorColumn();
  const int padding = Px(kTextPadding, dpi);
  for (int r = 0, top = 0; r < model->RowCount() && Px(top, dpi) < client.bottom;
       top += model->RowHeight(r), ++r) {
    for (int c = 0, left = 0; c < model->ColCount() && Px(left, dpi) < client.right;
         left += model->ColumnWidth(c), ++c) {
      const Cell& cell = *model->CellAt(r, c);
      const RECT box{Px(left, dpi), Px(top, dpi), Px(left + model->ColumnWidth(c), dpi),
                     Px(top + model->RowHeight(r), dpi)};
      const bool current = r == cursor_row && c == cursor_col;
      // One cell at a time is selected: the current one, in the selection colours.
      const COLORREF back = current ? Ref(colours::kSelectionBack) : Ref(cell.back_colour);
      SetDCBrushColor(dc, back);
      FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

      MoveToEx(dc, box.left, box.bottom - 1, nullptr);
      LineTo(dc, box.right - 1, box.bottom - 1);
      LineTo(dc, box.right - 1, box.top - 1);

      if (edit && r == edit_row && c == edit_col) continue;
      std::string shown = model->DisplayText(r, c);
      WipeOnExit<std::string> wipe_shown(shown);
      std::wstring text = WideFromGbk(shown);
      WipeOnExit<std::wstring> wipe_text(text);
      if (text.empty()) continue;
      SetTextColor(dc, current ? Ref(colours::kRed) : Ref(cell.text_colour));
      RECT inner{box.left + padding, box.top, box.right - 1 - padding, box.bottom - 1};
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
      format |= cell.align == Align::kCentre ? DT_CENTER
                : cell.align == Align::kRight ? DT_RIGHT
                                              : DT_LEFT;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, format);
    }
  }
  if (GetFocus() == hwnd_ && model->Contains(cursor_row, cursor_col)) {
    RECT focus = CellRect(cursor_row, cursor_col);
    focus.right -= 1;
    focus.bottom -= 1;
    DrawFocusRect(dc, &focus);
  }
}

void GridControl::Notify(UINT code, int row, int col) {
  NMGRIDCELL nm{};
  nm.hdr.hwndFrom = hwnd_;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
  nm.hdr.code = code;
  nm.row = row;
  nm.col = col;
  SendMessageW(GetParent(hwnd_), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Header cells never become current through the user; the model itself would allow it.
bool GridControl::MoveCursorTo(int row, int col) {
  if (row < 1 || col < 1 || !model->Contains(row, col)) return false;
  const int old_row = model->CursorRow();
  const int old_col = model->CursorColumn();
  if (!model->SetCursor(row, col)) return true;
  InvalidateCell(old_row, old_col);
  InvalidateCell(row, col);
  Notify(gridmsg::kCursorMoved, row, col);
  // After the parent's handler, which may have shown the cell: a screen reader reads it now.
  accessibility->AnnounceCursor();
  return true;
}

void GridControl::OnLButtonDown(LPARAM lp) {
  if (edit) EndEdit(EditEnd::kKeep);
  SetFocus(hwnd_);
  int row = 0, col = 0;
  if (HitTest(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), row, col)) MoveCursorTo(row, col);
}

void GridControl::OnLButtonDblClk(LPARAM lp) {
  int row = 0, col = 0;
  if (!HitTest(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), row, col)) return;
  if (row == 0 || col == 0) {
    Notify(gridmsg::kHeaderDoubleClicked, row, col);
  } else if (CanEdit()) {
    MoveCursorTo(row, col);
    BeginEdit(nullptr);
  }
}

bool GridControl::OnKeyDown(WPARAM vk) {
  int row = model->CursorRow();
  int col = model->CursorColumn();
  const bool none = row < 1 || col < 1;
  switch (vk) {
    case VK_UP:
      --row;
      break;
    case VK_DOWN:
      ++row;
      break;
    case VK_LEFT:
      --col;
      break;
    case VK_RIGHT:
      ++col;
      break;
    case VK_RETURN:
    case VK_F2:
      if (CanEdit()) BeginEdit(nullptr);
      return true;
    default:
      return false;
  }
  if (none) {
    row = 1;
    col = 1;
  }
  // Arrows stop at the edge of the data cells instead of wrapping or entering the headers.
  row = std::clamp(row, 1, std::max(1, model->RowCount() - 1));
  col = std::clamp(col, 1, std::max(1, model->ColCount() - 1));
  MoveCursorTo(row, col);
  return true;
}

void GridControl::OnChar(WPARAM ch) {
  if (ch < L' ') return;
  if (!model->InPlaceEditing()) {
    NMGRIDCHAR nm{};
    nm.hdr.hwndFrom = hwnd_;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
    nm.hdr.code = gridmsg::kCharTyped;
    nm.ch = static_cast<wchar_t>(ch);
    SendMessageW(GetParent(hwnd_), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    return;
  }
  if (!CanEdit()) return;
  const std::wstring first(1, static_cast<wchar_t>(ch));
  BeginEdit(&first);
}

bool GridControl::CanEdit() const {
  return model->InPlaceEditing() && model->CursorRow() >= 1 && model->CursorColumn() >= 1 &&
         model->Contains(model->CursorRow(), model->CursorColumn());
}

void GridControl::BeginEdit(const std::wstring* initial) {
  if (edit) return;
  edit_row = model->CursorRow();
  edit_col = model->CursorColumn();
  const Cell& cell = *model->CellAt(edit_row, edit_col);
  edit_original = cell.text;
  edit_original_unstorable = cell.unstorable;
  RECT box = CellRect(edit_row, edit_col);
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  style |= cell.align == Align::kCentre ? ES_CENTER : cell.align == Align::kRight ? ES_RIGHT : 0;
  if (cell.masked) style |= ES_PASSWORD;
  std::wstring text = initial ? *initial : WideFromGbk(cell.text);
  WipeOnExit<std::wstring> wipe(text);
  edit = CreateWindowExW(0, L"EDIT", text.c_str(), style, box.left, box.top,
                         box.right - box.left - 1, box.bottom - box.top - 1, hwnd_, nullptr,
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)),
                         nullptr);
  if (!edit) return;
  SendMessageW(edit, WM_SETFONT,
               reinterpret_cast<WPARAM>(font ? font : GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  SetWindowSubclass(edit, &GridControl::EditProc, kEditSubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
  InvalidateCell(edit_row, edit_col);
  SetFocus(edit);
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, initial ? end : 0, end);
  if (initial) EditChanged();
}

// The model follows every keystroke, so a command that reads the grid while the box is still
// open (a save by its shortcut, an output hotkey) sees what has been typed.
void GridControl::EditChanged() {
  if (!edit || !model->Contains(edit_row, edit_col)) return;
  std::wstring text = WindowTextOf(edit);
  WipeOnExit<std::wstring> wipe(text);
  // A character GBK cannot hold becomes '?' and is remembered, so the save can refuse the cell
  // instead of storing another code than the one typed.
  char32_t unstorable = 0;
  std::string gbk = GbkExact(text, &unstorable);
  model->SetCellText(edit_row, edit_col, std::move(gbk), unstorable);
}

void GridControl::EndEdit(EditEnd how) {
  if (!edit) return;
  HWND box = edit;
  // Cleared first: destroying the box moves the focus and would end the edit a second time.
  edit = nullptr;
  const int row = edit_row;
  const int col = edit_col;
  const bool changed = model->GetCellText(row, col) != edit_original;
  if (how == EditEnd::kRestore) model->SetCellText(row, col, edit_original, edit_original_unstorable);
  SecureWipe(edit_original);
  // The text is in the model now; the box's own copy is overwritten before the box is freed (a
  // text that fits is written over the old one in place).
  const int typed = GetWindowTextLengthW(box);
  if (typed > 0) SetWindowTextW(box, std::wstring(static_cast<std::size_t>(typed), L' ').c_str());
  const bool had_focus = GetFocus() == box;
  RemoveWindowSubclass(box, &GridControl::EditProc, kEditSubclassId);
  DestroyWindow(box);
  if (had_focus) SetFocus(hwnd_);
  InvalidateCell(row, col);
  if (how == EditEnd::kKeep && changed) Notify(gridmsg::kCellEdited, row, col);
}

LRESULT CALLBACK GridControl::EditProc(HWND box, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                       DWORD_PTR ref) {
  auto* self = reinterpret_cast<GridControl*>(ref);
  return GuardedSubclass(box, msg, wp, lp, [&]() -> LRESULT {
    switch (msg) {
      case WM_GETTEXT:
      case WM_GETTEXTLENGTH:
      case EM_GETLINE:
      case EM_SETPASSWORDCHAR:
        // A hidden cell's code, typed or loaded, is the program's alone: asked by another thread
        // (another program), the box is empty and keeps its mask. The grid reads it on its own.
        if ((InSendMessageEx(nullptr) & ISMEX_SEND) != 0 && self->EditingHiddenCell()) {
          if (msg == WM_GETTEXT && wp > 0 && lp != 0) *reinterpret_cast<wchar_t*>(lp) = L'\0';
          return 0;
        }
        break;
      case WM_GETDLGCODE:
        return DefSubclassProc(box, msg, wp, lp) | DLGC_WANTALLKEYS;
      case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
          self->EndEdit(wp == VK_RETURN ? EditEnd::kKeep : EditEnd::kRestore);
          return 0;
        }
        break;
      case WM_CHAR:
        if (wp == L'\r' || wp == 27) return 0;  // no beep for the keys handled above
        break;
      case WM_KILLFOCUS:
        if (self->edit == box) {
          const LRESULT r = DefSubclassProc(box, msg, wp, lp);
          self->EndEdit(EditEnd::kKeep);
          return r;
        }
        break;
    }
    return DefSubclassProc(box, msg, wp, lp);
  });
}

LRESULT GridControl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      accessibility = std::make_unique<GridAccessibility>(GridAccessSource{
          hwnd_, model, [this](int row, int col) { return CellRect(row, col); },
          [this](int x, int y, int& row, int& col) { return HitTest(x, y, row, col); },
          card_name});
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      OnLButtonDown(lp);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(lp);
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wp)) return 0;
      break;
    case WM_CHAR:
      OnChar(wp);
      return 0;
    case WM_COMMAND:
      if (edit && reinterpret_cast<HWND>(lp) == edit && HIWORD(wp) == EN_CHANGE) EditChanged();
      return 0;
    case WM_SETFOCUS:
      InvalidateCell(model->CursorRow(), model->CursorColumn());
      accessibility->AnnounceFocus();
      return 0;
    case WM_KILLFOCUS:
      InvalidateCell(model->CursorRow(), model->CursorColumn());
      return 0;
    case WM_GETOBJECT:
      return accessibility->Answer(wp, lp);

    case gridmsg::kSetCursor:
      // Moving the cursor shows the cell it lands on: only the program itself may ask.
      if ((InSendMessageEx(nullptr) & ISMEX_SEND) != 0) return 0;
      if (edit) EndEdit(EditEnd::kKeep);
      return MoveCursorTo(static_cast<int>(wp), static_cast<int>(lp)) ? 1 : 0;
    case gridmsg::kGetCursor:
    case gridmsg::kGetCellText:
    case gridmsg::kGetCellState:
    case gridmsg::kGetBackColour:
    case gridmsg::kGetTextColour:
    case gridmsg::kGetCellCentre:
    case gridmsg::kGetCounts:
    case gridmsg::kGetEditing:
      return AnswerGridProbe(
          {hwnd_, *model, [this](int row, int col) { return CellRect(row, col); }}, msg, wp, lp);
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}


}  // namespace

HWND CreateCardGridControl(HWND parent, int id, int x, int y, CardGrid* model,
                           std::function<std::string()> card_name, HINSTANCE instance) {
  if (!model || !card_name || !GridControl::Register()) return nullptr;
  const int dpi = WindowDpi(parent);
  CreationParam<GridControl> param{std::make_unique<GridControl>()};
  GridControl* control = param.window.get();
  control->model = model;
  control->dpi = dpi;
  control->card_name = std::move(card_name);
  return CreateWindowExW(WS_EX_CLIENTEDGE, kGridClassName, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN, Px(x, dpi),
                         Px(y, dpi), Px(model->Width(), dpi), Px(model->Height(), dpi), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, &param);
}

void RefreshCardGrid(HWND grid) {
  GridControl* self = GridControl::From(grid);
  if (!self || !self->model) return;
  if (self->edit && (!self->CanEdit() || self->edit_row != self->model->CursorRow() ||
                     self->edit_col != self->model->CursorColumn()))
    self->EndEdit(GridControl::EditEnd::kDrop);
  self->dpi = WindowDpi(grid);
  SetWindowPos(grid, nullptr, 0, 0, Px(self->model->Width(), self->dpi),
               Px(self->model->Height(), self->dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(grid, nullptr, FALSE);
  self->accessibility->AnnounceCursor();
}

}  // namespace tessaly::win32
