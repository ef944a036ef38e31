#include "win32/app/dpi.h"

#include "win32/sys/system_dll.h"

namespace tessaly::win32 {

namespace {

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using GetContextFn = HANDLE(WINAPI*)();
using AwarenessFn = int(WINAPI*)(HANDLE);
using SetAwareFn = BOOL(WINAPI*)();
using DpiForSystemFn = UINT(WINAPI*)();
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// The values of DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE(_V2) and DPI_AWARENESS_PER_MONITOR_AWARE.
const HANDLE kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kAwarenessPerMonitor = 2;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

template <class Fn>
Fn User32(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

void EnableDpiAwareness() {
  const auto get_context = User32<GetContextFn>("GetThreadDpiAwarenessContext");
  const auto awareness = User32<AwarenessFn>("GetAwarenessFromDpiAwarenessContext");
  if (get_context && awareness && awareness(get_context()) == kAwarenessPerMonitor) return;
  if (const auto set_context = User32<SetContextFn>("SetProcessDpiAwarenessContext")) {
    if (set_context(kPerMonitorV2) || set_context(kPerMonitor)) return;
  }
  if (const auto set_aware = User32<SetAwareFn>("SetProcessDPIAware")) set_aware();
}

int SystemDpi() {
  static const int dpi = [] {
    if (const auto for_system = User32<DpiForSystemFn>("GetDpiForSystem")) {
      const UINT d = for_system();
      if (d > 0) return static_cast<int>(d);
    }
    int d = 0;
    if (HDC screen = GetDC(nullptr)) {
      d = GetDeviceCaps(screen, LOGPIXELSX);
      ReleaseDC(nullptr, screen);
    }
    return d > 0 ? d : kBaseDpi;
  }();
  return dpi;
}

int WindowDpi(HWND window) {
  static const auto for_window = User32<DpiForWindowFn>("GetDpiForWindow");
  if (for_window && window) {
    const UINT d = for_window(window);
    if (d > 0) return static_cast<int>(d);
  }
  return SystemDpi();
}

int MonitorDpi(HMONITOR monitor) {
  // One screen has the system's scale; shcore is then not worth its load at every start.
  if (GetSystemMetrics(SM_CMONITORS) <= 1) return SystemDpi();
  // In shcore, which the program loads only here, from the system folder.
  static const auto for_monitor = [] {
    const HMODULE shcore = LoadSystemDll(L"shcore.dll");
    return shcore ? reinterpret_cast<DpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0;
  UINT y = 0;
  if (for_monitor && monitor && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && x > 0)
    return static_cast<int>(x);
  return SystemDpi();
}

}  // namespace tessaly::win32
