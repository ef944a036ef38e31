// Temporary placeholder so the build, the Wine wrapper and the e2e driver have a real window to
// work against until the application proper lands here.
#include <windows.h>
#include <commctrl.h>

namespace {

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L" 欢迎使用本软件！", WS_CHILD | WS_VISIBLE,
                                    0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(1),
                                    reinterpret_cast<CREATESTRUCTW*>(lp)->hInstance, nullptr);
      return status ? 0 : -1;
    }
    case WM_SIZE:
      SendMessageW(GetDlgItem(hwnd, 1), WM_SIZE, 0, 0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainProc;
  wc.hInstance = inst;
  // IDC_ARROW is the narrow form without UNICODE defined.
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"TessalyMain";
  if (!RegisterClassExW(&wc)) return 1;

  HWND hwnd = CreateWindowExW(0, L"TessalyMain", L"Tessaly V5.2", WS_OVERLAPPEDWINDOW, 50, 50, 380,
                              311, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
