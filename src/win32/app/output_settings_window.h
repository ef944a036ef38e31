#pragma once
// OutputSettingsWindow "修改输出方式窗口": the form of core/output/output_settings.h as a modeless
// window owned by the main window. Its logic is in the core.
#include <windows.h>

#include "core/session/main_context.h"

namespace tessaly::win32 {

inline constexpr wchar_t kOutputSettingsClassName[] = L"TessalyOutputSettings";

// Opens the window filled from the current state, or brings the open one to the front.
void OpenOutputSettingsWindow(MainContext& ctx, HWND owner);

}  // namespace tessaly::win32
