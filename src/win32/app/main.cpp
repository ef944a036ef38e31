// Program entry: the global state, ExitRoutine, the start-up decision and the message loop.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>

#include "core/app/app_state.h"
#include "core/app/startup.h"
#include "core/output/clipboard_clear.h"
#include "core/grid/card_grid.h"
#include "core/store/card_store.h"
#include "win32/app/auto_login_registry.h"
#include "win32/app/input_box.h"
#include "win32/app/login_window.h"
#include "win32/app/main_window.h"
#include "win32/app/modeless_windows.h"
#include "win32/app/win_platform.h"

namespace tessaly::win32 {
namespace {

// Everything that lives for the whole run.
struct Program {
  explicit Program(HINSTANCE inst)
      : instance(inst), store(OwnExecutablePath().parent_path() / L"KWB.ini"), platform(inst) {}

  HINSTANCE instance;
  AppState state;
  CardStore store;
  WinPlatform platform;
  RegistryAutoLogin auto_login;
  CardGrid grid;
  Win32ModelessWindows windows;
  std::unique_ptr<LoginWindow> login;
  std::unique_ptr<MainWindow> main;
};

std::unique_ptr<Program> g_program;

void WipeText(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
  text.clear();
  text.shrink_to_fit();
}

// Runs once when the program ends, whichever way: a code still on the clipboard goes, and the
// password does not outlive the run in freed memory.
void ExitRoutine() {
  if (!g_program) return;
  ClearOwnClipboard(g_program->state, g_program->platform);
  WipeText(g_program->state.ActivePassword);
  g_program->state.StoreKey.Wipe();
  g_program.reset();
}

void OpenMainWindow() {
  Program& p = *g_program;
  p.main = std::make_unique<MainWindow>(p.instance, p.state, p.store, p.platform, p.auto_login,
                                        p.grid, &p.windows);
  if (!p.main->Create()) {
    p.platform.ShowMessage("无法创建主窗口。", MsgButtons::kOk, MsgIcon::kError);
    p.platform.EndProgram(1);
    return;
  }
  p.platform.SetOwner(p.main->hwnd());
  p.windows.SetOwner(p.main->hwnd());
}

bool OpenLoginWindow() {
  Program& p = *g_program;
  p.login = std::make_unique<LoginWindow>(p.instance, p.state, p.store, p.auto_login, p.platform,
                                          OpenMainWindow);
  return p.login->Create();
}

int RunMessageLoop() {
  Program& p = *g_program;
  MSG msg{};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    if (p.main && p.main->PreTranslate(msg)) continue;
    if (p.windows.PreTranslate(msg)) continue;
    if (p.login && p.login->PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return got == 0 ? static_cast<int>(msg.wParam) : 1;
}

int Run(HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (!LoginWindow::RegisterWindowClass(instance) || !MainWindow::RegisterWindowClass(instance))
    return 1;

  g_program = std::make_unique<Program>(instance);
  std::atexit(ExitRoutine);

  Program& p = *g_program;
  const FirstWindow first = StartupRoutine(p.state, p.store, p.auto_login, p.platform);
  if (first == FirstWindow::kNone) return 1;
  if (first == FirstWindow::kMain) {
    OpenMainWindow();
  } else if (!OpenLoginWindow()) {
    p.platform.ShowMessage("无法创建登录窗口。", MsgButtons::kOk, MsgIcon::kError);
    return 1;
  }
  const int code = RunMessageLoop();
  // The windows go before the state they point into.
  p.login.reset();
  p.main.reset();
  return code;
}

}  // namespace
}  // namespace tessaly::win32

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return tessaly::win32::Run(instance);
}
