#pragma once
// The card editor (EditorWindow): opening it in New or Edit mode, the row-count layout, the two
// templates, clearing the rows, change tracking and the close check. The Win32 window builds
// the form and routes its events here; the unit tests drive it through a fake view.
#include <string>

#include "core/session/main_context.h"
#include "core/ui/editor_form.h"

namespace tessaly {

// What the editor was opened for; its caption only shows it.
enum class EditorMode { kNew, kEdit };

// What the editor's logic needs of its window. Controls are addressed by EditorCtrl ids.
class EditorView {
 public:
  virtual ~EditorView() = default;

  virtual std::string Text(int id) const = 0;
  // The first character of the box that GBK cannot hold (Text has '?' in its place), 0 when
  // every character converts as it is.
  virtual char32_t UnstorableChar(int id) const = 0;
  // Changes the text as the user would: the window reports the change to Editor::OnTextChanged.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual bool IsVisible(int id) const = 0;
  virtual void SetVisible(int id, bool visible) = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual int WindowHeight() const = 0;  // outer height
  // Changes the outer height only when it differs; the window then reports Editor::OnSized.
  virtual void SetWindowHeight(int height) = 0;

  virtual void Hide() = 0;
  // Ends the window without the close check, once the current event handler has returned.
  virtual void Destroy() = 0;
};

// The logic of the one open editor window. Constructing it is the window's creation.
class Editor {
 public:
  Editor(MainContext& ctx, EditorView& view);

  // OpenEditorNew: every box keeps its form text.
  void OpenNew();
  EditorMode Mode() const { return mode_; }
  // OpenEditorEdit: fills the boxes from the shown card. The caller has checked that a card is
  // shown (the "编辑器(&B)" command).
  void OpenEdit();

  void OnTextChanged(int id);
  void OnSized();
  // The left mouse button went down in 第一行编辑框, before the edit box handles it.
  void OnFirstRowPressed();
  // Text pasted into row box `row`, as GBK with '?' for a character GBK cannot hold (the first
  // such one in unstorable): fills the rows from there on and tells what changed, or refuses
  // with a message and changes nothing (editor_paste.h). False when the text is for the box's
  // own paste: one line without a tab.
  bool OnPaste(int row, const std::string& text, char32_t unstorable);
  void OnButton(int id);
  // The user asked to close the window (its close button or Esc); true when it may close.
  bool OnCloseRequested();
  // Enter in edit box `id`: the box the focus moves to, in the form's reading order (the header
  // boxes, then the row boxes shown), skipping boxes that are disabled or hidden; 0 when it
  // stays (the last row box shown, or no box of the form). Enter never saves: a form of many
  // boxes would be saved half-typed by a key that also ends each line.
  int BoxAfterEnter(int id) const;

  // The height that the row count asks for; the window keeps its height at it.
  int LayoutHeight() const;
  // The row count of 行数编辑框 as the layout and the save use it: 0..20.
  int RowLines() const;

 private:
  void ApplyRowCount();
  void ShowRowLines(int lines);
  void ApplyCardTemplate();
  void ApplyAccountTemplate();
  void ClearRows();

  MainContext& ctx_;
  EditorView& view_;
  // The window is made with the edit caption until it is opened one way or the other.
  EditorMode mode_ = EditorMode::kEdit;
};

}  // namespace tessaly
