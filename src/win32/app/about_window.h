#pragma once
// AboutWindow: the about box of "关于" as a modeless window owned by the main window. Its texts
// and link targets come from core/ui/about.h.
#include <windows.h>

#include <string>

#include "core/platform/platform.h"
#include "core/store/card_store.h"

namespace tessaly::win32 {

inline constexpr wchar_t kAboutClassName[] = L"TessalyAbout";

// Opens the box, or brings the open one to the front (restored first when minimised).
// format_text: the store's format line (StoreFormatText).
void OpenAboutWindow(Platform& platform, const std::string& format_text, HWND owner);
// An about box of owner that is open shows the store's format (StoreFormatText); nothing opens.
void ShowAboutFormat(const CardStore& store, HWND owner);

}  // namespace tessaly::win32
