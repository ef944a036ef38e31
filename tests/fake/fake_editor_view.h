#pragma once
// An in-memory EditorWindow: the form's controls with their texts, enabled and visible states,
// reporting text and size changes to the attached Editor as the real window does.
#include <map>
#include <memory>
#include <string>

#include "core/ui/editor.h"

namespace tessaly::fake {

class FakeEditorView : public EditorView {
 public:
  FakeEditorView();  // every control as the form creates it, the window at 459×676

  // Creates the window's logic over ctx (the window's creation), then the first sizing.
  Editor& Create(MainContext& ctx);
  Editor& editor() { return *editor_; }

  std::string Text(int id) const override {
    ++text_reads[id];
    return controls_.at(id).text;
  }
  char32_t UnstorableChar(int id) const override { return controls_.at(id).unstorable; }
  void SetText(int id, const std::string& text) override;
  bool IsEnabled(int id) const override { return controls_.at(id).enabled; }
  void SetEnabled(int id, bool e) override { controls_.at(id).enabled = e; }
  bool IsVisible(int id) const override { return controls_.at(id).visible; }
  void SetVisible(int id, bool v) override { controls_.at(id).visible = v; }

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  int WindowHeight() const override { return height_; }
  void SetWindowHeight(int h) override;

  void Hide() override { hidden = true; }
  void Destroy() override { destroyed = true; }

  // What the user does.
  void Type(int id, const std::string& text) { SetText(id, text); }
  // Types a text holding a character GBK cannot hold, which reads back as '?' in text.
  void TypeUnstorable(int id, const std::string& text, char32_t c) {
    SetText(id, text);
    controls_.at(id).unstorable = c;
  }
  // Types the counts and headers that fit them, "1,2,..." across and "A,B,..." down, as a user
  // sets the size of a card.
  void TypeShape(int rows, int cols);
  void DragHeight(int h) { SetWindowHeight(h); }
  void Click(int id) { editor_->OnButton(id); }
  void PressFirstRow() { editor_->OnFirstRowPressed(); }
  // Ctrl+V in row box `row` with this text on the clipboard (as GBK, and the first character
  // GBK cannot hold): true when the editor took the paste, false when the box pastes it itself.
  bool Paste(int row, const std::string& text, char32_t unstorable = 0) {
    return editor_->OnPaste(row, text, unstorable);
  }
  // The close button: true when the window closed.
  bool Close();

  // Row lines 1..20 as "1" shown / "0" hidden, boxes then labels.
  std::string ShownBoxes() const;
  std::string ShownLabels() const;

  // How often the logic read each box's text, to catch a box read again as if it held state.
  mutable std::map<int, int> text_reads;
  bool hidden = false;
  bool destroyed = false;
  bool closed = false;

 private:
  struct Control {
    std::string text;
    bool enabled = true;
    bool visible = true;
    char32_t unstorable = 0;
  };
  std::map<int, Control> controls_;
  std::string caption_;
  int height_;
  std::unique_ptr<Editor> editor_;
};

}  // namespace tessaly::fake
