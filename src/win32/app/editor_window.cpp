#include "win32/app/editor_window.h"

#include <commctrl.h>

#include <cwchar>
#include <memory>
#include <string>

#include "core/text/secure_wipe.h"
#include "core/ui/editor.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/handles.h"
#include "win32/app/owned_window.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"

namespace tessaly::win32 {

namespace {

// The clipboard's text as it was copied; empty when it holds none. The caller wipes it.
std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  unique_clipboard clipboard(owner);
  if (!clipboard) return text;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* chars = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!chars) return text;
  // The block may be larger than its text, and a careless program may leave out the end mark.
  text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return text;
}

// The form's labels are narrower than their text in some fonts ("名称：" in 32 pixels): they
// clip instead of wrapping, so no text drops below into the next line.
HWND CreateLabel(HWND parent, const ControlForm& c) {
  return CreateScaledChild(parent, 0, WC_STATICW, Wide(c.text ? c.text : "").c_str(),
                           WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, c.id, c.x, c.y, c.w, c.h);
}

HWND CreateControl(HWND parent, const ControlForm& c) {
  return c.kind == ControlKind::kLabel ? CreateLabel(parent, c) : CreateFormControl(parent, c);
}

// Enter in the editor, sent to it with the window that had the key (lParam): the move to the next
// box is made by the window, under its failure policy.
constexpr UINT kMsgEnterKey = WM_APP + 1;

ControlForm AtWindowPlace(const EditorControlForm& c) {
  ControlForm f = c.form;
  if (c.parent == kEdGroup) {
    for (const EditorControlForm& g : kEditorControls) {
      if (g.form.id != kEdGroup) continue;
      f.x += g.form.x;
      f.y += g.form.y;
    }
  }
  return f;
}

class EditorWindow final : public EditorView, public OwnedWindow<EditorWindow> {
 public:
  explicit EditorWindow(MainContext& ctx) : ctx_(ctx) {}

