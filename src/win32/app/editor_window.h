#pragma once
// EditorWindow: the card editor's form, a modeless window owned by the main window. Its logic is
// core/ui/editor.h; this file builds the form and routes the window's events there.
#include <windows.h>

#include "core/session/main_context.h"

namespace tessaly::win32 {

inline constexpr wchar_t kEditorClassName[] = L"TessalyEditor";

// Opens the editor in New or Edit mode, or, while one is open, brings that one to the front
// unchanged: the editor flags are process-wide, so two editors would share them. Edit mode
// expects a shown card (the "编辑器(&B)" command checks that first).
void OpenEditorWindow(MainContext& ctx, HWND owner, bool new_mode);

}  // namespace tessaly::win32
