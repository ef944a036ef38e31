#pragma once
// Reads and drives the main window's TessalyGrid from the driver process through the messages of
// core/ui/grid_messages.h. Texts come back as WM_COPYDATA to a window of the driver's. The grid
// answers what it draws, so a masked cell's code is read as the user gets it: by an output into
// a window of the driver's (TypedCode), or from the store with the password (StoredCells).
#include <windows.h>

#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/cipher.h"
#include "core/ui/grid_messages.h"
#include "e2e/driver.h"
#include "e2e/main_client.h"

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

// The font a window of Tessaly's draws its text with, as its main window answers kMsgQueryFont:
// the grid's, the status bar's, a control of any window the program has open.
struct UsedFont {
  std::wstring face;
  int height = 0;  // pixels
  int weight = 0;
  bool operator==(const UsedFont&) const = default;
};

inline void PrintTo(const UsedFont& font, std::ostream* os) {
  *os << '"' << Utf8(font.face) << "\" " << font.height << " px, weight " << font.weight;
}

inline std::string Describe(const std::optional<UsedFont>& font) {
  if (!font) return "no font";
  return "\"" + Utf8(font->face) + "\" " + std::to_string(font->height) + " px, weight " +
         std::to_string(font->weight);
}

// Nothing when the program says the window has no live font, or does not answer.
inline std::optional<UsedFont> FontOf(HWND main, HWND window) {
  ReplyWindow& reply = ReplyWindow::OnThisThread();
  if (!reply.hwnd()) return std::nullopt;
  reply.Expect(tessaly::kMsgQueryFont);
  const LRESULT answer = Ask(main, tessaly::kMsgQueryFont, reinterpret_cast<WPARAM>(window),
                             reinterpret_cast<LPARAM>(reply.hwnd()));
  if (answer == -1 || !reply.text()) return std::nullopt;
  return UsedFont{*reply.text(), LOWORD(answer), HIWORD(answer)};
}

// Text of a cell as drawn (one star per GBK byte while it is masked) through kGetCellText;
// "<...>" when the grid does not answer or the cell lies outside it.
inline std::wstring CellText(HWND grid, int row, int col) {
  ReplyWindow& reply = ReplyWindow::OnThisThread();
  if (!reply.hwnd()) return L"<no reply window>";
  reply.Expect(tessaly::gridmsg::kGetCellText);
  const LRESULT n = Ask(grid, tessaly::gridmsg::kGetCellText, At(row, col),
                        reinterpret_cast<LPARAM>(reply.hwnd()));
  if (n < 0) return L"<no such cell>";
  if (!reply.text()) return L"<no reply from the grid>";
  if (reply.text()->size() != static_cast<size_t>(n)) return L"<reply of the wrong length>";
  return *reply.text();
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

// A cell's code as the user gets it, masked or not: the cell picked by a click, then key output
// (F1) into an edit box of the driver's own in front, and what arrived there. A step that fails
// is a test failure at the caller's line. Leaves the cell current. Key output types a byte about
// every 150 ms; the drawn text (the code or its mask) tells how many bytes to wait for, and a
// short wait after them would catch any more.
inline std::wstring TypedCode(HWND grid, int row, int col,
                              std::source_location where = std::source_location::current()) {
  const auto fail = [&](const char* what) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << what << " reading cell " << row << "," << col << " by key output";
    return std::wstring(L"<") + e2e::Wide(what) + L">";
  };
  const std::size_t bytes = e2e::Gbk(CellText(grid, row, col)).size();
  Click(grid, row, col);
  if (!WaitUntil([&] { return Cursor(grid) == CellPos{row, col}; }, 3000))
    return fail("the cell was not picked");
  if (!WaitUntil([] { return shell::HotkeyTaken(VK_F1); }, kDefaultTimeoutMs))
    return fail("F1 is not registered");
  TestWindow target;
  if (!target.Focus(where)) return fail("no focus");
  SendKey(VK_F1);
  if (!WaitUntil([&] { return e2e::Gbk(target.Text()).size() >= bytes; },
                 3000 + 300 * static_cast<int>(bytes)))
    fail("fewer bytes typed than drawn");
  Pause(400);
  return target.Text();
}

// The cells of a card as a classic KWB.ini stores them, row by row with the headers, deciphered
// with the password and split at the card's separator: what the grid shows of the card before
// any change. Empty when the store has no such card.
inline std::vector<std::wstring> StoredCells(const Sandbox& box, std::string_view card,
                                             std::string_view password) {
  const std::string plain = tessaly::DecipherText(box.StoreValue("数据", card), password);
  const std::string separator = box.StoreValue("分隔符", card);
  std::vector<std::wstring> cells;
  if (plain.empty() || separator.empty()) return cells;
  std::size_t from = 0;
  for (std::size_t at; (at = plain.find(separator, from)) != std::string::npos;
       from = at + separator.size())
    cells.push_back(Wide(std::string_view(plain).substr(from, at - from)));
  if (from < plain.size()) cells.push_back(Wide(std::string_view(plain).substr(from)));
  return cells;
}

}  // namespace e2e::grid
