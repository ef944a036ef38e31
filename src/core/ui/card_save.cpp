#include "core/ui/card_save.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/platform/int_range.h"
#include "core/session/main_form.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/profile.h"
#include "core/store/card_vault.h"
#include "core/text/secure_wipe.h"
#include "core/text/gbk.h"
#include "core/ui/card_view.h"
#include "core/ui/editor.h"

namespace tessaly {

namespace {

constexpr const char kCorner[] = "序号";
constexpr int kGridExtraHeight = 22;
constexpr int kGridExtraWidth = 44;
constexpr int kWindowExtraWidth = 16;
constexpr int kWindowExtraHeight = 112;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string CellPlace(std::size_t index, std::size_t cols) {
  const std::size_t r = index / cols, c = index % cols;
  if (r == 0 && c == 0) return "左上角单元格";
  if (r == 0) return "横表头第" + std::to_string(c) + "项";
  if (c == 0) return "纵表头第" + std::to_string(r) + "项";
  return "第" + std::to_string(r) + "行第" + std::to_string(c) + "列";
}

std::string UnloadableCellMessage(const std::vector<std::string>& cells, std::size_t index,
                                  std::size_t cols, const std::string& sep) {
  const std::string place = CellPlace(index, cols);
  if (ContainsSeparator(cells[index], sep))
    return "保存失败，" + place + "的内容含有分隔符“" + sep + "”，请修改后再保存！";
  return "保存失败，" + place + "的内容与分隔符“" + sep + "”连在一起时无法分开，请修改后再保存！";
}

// A character GBK cannot hold was turned into '?' when it was typed: stored, the card would hold
// another code than the one typed.
std::string UnstorableMessage(const std::string& place, char32_t c) {
  return "保存失败，" + place + "中的字符“" + CodePointName(c) +
         "”不能用GBK编码保存，请修改后再保存！";
}

std::optional<std::string> UnstorableInGrid(const MainContext& ctx) {
  if (const char32_t c = ctx.view.SerialUnstorableChar()) return UnstorableMessage("序列号", c);
  const CardGrid& grid = ctx.grid;
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      if (const char32_t ch = grid.CellAt(r, c)->unstorable) {
        const auto cols = static_cast<std::size_t>(grid.ColCount());
        const std::size_t index = static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
        return UnstorableMessage(CellPlace(index, cols), ch);
      }
    }
  }
  return std::nullopt;
}

// The editor's boxes as one save reads them, each once, before anything is decided. The row
// lines and the serial hold codes and are wiped with the value.
struct EditorBoxes {
  std::string name, serial, rows, cols, row_height, col_width, col_headers, row_headers, separator;
  std::array<std::string, kEditorRowLineCount> lines;
  // The first box, in form order, holding a character GBK cannot hold; of the row boxes only
  // those the card gets count.
  std::optional<std::string> unstorable;

  EditorBoxes() = default;
  EditorBoxes(const EditorBoxes&) = delete;
  EditorBoxes& operator=(const EditorBoxes&) = delete;
  ~EditorBoxes() {
    SecureWipe(serial);
    for (std::string& line : lines) SecureWipe(line);
  }

  // Only twenty row lines exist, so the card gets the rows the editor shows.
  int RowLines() const { return std::clamp<std::int32_t>(TextToInt(rows), 0, kEditorRowLineCount); }
};

void ReadEditorBoxes(const EditorView& editor, EditorBoxes& boxes) {
  const std::tuple<int, std::string*, const char*> fields[] = {
      {kEdName, &boxes.name, "名称"},
      {kEdSerial, &boxes.serial, "序列号"},
      {kEdRows, &boxes.rows, "行数"},
      {kEdCols, &boxes.cols, "列数"},
      {kEdRowHeight, &boxes.row_height, "行高"},
      {kEdColWidth, &boxes.col_width, "列宽"},
      {kEdColHeaders, &boxes.col_headers, "横表头"},
      {kEdRowHeaders, &boxes.row_headers, "纵表头"},
      {kEdSeparator, &boxes.separator, "数据分隔符"},
  };
  for (const auto& [box, text, place] : fields) {
    *text = editor.Text(box);
    const char32_t c = editor.UnstorableChar(box);
    if (c && !boxes.unstorable) boxes.unstorable = UnstorableMessage(place, c);
  }
  const int rows = boxes.RowLines();
  for (int k = 1; k <= kEditorRowLineCount; ++k) {
    boxes.lines[static_cast<std::size_t>(k - 1)] = editor.Text(RowBoxId(k));
    if (k > rows || boxes.unstorable) continue;
    if (const char32_t c = editor.UnstorableChar(RowBoxId(k)))
      boxes.unstorable = UnstorableMessage("第" + std::to_string(k) + "行", c);
  }
}

