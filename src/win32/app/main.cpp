// Program entry: the global state, ExitRoutine, the start-up decision and the message loop.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/app/startup.h"
#include "core/grid/card_grid.h"
#include "core/output/clipboard_clear.h"
#include "core/session/app_state.h"
#include "core/store/card_store.h"
#include "core/text/secure_wipe.h"
#include "core/ui/lock.h"
#include "core/ui/main_window.h"
#include "win32/app/auto_login_registry.h"
#include "win32/app/coordinate_box.h"
#include "win32/app/dpi.h"
#include "win32/app/input_box.h"
#include "win32/app/login_window.h"
#include "win32/app/main_window.h"
#include "win32/app/modeless_windows.h"
#include "win32/app/single_instance.h"
#include "win32/app/win_platform.h"
#include "win32/sys/system_dll.h"

namespace tessaly::win32 {
namespace {

// Hides the program's windows for the lock and shows them again after it.
class Win32LockShell : public LockShell {
 public:
  bool ModalOpen() const override;
  void HideForLock() override;
  void ShowAfterUnlock() override;

 private:
  std::vector<HWND> hidden_;
};

// Everything that lives for the whole run.
struct Program {
  Program(HINSTANCE inst, const std::filesystem::path& store_path, const SingleInstance& single)
      : instance(inst),
        store(store_path),
        platform(inst),
        coordinate_box(inst),
        single_instance(single) {}

  HINSTANCE instance;
  AppState state;
  CardStore store;
  WinPlatform platform;
  RegistryAutoLogin auto_login;
  CardGrid grid;
  Win32ModelessWindows windows;
  Win32LockShell lock;
  CoordinateBoxWindow coordinate_box;
  std::unique_ptr<LoginWindow> login;
  std::unique_ptr<MainWindow> main;
  const SingleInstance& single_instance;
};

std::unique_ptr<Program> g_program;

// Runs once when the program ends, whichever way: a code still on the clipboard goes, and the
// password does not outlive the run in freed memory.
void ExitRoutine() {
  if (!g_program) return;
  ClearOwnClipboard(g_program->state, g_program->platform);
  g_program->state.Vault.End();
  g_program.reset();
}

void OpenMainWindow() {
  Program& p = *g_program;
  p.main = std::make_unique<MainWindow>(p.instance, p.state, p.store, p.platform, p.auto_login,
                                        p.grid, &p.windows);
  p.main->context().lock = &p.lock;
  p.main->context().coordinate_box = &p.coordinate_box;
  p.coordinate_box.Attach(&p.main->context());
  if (!p.main->Create()) {
    p.platform.ShowMessage("无法创建主窗口。", MsgButtons::kOk, MsgIcon::kError);
    p.platform.EndProgram(1);
    return;
  }
  p.platform.SetOwner(p.main->hwnd());
  p.windows.SetOwner(p.main->hwnd());
  p.single_instance.MarkWindow(p.main->hwnd());
}

// The login window of the start, or with may_exit that of the lock; either is marked as this
// store's window, so that a second start brings it forward.
bool OpenLoginWindow(std::function<void()> on_login, std::function<bool()> may_exit = {}) {
  Program& p = *g_program;
  p.login = std::make_unique<LoginWindow>(p.instance, p.state, p.store, p.auto_login, p.platform,
                                          std::move(on_login));
  if (may_exit) p.login->ForUnlock(std::move(may_exit));
  if (!p.login->Create()) return false;
  p.single_instance.MarkWindow(p.login->hwnd());
  return true;
}

bool Win32LockShell::ModalOpen() const {
  // A message box (task-modal), the input box and the file dialogs disable the main window.
  const Program& p = *g_program;
  return p.main && p.main->hwnd() && !IsWindowEnabled(p.main->hwnd());
}

struct OwnedWindows {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOwnedWindow(HWND hwnd, LPARAM lp) {
  auto* owned = reinterpret_cast<OwnedWindows*>(lp);
  if (GetWindow(hwnd, GW_OWNER) == owned->owner && IsWindowVisible(hwnd))
    owned->found.push_back(hwnd);
  return TRUE;
}

void Win32LockShell::HideForLock() {
  Program& p = *g_program;
  if (!p.main || !p.main->hwnd()) return;
  HWND main = p.main->hwnd();
  // What was typed into the box is not kept across the lock; nothing gets the focus back.
  p.coordinate_box.CloseForLock();
  OwnedWindows owned{main, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectOwnedWindow, reinterpret_cast<LPARAM>(&owned));
  hidden_.clear();
  // The owned windows keep what they hold (an editor's unsaved boxes), hidden.
  for (HWND w : owned.found) {
    ShowWindow(w, SW_HIDE);
    hidden_.push_back(w);
  }
  ShowWindow(main, SW_HIDE);

  const auto unlock = [] {
    Program& q = *g_program;
    if (q.main) Unlock(q.main->context());
  };
  // Leaving from the lock is quitting: unsaved cells edited in place are asked about first.
  const auto may_exit = [] {
    Program& q = *g_program;
    return !q.main || ConfirmQuit(q.main->context());
  };
  if (!OpenLoginWindow(unlock, may_exit)) {
    // Without a login window nobody could unlock: end as a failed start does.
    p.platform.ShowMessage("无法创建登录窗口。", MsgButtons::kOk, MsgIcon::kError);
    p.platform.EndProgram(1);
  }
}

void Win32LockShell::ShowAfterUnlock() {
  Program& p = *g_program;
  if (!p.main || !p.main->hwnd()) return;
  ShowWindow(p.main->hwnd(), SW_SHOW);
  for (HWND w : hidden_)
    if (IsWindow(w)) ShowWindow(w, SW_SHOWNOACTIVATE);
  hidden_.clear();
  SetForegroundWindow(p.main->hwnd());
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
  RestrictDllSearchToSystemFolder();
  const std::filesystem::path store_path = OwnExecutablePath().parent_path() / L"KWB.ini";
  // Before anything else: a second instance of the same store brings the first forward and ends
  // without having read or written anything. Two running at once would each encipher under the
  // password it logged in with, and a password change in one would leave the other's next card
  // save unreadable.
  static SingleInstance single(store_path);
  if (!single.TakeOrRaiseFirst(StartedAsRestart())) return 0;

  EnableDpiAwareness();
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (!LoginWindow::Register() || !MainWindow::Register())
    return 1;

  g_program = std::make_unique<Program>(instance, store_path, single);
  // For the ends through exit(); a return from Run comes to ExitRoutine in wWinMain as well, so
  // only those could miss it, were the runtime out of room for one more routine.
  static_cast<void>(std::atexit(ExitRoutine));

  Program& p = *g_program;
  const FirstWindow first = StartupRoutine(p.state, p.store, p.auto_login, p.platform);
  if (first == FirstWindow::kNone) return 1;
  if (first == FirstWindow::kMain) {
    OpenMainWindow();
  } else if (!OpenLoginWindow(OpenMainWindow)) {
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
  const int code = tessaly::win32::Run(instance);
  tessaly::win32::ExitRoutine();
  return code;
}
