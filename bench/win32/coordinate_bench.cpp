// Output by coordinate under Wine, timed from outside as a user meets it: from the hotkey to the
// box holding the focus, and from Enter to the last code typed into another program (a window
// of this process), beside the time key output (F1) takes for one code. Prints medians over
// several runs; measures only, asserts nothing.
//
//   coordinate_bench.exe RUNS FOLDER   (FOLDER holds Tessaly.exe; its KWB.ini is written here)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/app/login.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/ui/coordinate_box_form.h"
#include "core/ui/grid_messages.h"

namespace {

using Clock = LARGE_INTEGER;

// Converts two performance-counter readings to milliseconds using the counter's frequency; for
// example, 30,000 ticks at 10,000,000 per second give 3.0 ms.
double Ms(const Clock& a, const Clock& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(b.QuadPart - a.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

Clock Now() {
  Clock c;
  QueryPerformanceCounter(&c);
  return c;
}

// Dispatches every message waiting for this thread without blocking, so the edit window this
// program creates keeps taking the text typed into it while the loops below wait.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Polls (serving this thread's windows) until cond holds; false after timeout_ms.
template <class Cond>
bool Until(Cond cond, int timeout_ms) {
  const Clock start = Now();
  while (!cond()) {
    if (Ms(start, Now()) > timeout_ms) return false;
    Pump();
    // With a condition that never holds, Until becomes a pause that still pumps messages; the
    // waits after the box appears and between keys use it this way.
    Sleep(1);
  }
  return true;
}

// Search state passed through EnumWindows' LPARAM: the process and window class go in, and the
// first matching window comes out (null if none).
struct Found {
  DWORD pid;
  const wchar_t* cls;
  HWND hwnd;
};

BOOL CALLBACK MatchWindow(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  // Skips windows of other processes, hidden ones and those of another class; returning FALSE at
  // the first match ends the enumeration.
  if (pid != f->pid || !IsWindowVisible(w) || !GetClassNameW(w, cls, 64) ||
      std::wcscmp(cls, f->cls) != 0)
    return TRUE;
  f->hwnd = w;
  return FALSE;
}

HWND TopWindow(DWORD pid, const wchar_t* cls) {
  Found f{pid, cls, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&f));
  return f.hwnd;
}

// Registration fails while the key is already registered as a hotkey, so failure is the signal; a
// trial registration that succeeds is undone at once.
bool HotkeyTaken(UINT vk) {
  if (!RegisterHotKey(nullptr, 0xBF00, 0, vk)) return true;
  UnregisterHotKey(nullptr, 0xBF00);
  return false;
}

// One press and one release sent as real input, with the scan code derived from the virtual key,
// so the keys reach whichever window holds the focus.
void Key(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

std::wstring Text(HWND edit) {
  wchar_t buffer[256] = {};
  GetWindowTextW(edit, buffer, 256);
  return buffer;
}

// Returns -1 for no runs; an even count averages the middle two, so {1, 3, 5, 9} gives 4.
double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Card 工行: columns A-D, rows 1-9; the cell in row r under column c holds "<r><c>7".
void WriteStore(const std::filesystem::path& folder) {
  std::string cells = ",A,B,C,D,";
  for (int r = 1; r <= 9; ++r) {
    cells += std::to_string(r) + ",";
    // The cell in row r, column c is r, c and 7; for row 3, column 2 that is "327".
    for (int c = 1; c <= 4; ++c) cells += std::to_string(r) + std::to_string(c) + "7,";
  }
  // The password is enciphered with the fixed key, and the cells with "pw", the password the login
  // types below.
  const std::string store =
      "[配置]\r\n密码=" + tessaly::EncipherText("pw", tessaly::config::kFixedKey) +
      "\r\n是否总在最前=假\r\n备份提示=假\r\n窗口顶边=10\r\n窗口左边=10\r\n[序列号]\r\n工行=S1\r\n"
      "[数据]\r\n工行=" + tessaly::EncipherText(cells, "pw") +
      "\r\n[分隔符]\r\n工行=,\r\n[行数]\r\n工行=9\r\n[列数]\r\n工行=4\r\n[行高]\r\n工行=18\r\n"
      "[列宽]\r\n工行=40\r\n";
  std::ofstream(folder / L"KWB.ini", std::ios::binary) << store;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: %ls RUNS FOLDER\n", argv[0]);
    return 2;
  }
  // A count below 1, or one that does not parse, becomes 1.
  const int runs = std::max(1, _wtoi(argv[1]));
  const std::filesystem::path folder = argv[2];
  WriteStore(folder);

  const std::wstring exe = (folder / L"Tessaly.exe").wstring();
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Tessaly starts in FOLDER, where the store was just written.
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.wstring().c_str(), &si, &pi))
    return 1;
  HWND login = nullptr;
  Until([&] { return (login = TopWindow(pi.dwProcessId, L"TessalyLogin")) != nullptr; }, 20000);
  if (!login) return 1;
  SendMessageW(GetDlgItem(login, tessaly::kCtlPasswordBox), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(L"pw"));
  // Posted rather than sent, so this thread is not held while Tessaly handles the login.
  PostMessageW(GetDlgItem(login, tessaly::kCtlLoginButton), BM_CLICK, 0, 0);
  HWND main = nullptr;
  Until([&] { return (main = TopWindow(pi.dwProcessId, L"TessalyMain")) != nullptr; }, 20000);
  // The main window alone is not enough: the wait also needs both F4 and F1 to be taken as hotkeys
  // before the timing starts.
  if (!main || !Until([] { return HotkeyTaken(VK_F4) && HotkeyTaken(VK_F1); }, 20000)) return 1;
  HWND grid = FindWindowExW(main, nullptr, L"TessalyGrid", nullptr);