  // Row box k is subclassed with k as its id: a press in box 1 clears the notice, a paste in
  // any box may fill the rows from there on.
  static LRESULT CALLBACK RowBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR row,
                                     DWORD_PTR ref);

  Editor* editor() { return editor_.get(); }

  std::string Text(int id) const override;
  char32_t UnstorableChar(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool IsEnabled(int id) const override { return IsWindowEnabled(GetDlgItem(hwnd_, id)) != FALSE; }
  void SetEnabled(int id, bool enabled) override { EnableWindow(GetDlgItem(hwnd_, id), enabled); }
  bool IsVisible(int id) const override {
    return (GetWindowLongW(GetDlgItem(hwnd_, id), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  void SetVisible(int id, bool visible) override {
    ShowWindow(GetDlgItem(hwnd_, id), visible ? SW_SHOWNA : SW_HIDE);
  }
  void SetCaption(const std::string& caption) override { SetWindowTextW(hwnd_, Wide(caption).c_str()); }
  int WindowHeight() const override;
  void SetWindowHeight(int height) override;
  void Hide() override { ShowWindow(hwnd_, SW_HIDE); }
  void Destroy() override { RequestDestroy(); }

 private:
  friend Base;
  static constexpr WindowClass kClass{kEditorClassName};
  void OnDpiChanged(LPARAM suggested_rect);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnCommand(int id, int code);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnClose();
  void OnEnterKey(HWND box);
  void OnDestroy();
  bool PasteIntoRow(int row);

  MainContext& ctx_;
  std::unique_ptr<Editor> editor_;
  int changes_seen_ = 0;
  bool destroying_ = false;
};

// The boxes hold codes: the wide copies are wiped before they are let go.
std::string EditorWindow::Text(int id) const { return GbkWindowText(GetDlgItem(hwnd_, id)); }

char32_t EditorWindow::UnstorableChar(int id) const {
  std::wstring text = WindowTextOf(GetDlgItem(hwnd_, id));
  WipeOnExit<std::wstring> wipe(text);
  return FirstNonGbkChar(text);
}

void EditorWindow::SetText(int id, const std::string& text) {
  // An edit box reports WM_SETTEXT as EN_CHANGE; should a system not, the change still counts.
  const int before = changes_seen_;
  std::wstring wide = Wide(text);
  WipeOnExit<std::wstring> wipe(wide);
  SetWindowTextW(GetDlgItem(hwnd_, id), wide.c_str());
  if (changes_seen_ == before && editor_) editor_->OnTextChanged(id);
}

// The editor's logic sizes the window in 96-DPI pixels, as its form is laid out.
int EditorWindow::WindowHeight() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return ScaleFromDpi(r.bottom - r.top, WindowDpi(hwnd_));
}

void EditorWindow::SetWindowHeight(int height) {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  const int pixels = Px(height, WindowDpi(hwnd_));
  if (r.bottom - r.top == pixels) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, pixels,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool EditorWindow::OnCreate() {
  bool all = true;
  for (const EditorControlForm& c : kEditorControls) {
    const ControlForm f = AtWindowPlace(c);
    if (c.form.id == kEdGroup) {
      HWND group = CreateScaledChild(hwnd_, 0, WC_BUTTONW, L"", WS_VISIBLE | BS_GROUPBOX, f.id, f.x,
                                     f.y, f.w, f.h);
      all = all && group;
      continue;
    }
    all = all && CreateControl(hwnd_, f);
  }
  for (int k = 1; k <= kEditorRowLineCount; ++k) {
    const EditorRowLineForm& line = kEditorRowLineForms[k - 1];
    all = all && CreateControl(hwnd_, {RowLabelId(k), kEditorRowLabelX, line.label_y,
                                       line.label_w, line.label_h, line.label_text,
                                       ControlKind::kLabel});
    all = all && CreateControl(hwnd_, {RowBoxId(k), kEditorRowBoxX, line.box_y,
                                           kEditorRowBoxW, kEditorRowBoxH, RowBoxInitialText(k),
                                           ControlKind::kEdit});
  }
  if (!all) return false;
  FitLabelsToText(hwnd_);
  for (int k = 1; k <= kEditorRowLineCount; ++k) {
    SetWindowSubclass(GetDlgItem(hwnd_, RowBoxId(k)), &EditorWindow::RowBoxProc,
                      static_cast<UINT_PTR>(k), reinterpret_cast<DWORD_PTR>(this));
  }
  editor_ = std::make_unique<Editor>(ctx_, *this);
  return true;
}

void EditorWindow::OnCommand(int id, int code) {
  if (!editor_ || destroying_) return;
  HWND control = GetDlgItem(hwnd_, id);
  if (!control) return;
  wchar_t cls[16] = {};
  GetClassNameW(control, cls, 16);
  if (lstrcmpiW(cls, WC_EDITW) == 0) {
    if (code == EN_CHANGE) {
      ++changes_seen_;
      editor_->OnTextChanged(id);
    }
  } else if (code == BN_CLICKED) {
    editor_->OnButton(id);
  }
}

void EditorWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  // The height follows the row count alone; the width is the user's.
  if (!editor_) return;
  const int height = Px(editor_->LayoutHeight(), WindowDpi(hwnd_));
  info->ptMinTrackSize.y = height;
  info->ptMaxTrackSize.y = height;
}

void EditorWindow::OnClose() {
  if (!editor_ || editor_->OnCloseRequested()) RequestDestroy();
}

void EditorWindow::OnEnterKey(HWND box) {
  if (!editor_ || destroying_ || GetParent(box) != hwnd_) return;
  const int next = editor_->BoxAfterEnter(GetDlgCtrlID(box));
  if (next == 0) return;
  HWND target = GetDlgItem(hwnd_, next);
  SetFocus(target);
  // The caret at the end, nothing selected: a key typed next adds to the box, never replaces it.
  const int end = GetWindowTextLengthW(target);
  SendMessageW(target, EM_SETSEL, static_cast<WPARAM>(end), end);
}

// The row boxes and the serial hold codes, typed or pasted: overwritten before the system frees
// them with the window. Their emptying is no change the logic hears of (it may still be on the
// stack, under a message box, when the owner goes).
void EditorWindow::OnDestroy() {
  destroying_ = true;
  for (int k = 1; k <= kEditorRowLineCount; ++k) WipeEditText(GetDlgItem(hwnd_, RowBoxId(k)));
  WipeEditText(GetDlgItem(hwnd_, kEdSerial));
}

// The clipboard's text goes to the editor's logic as GBK, a character GBK cannot hold named
// rather than turned into '?'; both copies are wiped once it has been read.
bool EditorWindow::PasteIntoRow(int row) {
  std::wstring wide = ClipboardText(hwnd_);
  WipeOnExit<std::wstring> wipe_wide(wide);
  char32_t unstorable = 0;
  std::string text = GbkExact(wide, &unstorable);
  WipeOnExit<std::string> wipe_text(text);
  return editor_->OnPaste(row, text, unstorable);
}

void EditorWindow::OnDpiChanged(LPARAM suggested_rect) {
  ApplyDpiChange(hwnd_, suggested_rect);
  if (editor_) editor_->OnSized();
}

LRESULT EditorWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_SIZE:
      if (editor_ && wp != SIZE_MINIMIZED) editor_->OnSized();
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp));
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case kMsgEnterKey:
      OnEnterKey(reinterpret_cast<HWND>(lp));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK EditorWindow::RowBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR row,
                                          DWORD_PTR ref) {
  return GuardedSubclass(hwnd, msg, wp, lp, [&]() -> LRESULT {
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &EditorWindow::RowBoxProc, row);
    auto* self = reinterpret_cast<EditorWindow*>(ref);
    if (self->editor_) {
      // Ctrl+V, Shift+Insert and the box's menu all come as WM_PASTE.
      if (msg == WM_PASTE && self->PasteIntoRow(static_cast<int>(row))) return 0;
      if (msg == WM_LBUTTONDOWN && row == 1) self->editor_->OnFirstRowPressed();
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  });
}

}  // namespace

