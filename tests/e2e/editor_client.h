#pragma once
// What the scenarios that save a card ask of the editor window of another process.
#include <windows.h>

#include "core/ui/editor_form.h"
#include "e2e/driver.h"

namespace e2e::editor {

// Fills the open "新建" editor with a card of one row (A) and two columns (1, 2) holding codes
// ("x,y"), named name; the serial is left to the caller.
inline void FillOneByTwoCard(HWND editor, const wchar_t* name, const wchar_t* codes) {
  App::SetEditText(App::Child(editor, tessaly::kEdName), name);
  App::SetEditText(App::Child(editor, tessaly::kEdRows), L"1");
  App::SetEditText(App::Child(editor, tessaly::kEdCols), L"2");
  App::SetEditText(App::Child(editor, tessaly::kEdColHeaders), L"1,2");
  App::SetEditText(App::Child(editor, tessaly::kEdRowHeaders), L"A");
  App::SetEditText(App::Child(editor, tessaly::RowBoxId(1)), codes);
}

}  // namespace e2e::editor
