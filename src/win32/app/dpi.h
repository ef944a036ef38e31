#pragma once
// The scale of the screen a window is on. The program is per-monitor DPI aware: its forms are in
// 96-DPI pixels (core/platform/dpi_scale.h) and are scaled here at creation and when a window moves to
// a screen of another scale. The functions that tell a window's scale exist from Windows 10 on;
// they are looked up at run time, and an older system gives the scale of the whole screen.
#include <windows.h>

#include "core/platform/dpi_scale.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace tessaly::win32 {

// Asks for per-monitor awareness (v2, else v1, else system-wide) where the manifest has not
// already given it. Call before the first window.
void EnableDpiAwareness();
// The scale of the primary screen, which the system's own metrics are in.
int SystemDpi();
// The scale of the screen that window is on; SystemDpi() where the system cannot tell.
int WindowDpi(HWND window);
// The scale of that screen (GetDpiForMonitor, Windows 8.1 on); SystemDpi() where the system
// cannot tell.
int MonitorDpi(HMONITOR monitor);

inline int Px(int value96, int dpi) { return ScaleToDpi(value96, dpi); }

}  // namespace tessaly::win32