std::vector<std::string> GridCells(const CardGrid& grid) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(grid.RowCount()) *
                static_cast<std::size_t>(grid.ColCount()));
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.GetCellText(r, c));
  return cells;
}

void Refuse(MainContext& ctx, const std::string& text, MsgIcon icon) {
  AskWithTopSuspended(ctx, text, MsgButtons::kOk, icon);
}

constexpr const char kNotWritten[] = "保存失败，无法写入数据文件！";
constexpr const char kNotSealed[] = "保存失败，无法加密数据！";

// The card in the grid is what the store now holds: masked again, back to Viewing.
void ShowStored(MainContext& ctx, const std::string& name) {
  RefreshVisibility(ctx);
  EnterViewingState(ctx);
  SetStatus(ctx, " 已保存密保卡：" + name);
}

// The same styling a loaded card gets (centred, red headers, blue and green data columns).
void StyleCard(CardGrid& grid, int rows, int cols) {
  grid.SetRangeAlignment({0, 0, grid.RowCount() - 1, grid.ColCount() - 1}, Align::kCentre);
  grid.SetRangeTextColour({0, 0, 0, grid.ColCount() - 1}, colours::kRed);
  grid.SetRangeTextColour({0, 0, grid.RowCount() - 1, 0}, colours::kRed);
  if (rows < 1) return;
  for (int c = 1; c <= cols; ++c)
    grid.SetRangeTextColour({1, c, rows, c}, c % 2 == 1 ? colours::kBlue : colours::kGreen);
}

// Cell texts as the save will place them: corner, headers and rows cut at sep, cut to the grid.
std::vector<std::string> EditorCells(const EditorBoxes& boxes, int rows, int cols,
                                     const std::string& sep) {
  const std::size_t width = static_cast<std::size_t>(cols) + 1;
  std::vector<std::string> cells((static_cast<std::size_t>(rows) + 1) * width);
  cells[0] = kCorner;
  const std::vector<std::string> h = SplitBySeparator(boxes.col_headers, sep);
  for (std::size_t i = 1; i <= h.size() && i < width; ++i) cells[i] = h[i - 1];
  const std::vector<std::string> v = SplitBySeparator(boxes.row_headers, sep);
  for (std::size_t i = 1; i <= v.size() && i <= static_cast<std::size_t>(rows); ++i)
    cells[i * width] = v[i - 1];
  for (int k = 1; k <= rows; ++k) {
    const std::vector<std::string> row =
        SplitBySeparator(boxes.lines[static_cast<std::size_t>(k - 1)], sep);
    for (std::size_t i = 1; i <= row.size() && i < width; ++i)
      cells[static_cast<std::size_t>(k) * width + i] = row[i - 1];
  }
  return cells;
}

// Row line k as its label names it: "第九行(I)".
std::string RowLineName(int k) {
  static constexpr const char* kDigits[] = {"",   "一", "二", "三", "四",
                                            "五", "六", "七", "八", "九"};
  std::string number;
  if (k >= 20)
    number = "二十";
  else if (k >= 10)
    number = std::string("十") + kDigits[k - 10];
  else
    number = kDigits[k];
  return "第" + number + "行(" + std::string(1, static_cast<char>('A' + k - 1)) + ")";
}

// How many values a box gives to the card: its pieces up to the last that is not empty. Empty
// pieces after it (a box ending in separators) hold nothing that could be lost.
std::size_t ValueCount(const std::string& box, const std::string& sep) {
  const std::vector<std::string_view> pieces = SplitBySeparatorViews(box, sep);
  std::size_t count = pieces.size();
  while (count > 0 && pieces[count - 1].empty()) --count;
  return count;
}

// A row line holding more values than the card has columns: the save would drop the rest, codes
// the user typed, without a word. Refused, naming the row line.
std::optional<std::string> OverfullRow(const EditorBoxes& boxes, int rows, int cols,
                                       const std::string& sep) {
  for (int k = 1; k <= rows; ++k) {
    const std::size_t n = ValueCount(boxes.lines[static_cast<std::size_t>(k - 1)], sep);
    if (n > static_cast<std::size_t>(cols))
      return "保存失败，" + RowLineName(k) + "有" + std::to_string(n) + "项数据，但卡片只有" +
             std::to_string(cols) + "列，请修改后再保存！";
  }
  return std::nullopt;
}

