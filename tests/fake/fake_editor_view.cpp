#include "fake/fake_editor_view.h"

namespace tessaly::fake {

FakeEditorView::FakeEditorView() : caption_(kEditorEditCaption), height_(kEditorHeight) {
  for (const EditorControlForm& c : kEditorControls)
    controls_[c.form.id].text = c.form.text ? c.form.text : "";
  for (int k = 1; k <= kEditorRowLineCount; ++k) {
    controls_[RowBoxId(k)].text = RowBoxInitialText(k);
    controls_[RowLabelId(k)].text = kEditorRowLineForms[k - 1].label_text;
  }
}

Editor& FakeEditorView::Create(MainContext& ctx) {
  editor_ = std::make_unique<Editor>(ctx, *this);
  editor_->OnSized();
  return *editor_;
}

void FakeEditorView::SetText(int id, const std::string& text) {
  controls_.at(id).text = text;
  controls_.at(id).unstorable = 0;
  if (editor_) editor_->OnTextChanged(id);
}

void FakeEditorView::TypeShape(int rows, int cols) {
  std::string across, down;
  for (int c = 1; c <= cols; ++c) across += (c > 1 ? "," : "") + std::to_string(c);
  for (int r = 1; r <= rows; ++r)
    down += (r > 1 ? "," : "") + std::string(1, static_cast<char>('A' + r - 1));
  SetText(kEdRows, std::to_string(rows));
  SetText(kEdCols, std::to_string(cols));
  SetText(kEdColHeaders, across);
  SetText(kEdRowHeaders, down);
}

void FakeEditorView::SetWindowHeight(int h) {
  if (h == height_) return;
  height_ = h;
  if (editor_) editor_->OnSized();
}

bool FakeEditorView::Close() {
  closed = editor_->OnCloseRequested();
  return closed;
}

std::string FakeEditorView::ShownBoxes() const {
  std::string s;
  for (int k = 1; k <= kEditorRowLineCount; ++k) s += IsVisible(RowBoxId(k)) ? '1' : '0';
  return s;
}

std::string FakeEditorView::ShownLabels() const {
  std::string s;
  for (int k = 1; k <= kEditorRowLineCount; ++k) s += IsVisible(RowLabelId(k)) ? '1' : '0';
  return s;
}

}  // namespace tessaly::fake
