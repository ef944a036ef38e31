#pragma once
// Reads and drives the main window's TessalyGrid from the driver process through the messages of
// core/ui/grid_messages.h. Texts come back through a buffer allocated inside Tessaly's process:
// a pointer into the driver's memory would not be marshalled for a private message.
#include <windows.h>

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

// Text of a cell through kGetCellText or kGetDisplayText; "<...>" when the grid does not answer
// or the cell lies outside it.
inline std::wstring RemoteText(HWND grid, UINT msg, int row, int col) {
  DWORD pid = 0;
  GetWindowThreadProcessId(grid, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return L"<cannot open Tessaly>";
  const SIZE_T bytes = tessaly::gridmsg::kTextCapacity * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  std::wstring text = L"<cannot allocate in Tessaly>";
  if (remote) {
    const LRESULT n = Ask(grid, msg, At(row, col), reinterpret_cast<LPARAM>(remote));
    if (n < 0) {
      text = L"<no such cell>";
    } else {
      text.assign(static_cast<size_t>(n) + 1, L'\0');
      SIZE_T got = 0;
      if (ReadProcessMemory(process, remote, text.data(), text.size() * sizeof(wchar_t), &got))
        text.resize(static_cast<size_t>(n));
      else
        text = L"<cell not readable>";
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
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