// The rows of the composed card without a single value, in names and runs: "第二行(B)、第五行(E)至
// 第十行(J)".
std::string EmptyRowNames(const std::vector<int>& empty) {
  std::string names;
  for (std::size_t i = 0; i < empty.size();) {
    std::size_t j = i;
    while (j + 1 < empty.size() && empty[j + 1] == empty[j] + 1) ++j;
    if (!names.empty()) names += "、";
    if (j - i >= 2) {
      names += RowLineName(empty[i]) + "至" + RowLineName(empty[j]);
    } else {
      names += RowLineName(empty[i]);
      if (j > i) names += "、" + RowLineName(empty[j]);
    }
    i = j + 1;
  }
  return names;
}

// What the save would leave out or leave empty: header labels beyond the counts (labels, not
// codes, and most often the form's own after a count was made smaller), rows without a single
// value, or a card with no value at all. The question to ask first, nullopt when there is none.
std::optional<std::string> MissingValuesQuestion(const EditorBoxes& boxes,
                                                 const std::vector<std::string>& cells, int rows,
                                                 int cols, const std::string& sep) {
  std::string question;
  const auto surplus = [&](const char* header, const std::string& box, int count,
                           const char* unit) {
    const std::size_t n = ValueCount(box, sep);
    if (n > static_cast<std::size_t>(count))
      question += std::string(header) + "有" + std::to_string(n) + "项，卡片只有" +
                  std::to_string(count) + unit + "，多出的项不会保存。";
  };
  surplus("横表头", boxes.col_headers, cols, "列");
  surplus("纵表头", boxes.row_headers, rows, "行");

  const std::size_t width = static_cast<std::size_t>(cols) + 1;
  std::vector<int> empty;
  for (int r = 1; r <= rows; ++r) {
    const auto row =
        cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * width);
    if (std::all_of(row + 1, row + static_cast<std::ptrdiff_t>(width),
                    [](const std::string& cell) { return cell.empty(); }))
      empty.push_back(r);
  }
  if (rows == 0 || cols == 0 || empty.size() == static_cast<std::size_t>(rows))
    question += "卡片中没有任何数据。";
  else if (!empty.empty())
    question += "卡片有" + std::to_string(rows) + "行，其中" + EmptyRowNames(empty) + "没有数据。";
  if (question.empty()) return std::nullopt;
  return question + "仍要保存吗？";
}

}  // namespace

std::optional<std::size_t> FirstUnloadableCell(const std::vector<std::string>& cells,
                                               std::string_view sep) {
  std::string text;
  for (const std::string& cell : cells) text.append(cell).append(sep);
  const std::vector<std::string> pieces = SplitBySeparator(text, sep);
  const std::size_t n = std::min(cells.size(), pieces.size());
  for (std::size_t i = 0; i < n; ++i)
    if (pieces[i] != cells[i]) return i;
  if (pieces.size() != cells.size()) return n < cells.size() ? n : cells.size() - 1;
  return std::nullopt;
}

std::optional<std::string> CardNameProblem(std::string_view name) {
  // The store lists a card by the text before the first "=" of its line, with blanks trimmed,
  // and takes a line that starts with "[" for a section and one with ";" for a comment.
  if (name.find('=') != std::string_view::npos) return std::string("名称不能包含“=”！");
  if (name.find_first_of("\r\n") != std::string_view::npos)
    return std::string("名称不能包含换行符！");
  if (name.front() == '[' || name.front() == ';')
    return std::string("名称不能以“[”或“;”开头！");
  if (IsBlank(name.front()) || IsBlank(name.back()))
    return std::string("名称不能以制表符开头或结尾！");
  return std::nullopt;
}

std::optional<std::string> SeparatorProblem(std::string_view sep) {
  // The store drops blanks at both ends of a value and one pair of enclosing quotes, so such a
  // separator would read back as another one than the cells were joined with.
  if (sep.empty()) return std::nullopt;
  if (IsBlank(sep.front()) || IsBlank(sep.back()))
    return std::string("分隔符不能为空白，也不能以空格开头或结尾！");
  if (sep.size() >= 2 && sep.front() == sep.back() && (sep.front() == '"' || sep.front() == '\''))
    return std::string("分隔符不能以同一个引号开头并结尾！");
  return std::nullopt;
}

void EnterViewingState(MainContext& ctx) {
  ctx.grid.SetInPlaceEditing(false);
  ctx.view.EnableCardList(true);
  ctx.view.SetEnabled(kCmdDiscard, false);
  ctx.view.SetEnabled(kCmdSave, false);
  for (int cmd : {kCmdDelete, kCmdNew, kCmdDirectEdit, kCmdEditor}) ctx.view.SetEnabled(cmd, true);
  ctx.view.GridChanged();
}

