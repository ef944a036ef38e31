#include "core/ui/editor.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/store/card_store.h"
#include "core/store/card_vault.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"
#include "core/ui/card_save.h"
#include "core/ui/editor_paste.h"

namespace tessaly {

namespace {

// The boxes whose change marks the editor dirty; 行数编辑框 does so through ApplyRowCount.
bool TracksChanges(int id) {
  switch (id) {
    case kEdName:
    case kEdSerial:
    case kEdCols:
    case kEdRowHeight:
    case kEdColWidth:
    case kEdSeparator:
    case kEdColHeaders:
    case kEdRowHeaders:
      return true;
    default:
      return id >= RowBoxId(1) && id <= RowBoxId(kEditorRowLineCount);
  }
}

// "a" sep "b" sep "c": the templates put nothing after the last value.
std::string Joined(std::initializer_list<std::string_view> values, std::string_view sep) {
  std::string text;
  for (std::string_view v : values) {
    if (!text.empty()) text += sep;
    text += v;
  }
  return text;
}

}  // namespace

Editor::Editor(MainContext& ctx, EditorView& view) : ctx_(ctx), view_(view) {
  ctx_.state.EditorDirtyFlag = false;
  ctx_.state.EditorSavedFlag = false;
}

void Editor::OpenNew() {
  mode_ = EditorMode::kNew;
  view_.SetCaption(kEditorNewCaption);
}

void Editor::OpenEdit() {
  const std::string name = SelectedCardName(ctx_);
  const CardGrid& grid = ctx_.grid;
  mode_ = EditorMode::kEdit;
  view_.SetCaption(kEditorEditCaption);
  // The name is the key of every stored attribute and the separator is baked into the stored
  // cells, so neither can change here.
  view_.SetEnabled(kEdName, false);
  view_.SetEnabled(kEdSeparator, false);

  view_.SetText(kEdRows, std::to_string(grid.RowCount() - 1));
  view_.SetText(kEdCols, std::to_string(grid.ColCount() - 1));
  view_.SetText(kEdRowHeight, ctx_.store.ReadStoreValue(sec::kRowHeight, name, "18"));
  view_.SetText(kEdColWidth, ctx_.store.ReadStoreValue(sec::kColWidth, name, "40"));
  view_.SetText(kEdName, name);
  // The serial as the card was loaded or last stored, not whatever the serial box holds now.
  view_.SetText(kEdSerial, grid.Serial());

  const std::string sep = CardVault::LayoutOf(ctx_.store, name).separator;
  view_.SetText(kEdSeparator, sep);

  std::string col_headers;
  for (int c = 1; c < grid.ColCount(); ++c) col_headers += grid.GetCellText(0, c) + sep;
  view_.SetText(kEdColHeaders, col_headers);
  std::string row_headers;
  for (int r = 1; r < grid.RowCount(); ++r) row_headers += grid.GetCellText(r, 0) + sep;
  view_.SetText(kEdRowHeaders, row_headers);

  for (int k = 1; k <= kEditorRowLineCount && k < grid.RowCount(); ++k) {
    // Built in place at its full size, so no partial copy of the codes is left behind by growth.
    std::size_t size = 0;
    for (int c = 1; c < grid.ColCount(); ++c) size += grid.GetCellText(k, c).size() + sep.size();
    std::string line;
    WipeOnExit<std::string> wipe_line(line);
    line.reserve(size);
    for (int c = 1; c < grid.ColCount(); ++c) line.append(grid.GetCellText(k, c)).append(sep);
    view_.SetText(RowBoxId(k), line);
  }
  ctx_.state.EditorDirtyFlag = false;
}

int Editor::RowLines() const {
  return std::clamp<std::int32_t>(TextToInt(view_.Text(kEdRows)), 0, kEditorRowLineCount);
}

int Editor::LayoutHeight() const { return RowLines() * kEditorRowLineHeight + kEditorBaseHeight; }

// A row line is its box and its label: a label shown without its box would sit cut off below
// the last row the window has room for.
void Editor::ShowRowLines(int lines) {
  for (int k = 1; k <= kEditorRowLineCount; ++k) {
    view_.SetVisible(RowBoxId(k), k <= lines);
    view_.SetVisible(RowLabelId(k), k <= lines);
  }
}

void Editor::ApplyRowCount() {
  view_.SetWindowHeight(LayoutHeight());
  ShowRowLines(RowLines());
  ctx_.state.EditorDirtyFlag = true;
}

void Editor::OnTextChanged(int id) {
  if (id == kEdRows)
    ApplyRowCount();
  else if (TracksChanges(id))
    ctx_.state.EditorDirtyFlag = true;
}

void Editor::OnSized() {
  view_.SetWindowHeight(LayoutHeight());
  ShowRowLines(RowLines());
}

void Editor::OnFirstRowPressed() {
  if (view_.Text(RowBoxId(1)) == kEditorNotice) view_.SetText(RowBoxId(1), "");
}

bool Editor::OnPaste(int row, const std::string& text, char32_t unstorable) {
  if (PastesIntoOneBox(text)) return false;
  const auto refuse = [&](const std::string& why) {
    AskWithTopSuspended(ctx_, why, MsgButtons::kOk, MsgIcon::kNone);
    return true;
  };
  // Pasted as it is, the character would be a '?' in the box and in the stored code.
  if (unstorable)
    return refuse("粘贴的内容中的字符“" + CodePointName(unstorable) +
                  "”不能用GBK编码保存，没有粘贴任何内容。");
  const std::string rows_box = view_.Text(kEdRows);
  const std::string cols_box = view_.Text(kEdCols);
  PasteTarget target;
  target.row = row;
  target.separator = view_.Text(kEdSeparator);
  if (target.separator.empty()) target.separator = ",";
  target.col_headers = view_.Text(kEdColHeaders);
  target.row_headers = view_.Text(kEdRowHeaders);
  target.rows = RowLines();
  target.cols = TextToInt(cols_box);
  const PastedCard card = ReadPastedCard(text, target);
  if (!card.refusal.empty()) return refuse(card.refusal);

  // The counts first: the row count shows the row boxes the lines go to.
  if (rows_box != std::to_string(card.rows)) view_.SetText(kEdRows, std::to_string(card.rows));
  if (cols_box != std::to_string(card.cols)) view_.SetText(kEdCols, std::to_string(card.cols));
  if (card.col_headers) view_.SetText(kEdColHeaders, *card.col_headers);
  if (card.row_headers) view_.SetText(kEdRowHeaders, *card.row_headers);
  for (std::size_t i = 0; i < card.lines.size(); ++i)
    view_.SetText(RowBoxId(row + static_cast<int>(i)), card.lines[i]);

  SetStatus(ctx_, PasteSummary(card));
  // Counts that changed would reshape the card at the save: said before it, not found after.
  const std::string changes = PasteCountChanges(card, target);
  if (!changes.empty())
    AskWithTopSuspended(ctx_,
                        "粘贴后的卡片是" + std::to_string(card.rows) + "行×" +
                            std::to_string(card.cols) + "列：" + changes + "。请核对后再保存。",
                        MsgButtons::kOk, MsgIcon::kInformation);
  return true;
}

void Editor::ApplyCardTemplate() {
  const std::string sep = view_.Text(kEdSeparator);
  view_.SetText(kEdRows, "10");
  view_.SetText(kEdCols, "8");
  view_.SetText(kEdRowHeight, "18");
  view_.SetText(kEdColWidth, "40");
  view_.SetText(kEdRowHeaders, Joined({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, sep));
  view_.SetText(kEdColHeaders, Joined({"1", "2", "3", "4", "5", "6", "7", "8"}, sep));
}

void Editor::ApplyAccountTemplate() {
  const std::string sep = view_.Text(kEdSeparator);
  view_.SetText(kEdRows, "8");
  view_.SetText(kEdCols, "2");
  view_.SetText(kEdRowHeight, "18");
  view_.SetText(kEdColWidth, "150");
  view_.SetText(kEdRowHeaders, Joined({"1", "2", "3", "4", "5", "6", "7", "8"}, sep));
  view_.SetText(kEdColHeaders, Joined({"帐号", "密码"}, sep));
}

void Editor::ClearRows() {
  for (int k = 1; k <= kEditorRowLineCount; ++k) view_.SetText(RowBoxId(k), "");
}

void Editor::OnButton(int id) {
  switch (id) {
    case kEdCardTemplate:
      ApplyCardTemplate();
      break;
    case kEdAccountTemplate:
      ApplyAccountTemplate();
      break;
    case kEdClearRows:
      ClearRows();
      break;
    case kEdSave:
      SaveEditorCard(ctx_, view_, mode_);
      break;
    default:
      break;
  }
}

bool Editor::OnCloseRequested() {
  if (ctx_.state.EditorDirtyFlag &&
      AskWithTopSuspended(ctx_, "确定放弃本次操作？", MsgButtons::kOkCancel, MsgIcon::kNone) !=
          MsgAnswer::kOk)
    return false;
  if (!ctx_.state.EditorSavedFlag) {
    if (mode_ == EditorMode::kNew)
      SetStatus(ctx_, " 已放弃新建密保卡");
    else
      SetStatus(ctx_, " 已放弃编辑密保卡：" + view_.Text(kEdName));
  }
  return true;
}

int Editor::BoxAfterEnter(int id) const {
  // The separator box sits at the right of the size boxes, in the group box.
  static constexpr int kHeadBoxes[] = {kEdName,      kEdSerial,     kEdRows,
                                       kEdCols,      kEdRowHeight,  kEdColWidth,
                                       kEdSeparator, kEdColHeaders, kEdRowHeaders};
  std::vector<int> order(std::begin(kHeadBoxes), std::end(kHeadBoxes));
  for (int k = 1; k <= RowLines(); ++k) order.push_back(RowBoxId(k));
  auto at = std::find(order.begin(), order.end(), id);
  if (at == order.end()) return 0;
  for (++at; at != order.end(); ++at)
    if (view_.IsEnabled(*at) && view_.IsVisible(*at)) return *at;
  return 0;
}

}  // namespace tessaly
