#pragma once
// OrderWindow: the form of "调整顺序(&I)" as a modeless window owned by the main window. Its
// logic is core/ui/card_order.h.
#include <windows.h>

#include "core/session/main_context.h"

namespace tessaly::win32 {

inline constexpr wchar_t kOrderClassName[] = L"TessalyOrder";

// Opens the window with the stored card order, or brings the open one to the front with the
// order arranged in it so far.
void OpenOrderWindow(MainContext& ctx, HWND owner);

}  // namespace tessaly::win32