namespace {

// Whether a card's cell text fits both formats: the length rule is the classic one (three
// characters of cipher text per byte, under kMaxCipherTextChars), so a card saved on a protected
// store can still be moved to a classic one. Refused with its message.
bool CellTextFits(MainContext& ctx, const std::string& plain) {
  if (plain.size() < (kMaxCipherTextChars + 2) / 3) return true;
  Refuse(ctx, "保存失败，数据太长！", MsgIcon::kError);
  return false;
}

constexpr const char kNameTaken[] = "已存在的密保卡名称，请更换其他名称";

// A card change as one transaction; every refusal told. A build that declines has found the
// name taken. Returns whether it was written.
bool StoreCardChange(MainContext& ctx, const std::function<bool(CardChange&)>& build) {
  switch (ctx.state.Vault.Change(ctx.store, build)) {
    case ChangeResult::kWritten: return true;
    case ChangeResult::kMismatch:
      Refuse(ctx, ctx.state.Vault.MismatchMessage(ctx.store), MsgIcon::kError);
      return false;
    case ChangeResult::kSealFailed: Refuse(ctx, kNotSealed, MsgIcon::kError); return false;
    case ChangeResult::kDeclined: Refuse(ctx, kNameTaken, MsgIcon::kNone); return false;
    case ChangeResult::kNotWritten:
      Refuse(ctx, WithFaultReason(kNotWritten, ctx.store.LastFault()), MsgIcon::kError);
      return false;
  }
  return false;
}


}  // namespace

bool StoreCurrentCard(MainContext& ctx) {
  const std::string name = SelectedCardName(ctx);
  if (name.empty()) {
    ctx.platform.Beep();
    SetStatus(ctx, " 没有密保卡！");
    return false;
  }
  if (const auto problem = UnstorableInGrid(ctx)) {
    Refuse(ctx, *problem, MsgIcon::kError);
    return false;
  }
  const std::string sep = CardVault::LayoutOf(ctx.store, name).separator;
  const std::vector<std::string> cells = GridCells(ctx.grid);
  // Direct editing can type the separator into a cell; stored so, the card would no longer load.
  if (const auto bad = FirstUnloadableCell(cells, sep)) {
    Refuse(ctx,
           UnloadableCellMessage(cells, *bad, static_cast<std::size_t>(ctx.grid.ColCount()), sep),
           MsgIcon::kError);
    return false;
  }
  std::string plain;
  WipeOnExit<std::string> wipe_plain(plain);
  for (const std::string& cell : cells) plain.append(cell).append(sep);
  if (!CellTextFits(ctx, plain)) return false;
  const std::string serial = ctx.view.SerialText();
  const CardLayout layout{ctx.grid.RowCount() - 1, ctx.grid.ColCount() - 1, sep};
  // Leaving editing as if stored would drop the typed cells at the next card shown.
  if (!StoreCardChange(ctx, [&](CardChange& change) {
        change.PutCard(name, layout, plain, serial);
        return true;
      })) {
    return false;
  }
  // The box already shows what was typed; the model now holds what was stored.
  ctx.grid.SetSerial(serial);
  ShowStored(ctx, name);
  return true;
}