bool PreTranslateEditorWindow(const MSG& msg) {
  HWND editor = EditorWindow::OpenWindow();
  if (!editor || msg.message != WM_KEYDOWN || (msg.hwnd != editor && !IsChild(editor, msg.hwnd)))
    return false;
  // A key held down repeats: one close or one save per press.
  const bool repeated = (msg.lParam & (1L << 30)) != 0;
  switch (msg.wParam) {
    case VK_ESCAPE:
      if (!repeated) SendMessageW(editor, WM_CLOSE, 0, 0);
      return true;
    case VK_RETURN:
      SendMessageW(editor, kMsgEnterKey, 0, reinterpret_cast<LPARAM>(msg.hwnd));
      return true;
    case 'S':
      // Ctrl alone: Ctrl+Alt is AltGr on many keyboards, a character of its own.
      if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
      if (!repeated)
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(kEdSave, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, kEdSave)));
      return true;
    default:
      return false;
  }
}

void OpenEditorWindow(MainContext& ctx, HWND owner, bool new_mode) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  EditorWindow::OpenOne(
      [&] { return std::make_unique<EditorWindow>(ctx); },
      [&](void* param) {
        const int dpi = WindowDpi(owner);
        return CreateWindowExW(0, kEditorClassName, Wide(kEditorEditCaption).c_str(),
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                               Px(kEditorLeft, dpi), Px(kEditorTop, dpi), Px(kEditorWidth, dpi),
                               Px(kEditorHeight, dpi), owner, nullptr, instance, param);
      },
      0,
      [new_mode](EditorWindow& window) {
        if (new_mode)
          window.editor()->OpenNew();
        else
          window.editor()->OpenEdit();
      });
}

}  // namespace tessaly::win32
