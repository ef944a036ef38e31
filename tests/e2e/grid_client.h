#pragma once
// Reads and drives the main window's TessalyGrid from the driver process through the messages of
// core/ui/grid_messages.h. Texts come back as WM_COPYDATA to a window of the driver's.
#include <windows.h>

#include <optional>
#include <string>

#include "core/ui/grid_messages.h"

namespace e2e::grid {

struct CellPos {
  int row = -1;
  int col = -1;
  bool operator==(const CellPos&) const = default;
};

inline constexpr UINT kGridSendTimeoutMs = 5000;

inline LRESULT Ask(HWND grid, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(grid, msg, wp, lp, SMTO_ABORTIFHUNG, kGridSendTimeoutMs, &result))
    return -1;
  return static_cast<LRESULT>(result);
}

inline WPARAM At(int row, int col) {
  return MAKEWPARAM(static_cast<WORD>(row), static_cast<WORD>(col));
}

// The grid of a main window (its only TessalyGrid child), or null.
inline HWND Find(HWND main) { return FindWindowExW(main, nullptr, L"TessalyGrid", nullptr); }

// Takes the texts that the grid sends back with WM_COPYDATA: a message-only window on the
// driver's thread, which handles the reply while SendMessageTimeoutW waits for the query.
class ReplyWindow {
 public:
  static ReplyWindow& OnThisThread() {
    thread_local ReplyWindow window;
    return window;
  }
  HWND hwnd() const { return hwnd_; }
  void Expect(UINT query) {
    query_ = query;
    text_.reset();
  }
  const std::optional<std::wstring>& text() const { return text_; }

 private:
  ReplyWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TessalyE2EGridReply";
    RegisterClassW(&wc);  // fails harmlessly on a second thread: the class is there
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ReplyWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
      auto* self = reinterpret_cast<ReplyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      if (self && data && data->dwData == self->query_) {
        const auto* chars = static_cast<const wchar_t*>(data->lpData);
        self->text_.emplace(chars ? chars : L"", data->cbData / sizeof(wchar_t));
        return TRUE;
      }
      return FALSE;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
  UINT query_ = 0;
  std::optional<std::wstring> text_;
};

// Text of a cell through kGetCellText or kGetDisplayText; "<...>" when the grid does not answer
// or the cell lies outside it.
inline std::wstring RemoteText(HWND grid, UINT msg, int row, int col) {
  ReplyWindow& reply = ReplyWindow::OnThisThread();
  if (!reply.hwnd()) return L"<no reply window>";
  reply.Expect(msg);
  const LRESULT n = Ask(grid, msg, At(row, col), reinterpret_cast<LPARAM>(reply.hwnd()));
  if (n < 0) return L"<no such cell>";
  if (!reply.text()) return L"<no reply from the grid>";
  if (reply.text()->size() != static_cast<size_t>(n)) return L"<reply of the wrong length>";
  return *reply.text();
}

inline std::wstring CellText(HWND grid, int row, int col) {
  return RemoteText(grid, tessaly::gridmsg::kGetCellText, row, col);
}
// As drawn: stars for a masked cell.
inline std::wstring DisplayText(HWND grid, int row, int col) {
  return RemoteText(grid, tessaly::gridmsg::kGetDisplayText, row, col);
}

inline CellPos Cursor(HWND grid) {
  const LRESULT v = Ask(grid, tessaly::gridmsg::kGetCursor);
  return {static_cast<short>(LOWORD(v)), static_cast<short>(HIWORD(v))};
}

inline int RowCount(HWND grid) { return LOWORD(Ask(grid, tessaly::gridmsg::kGetCounts)); }
inline int ColCount(HWND grid) { return HIWORD(Ask(grid, tessaly::gridmsg::kGetCounts)); }

inline bool Masked(HWND grid, int row, int col) {
  const LRESULT s = Ask(grid, tessaly::gridmsg::kGetCellState, At(row, col));
  return s >= 0 && (s & tessaly::gridmsg::kStateMasked) != 0;
}

inline COLORREF BackColour(HWND grid, int row, int col) {
  return static_cast<COLORREF>(Ask(grid, tessaly::gridmsg::kGetBackColour, At(row, col)));
}

inline COLORREF TextColour(HWND grid, int row, int col) {
  return static_cast<COLORREF>(Ask(grid, tessaly::gridmsg::kGetTextColour, At(row, col)));
}

inline bool Editing(HWND grid) { return Ask(grid, tessaly::gridmsg::kGetEditing) == 1; }

// The centre of a cell in the grid's client coordinates.
inline POINT CellCentre(HWND grid, int row, int col) {
  const LRESULT v = Ask(grid, tessaly::gridmsg::kGetCellCentre, At(row, col));
  return {static_cast<short>(LOWORD(v)), static_cast<short>(HIWORD(v))};
}

// A mouse click on the cell as the window manager would deliver it, posted so that whatever the
// click opens cannot block the driver.
inline void Click(HWND grid, int row, int col) {
  const POINT p = CellCentre(grid, row, col);
  PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

inline void DoubleClick(HWND grid, int row, int col) {
  const POINT p = CellCentre(grid, row, col);
  PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  PostMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

inline void PressKey(HWND grid, WORD vk) {
  PostMessageW(grid, WM_KEYDOWN, vk, 1);
  PostMessageW(grid, WM_KEYUP, vk, 0xC0000001);
}

}  // namespace e2e::grid
