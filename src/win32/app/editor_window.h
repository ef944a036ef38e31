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

// The editor's keys, wherever in it the focus is (its edit boxes would take them otherwise): Esc
// closes it through the close check, Ctrl+S saves as "保存" does, Enter in a box moves to the
// next box. True when msg was one of them and has been handled; called before the dialog
// keyboard handling of the owned windows.
bool PreTranslateEditorWindow(const MSG& msg);

}  // namespace tessaly::win32