void SaveEditorCard(MainContext& ctx, EditorView& editor, EditorMode mode) {
  ctx.state.EditorSavedFlag = true;
  EditorBoxes boxes;
  ReadEditorBoxes(editor, boxes);

  const std::string name = TrimSpaces(boxes.name);
  if (name.empty()) {
    Refuse(ctx, ctx.view.IsAlwaysOnTop() ? "名称不能为空" : "名称不能为空键", MsgIcon::kNone);
    return;
  }
  if (boxes.unstorable) {
    Refuse(ctx, *boxes.unstorable, MsgIcon::kNone);
    return;
  }
  if (const auto problem = CardNameProblem(name)) {
    Refuse(ctx, *problem, MsgIcon::kNone);
    return;
  }
  if (boxes.lines[0] == kEditorNotice) {
    SecureWipe(boxes.lines[0]);
    editor.SetText(RowBoxId(1), "");
  }
  const bool is_new = mode == EditorMode::kNew;
  if (is_new && ctx.store.HasCardNamed(name)) {
    Refuse(ctx, kNameTaken, MsgIcon::kNone);
    return;
  }
  const std::string& sep_box = boxes.separator;
  if (const auto problem = SeparatorProblem(sep_box)) {
    Refuse(ctx, *problem, MsgIcon::kNone);
    return;
  }
  const std::string sep = sep_box.empty() ? "," : sep_box;

  const int rows = boxes.RowLines();
  const std::int32_t cols = TextToInt(boxes.cols);
  if (cols < 0) {
    Refuse(ctx, "列数不能为负数！", MsgIcon::kNone);
    return;
  }
  if (cols > kMaxEditorColumns) {
    Refuse(ctx, "列数不能大于" + std::to_string(kMaxEditorColumns) + "！", MsgIcon::kNone);
    return;
  }
  // A height or width that is not a positive number would shrink the grid and the window to
  // nothing; the grid draws no cell larger than kMaxCellPixels.
  for (const auto& [box, what] :
       {std::pair{&boxes.row_height, "行高"}, std::pair{&boxes.col_width, "列宽"}}) {
    if (!WholeNumberIn(*box, 1, CardGrid::kMaxCellPixels)) {
      Refuse(ctx,
             std::string(what) + "必须是1到" + std::to_string(CardGrid::kMaxCellPixels) +
                 "之间的整数！",
             MsgIcon::kNone);
      return;
    }
  }
  if (const auto overfull = OverfullRow(boxes, rows, cols, sep)) {
    Refuse(ctx, *overfull, MsgIcon::kNone);
    return;
  }
  // Everything that can refuse is checked before anything is written or shown: a refusal leaves
  // the store, the card list, the grid and the editor as they were.
  const std::vector<std::string> cells = EditorCells(boxes, rows, cols, sep);
  if (const auto bad = FirstUnloadableCell(cells, sep)) {
    Refuse(ctx, UnloadableCellMessage(cells, *bad, static_cast<std::size_t>(cols) + 1, sep),
           MsgIcon::kNone);
    return;
  }
  std::string plain;
  WipeOnExit<std::string> wipe_plain(plain);
  for (const std::string& cell : cells) plain.append(cell).append(sep);
  if (!CellTextFits(ctx, plain)) return;
  // Asked last, once nothing can refuse any more: "是" saves, "否" goes back to the editor as
  // it is.
  if (const auto question = MissingValuesQuestion(boxes, cells, rows, cols, sep);
      question && AskWithTopSuspended(ctx, *question, MsgButtons::kYesNo, MsgIcon::kQuestion,
                                      MsgDefault::kSecond) != MsgAnswer::kYes)
    return;

  // The seven entries as one replacement of the store, so an interruption leaves the card as it
  // was or as saved, never its new layout beside its old cells.
  if (!StoreCardChange(ctx, [&](CardChange& change) {
        // Another program may have saved a card of this name since the check above.
        if (is_new && change.fresh().HasCardNamed(name)) return false;
        if (is_new) change.DeleteLeftovers(name);
        change.Write(sec::kRowHeight, name, boxes.row_height)
            .Write(sec::kColWidth, name, boxes.col_width)
            .Write(sec::kSeparator, name, sep_box)
            .PutCard(name, {rows, cols, sep}, plain, boxes.serial);
        return true;
      })) {
    return;
  }

  CardGrid& grid = ctx.grid;
  // Clearing the cells must not end an in-place edit the main window is still in.
  const bool editing = grid.InPlaceEditing();
  grid.ResetGrid(rows + 1, cols + 1);
  grid.SetInPlaceEditing(editing);
  const std::int32_t row_height = TextToInt(boxes.row_height);
  const std::int32_t col_width = TextToInt(boxes.col_width);
  grid.SetHeight(SaturatedInt(std::int64_t{rows} * row_height + kGridExtraHeight));
  grid.SetWidth(SaturatedInt(std::int64_t{cols} * col_width + kGridExtraWidth));

  ctx.view.ResizeWindow(SaturatedInt(std::int64_t{grid.Width()} + kWindowExtraWidth),
                        SaturatedInt(std::int64_t{grid.Height()} + kWindowExtraHeight));

  SelectOrAppendCard(ctx, name);

  for (int r = 1; r <= rows; ++r) grid.SetRowHeight(r, row_height);
  for (int c = 1; c <= cols; ++c) grid.SetColumnWidth(c, col_width);

  ShowSerial(ctx, boxes.serial);

  // The grid shows exactly the cells just stored.
  const std::size_t width = static_cast<std::size_t>(cols) + 1;
  for (std::size_t k = 0; k < cells.size(); ++k)
    grid.SetCellText(static_cast<int>(k / width), static_cast<int>(k % width), cells[k]);
  StyleCard(grid, rows, cols);
  ctx.view.GridChanged();

  editor.Hide();
  ctx.state.EditorSavedFlag = true;
  ShowStored(ctx, name);
  editor.Destroy();
}

}  // namespace tessaly