  // The window that receives the output; it belongs to this process, and Pump serves it.
  HWND target = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE,
                                520, 380, 400, 240, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  const auto focus_target = [&] {
    SetWindowTextW(target, L"");
    SetForegroundWindow(target);
    SetFocus(target);
    return Until([&] { return GetForegroundWindow() == target; }, 3000);
  };

  std::vector<double> to_box, to_codes, key_one;
  // Loops runs + 1 times; run 0 goes through every step, but its timings are dropped.
  for (int r = 0; r <= runs; ++r) {  // run 0 warms up
    if (!focus_target()) continue;
    const Clock hotkey = Now();
    Key(VK_F4);
    HWND box = nullptr;
    // The box counts as ready only when it is in the foreground and its text field has its
    // thread's focus.
    const bool focused = Until(
        [&] {
          box = TopWindow(pi.dwProcessId, L"TessalyCoordinateBox");
          if (!box || GetForegroundWindow() != box) return false;
          GUITHREADINFO info{};
          info.cbSize = sizeof info;
          return GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) &&
                 info.hwndFocus == GetDlgItem(box, tessaly::kCbText);
        },
        5000);
    const Clock ready = Now();
    if (!focused) continue;
    // A user's first letter comes well after this; Wine moves its own input focus a little later
    // than the window's activation.
    Until([] { return false; }, 150);
    // Types "B3 D7": B3 is column 2, row 3, giving "327", and D7 gives "747", so Enter should type
    // "327747".
    for (WORD vk : {WORD{'B'}, WORD{'3'}, WORD{VK_SPACE}, WORD{'D'}, WORD{'7'}}) {
      Key(vk);
      Until([] { return false; }, 20);
    }
    // Enter is timed only after the output button is enabled.
    Until([&] { return IsWindowEnabled(GetDlgItem(box, tessaly::kCbOutput)) != FALSE; }, 3000);
    const Clock enter = Now();
    Key(VK_RETURN);
    const bool typed = Until([&] { return Text(target) == L"327747"; }, 10000);
    const Clock done = Now();
    if (!focus_target()) continue;
    // Moves the grid cursor to row 3, column 2, so F1 outputs "327".
    SendMessageW(grid, tessaly::gridmsg::kSetCursor, 3, 2);
    focus_target();
    const Clock f1 = Now();
    Key(VK_F1);
    const bool one = Until([&] { return Text(target) == L"327"; }, 10000);
    const Clock f1_done = Now();
    if (r == 0) continue;
    to_box.push_back(Ms(hotkey, ready));
    // Runs that time out add nothing to their median, but the time to the box is still counted.
    if (typed) to_codes.push_back(Ms(enter, done));
    if (one) key_one.push_back(Ms(f1, f1_done));
  }
  std::wprintf(L"hotkey to box focused      median %7.1f ms  (%zu runs)\n", Median(to_box),
               to_box.size());
  std::wprintf(L"Enter to 2 codes typed     median %7.1f ms  (%zu runs)\n", Median(to_codes),
               to_codes.size());
  std::wprintf(L"F1 to 1 code typed         median %7.1f ms  (%zu runs)\n", Median(key_one),
               key_one.size());
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  return 0;
}
