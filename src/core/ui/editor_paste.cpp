#include "core/ui/editor_paste.h"

#include <algorithm>
#include <cstddef>

#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"
#include "core/ui/editor_form.h"

namespace tessaly {

namespace {

// Every value is a view into the folded text, which alone holds the pasted codes and is wiped:
// reading a table makes no other copy of them.
using Values = std::vector<std::string_view>;

struct PastedLine {
  int number = 0;  // the line of the pasted text, from 1, as the user sees it
  Values values;
};

enum class Split { kTabs, kSeparator, kBlanks };

bool IsLineBreak(char ch) { return ch == '\r' || ch == '\n'; }

// Blanks are ASCII spaces here: full-width ones were folded to them. Tabs, spaces and line
// breaks are below every GBK trail byte, so a byte-wise scan for them cuts no character.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Values SplitLine(std::string_view line, Split split, std::string_view sep) {
  Values values;
  switch (split) {
    case Split::kTabs:
      for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        values.push_back(TrimBlanks(line.substr(start, tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
      }
      break;
    case Split::kSeparator:
      for (std::string_view piece : SplitBySeparatorViews(line, sep))
        values.push_back(TrimBlanks(piece));
      break;
    case Split::kBlanks:
      for (std::size_t i = line.find_first_not_of(' '); i != std::string_view::npos;
           i = line.find_first_not_of(' ', i)) {
        const std::size_t end = std::min(line.find(' ', i), line.size());
        values.push_back(line.substr(i, end - i));
        i = end;
      }
      break;
  }
  return values;
}

std::vector<PastedLine> SplitLines(std::string_view text, Split split, std::string_view sep) {
  std::vector<PastedLine> lines;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    ++number;
    const std::string_view line = text.substr(start, end - start);
    if (!TrimBlanks(line).empty()) lines.push_back({number, SplitLine(line, split, sep)});
    // CR LF, LF and a lone CR each end one line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Compared in place: the value may be a code, of which no copy is made.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; };
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = CharLength(a, i);
    if (n == 1 ? upper(a[i]) != upper(b[i]) : a.compare(i, n, b, i, n) != 0) return false;
    i += n;
  }
  return true;
}

// The labels a card is printed with, counted from `first` (1 for the first column or row): the
// numbers first, first + 1, ..., or the letters from the first-th one in either case, or the
// labels the editor already holds at those places. A lone number or letter is taken only when
// the editor holds it, so a one-row paste of codes is not read as labelled.
bool IsLabelRun(const Values& values, int first, const std::vector<std::string>& held) {
  if (values.empty()) return false;
  const auto all = [&](auto is_label) {
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!is_label(values[i], first + static_cast<int>(i))) return false;
    return true;
  };
  const auto number = [](std::string_view v, int n) {
    if (v.empty() || v.size() > 4) return false;
    int read = 0;
    for (const char ch : v) {
      if (ch < '0' || ch > '9') return false;
      read = read * 10 + (ch - '0');
    }
    return read == n;
  };
  const auto letter = [](std::string_view v, int n) {
    return n <= 26 && v.size() == 1 && (v[0] == 'A' + n - 1 || v[0] == 'a' + n - 1);
  };
  const auto held_label = [&](std::string_view v, int n) {
    const auto at = static_cast<std::size_t>(n - 1);
    return !v.empty() && at < held.size() && SameIgnoringAsciiCase(v, held[at]);
  };
  if (all(held_label)) return true;
  return values.size() >= 2 && (all(number) || all(letter));
}

// The header box's labels as a paste is compared with them: full-width forms folded.
std::vector<std::string> HeldLabels(std::string_view box, std::string_view sep) {
  return SplitBySeparator(FoldFullWidth(box), FoldFullWidth(sep));
}

Values FirstColumn(const std::vector<PastedLine>& lines, std::size_t from) {
  Values column;
  for (std::size_t i = from; i < lines.size(); ++i)
    column.push_back(lines[i].values.empty() ? std::string_view() : lines[i].values[0]);
  return column;
}

Values Tail(const Values& values) { return Values(values.begin() + 1, values.end()); }

// How a table is read: which line (if any) holds the column labels and whether the lines begin
// with row labels.
struct Shape {
  bool header = false;
  bool row_labels = false;
  Values col_labels;  // the header's labels, its corner cell left out
};

// Whether the lines from `from` on are all as wide as the first of them; the first line that is
// not otherwise.
std::optional<std::size_t> FirstOtherWidth(const std::vector<PastedLine>& lines, std::size_t from) {
  for (std::size_t i = from + 1; i < lines.size(); ++i)
    if (lines[i].values.size() != lines[from].values.size()) return i;
  return std::nullopt;
}

std::optional<Shape> ShapeOf(const std::vector<PastedLine>& lines, const PasteTarget& target,
                             const std::vector<std::string>& held_cols,
                             const std::vector<std::string>& held_rows) {
  const auto labelled_rows = [&](std::size_t from) {
    return lines[from].values.size() >= 2 &&
           IsLabelRun(FirstColumn(lines, from), target.row, held_rows);
  };
  if (lines.size() >= 2 && !FirstOtherWidth(lines, 1)) {
    const Values& head = lines[0].values;
    const std::size_t width = lines[1].values.size();
    if (labelled_rows(1)) {
      // With a corner cell (a spreadsheet's empty one, "序号") or without (a text editor's
      // blanks before the labels leave none).
      if (head.size() == width && IsLabelRun(Tail(head), 1, held_cols))
        return Shape{true, true, Tail(head)};
      if (head.size() + 1 == width && IsLabelRun(head, 1, held_cols))
        return Shape{true, true, head};
    }
    if (head.size() == width && IsLabelRun(head, 1, held_cols)) return Shape{true, false, head};
  }
  if (FirstOtherWidth(lines, 0)) return std::nullopt;
  return Shape{false, labelled_rows(0), {}};
}

std::string LinePlace(const PastedLine& line) { return "第" + std::to_string(line.number) + "行"; }

std::string Refused(const std::string& why) { return why + "，没有粘贴任何内容。"; }

std::string UnequalRows(const std::vector<PastedLine>& lines,
                        const std::vector<std::string>& held_cols) {
  // A first line that reads as column labels is not held against the rows under it.
  const Values& head = lines[0].values;
  const bool head_is_labels =
      lines.size() >= 2 && (IsLabelRun(head, 1, held_cols) ||
                            (head.size() >= 2 && IsLabelRun(Tail(head), 1, held_cols)));
  const std::size_t from = head_is_labels && FirstOtherWidth(lines, 1) ? 1 : 0;
  const std::size_t other = FirstOtherWidth(lines, from).value_or(1);
  return Refused("粘贴的各行项数不同（" + LinePlace(lines[from]) + "有" +
                 std::to_string(lines[from].values.size()) + "项，" + LinePlace(lines[other]) +
                 "有" + std::to_string(lines[other].values.size()) + "项）");
}

// The values, each followed by the separator, written into `line` at exactly their size (no
// growth, no moved short text, leaves a partial copy behind); the place of the first value that
// a cut at the separator would not give back.
std::optional<std::size_t> JoinInto(std::string& line, const Values& values, std::string_view sep) {
  std::size_t size = 0;
  for (std::string_view v : values) size += v.size() + sep.size();
  line.reserve(size);
  for (std::string_view v : values) line.append(v).append(sep);
  const std::vector<std::string_view> back = SplitBySeparatorViews(line, sep);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i >= back.size() || back[i] != values[i]) return i;
  return std::nullopt;
}

std::string UnseparableValue(const PastedLine& line, std::size_t index, std::string_view value,
                             const std::string& sep) {
  const std::string place = LinePlace(line) + "第" + std::to_string(index + 1) + "项";
  if (ContainsSeparator(value, sep))
    return Refused("粘贴的" + place + "含有数据分隔符“" + sep + "”");
  return Refused("粘贴的" + place + "与数据分隔符“" + sep + "”连在一起时无法分开");
}

// The row header box's text with the labels pasted from row `first` on. From row 1 the paste is
// the whole card and so are its labels; lower down the labels above stay, and those below where
// the paste does not reach them.
std::string WithRowLabels(std::string_view box, const Values& labels, int first,
                          const std::string& sep) {
  std::vector<std::string> items;
  if (first > 1) items = SplitBySeparator(box, sep);
  const auto at = static_cast<std::size_t>(first - 1);
  items.resize(std::max(items.size(), at + labels.size()));
  for (std::size_t i = 0; i < labels.size(); ++i) items[at + i] = std::string(labels[i]);
  std::string text;
  for (const std::string& item : items) text.append(item).append(sep);
  return text;
}

}  // namespace

PastedCard::~PastedCard() { SecureWipe(lines); }

bool PastesIntoOneBox(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsLineBreak(text[end - 1])) --end;
  return text.substr(0, end).find_first_of("\t\r\n") == std::string_view::npos;
}

PastedCard ReadPastedCard(std::string_view text, const PasteTarget& target) {
  PastedCard card;
  std::string folded = FoldFullWidth(text);
  WipeOnExit<std::string> wipe_folded(folded);
  const std::string& sep = target.separator;
  const std::string folded_sep = FoldFullWidth(sep);
  const Split split = folded.find('\t') != std::string::npos  ? Split::kTabs
                      : ContainsSeparator(folded, folded_sep) ? Split::kSeparator
                                                              : Split::kBlanks;
  const std::vector<PastedLine> lines = SplitLines(folded, split, folded_sep);
  if (lines.empty()) {
    card.refusal = Refused("粘贴的内容中没有数据");
    return card;
  }
  const std::vector<std::string> held_cols = HeldLabels(target.col_headers, sep);
  const std::vector<std::string> held_rows = HeldLabels(target.row_headers, sep);
  const std::optional<Shape> shape = ShapeOf(lines, target, held_cols, held_rows);
  if (!shape) {
    card.refusal = UnequalRows(lines, held_cols);
    return card;
  }

  const std::size_t first_data = shape->header ? 1 : 0;
  const int count = static_cast<int>(lines.size() - first_data);
  const int last = target.row - 1 + count;
  if (last > kEditorRowLineCount) {
    card.refusal =
        Refused("粘贴的数据有" + std::to_string(count) + "行，从第" + std::to_string(target.row) +
                "行起放不下（编辑器最多" + std::to_string(kEditorRowLineCount) + "行）");
    return card;
  }
  const std::size_t skip = shape->row_labels ? 1 : 0;
  const int cols = static_cast<int>(lines[first_data].values.size() - skip);
  if (target.row > 1 && cols != target.cols) {
    card.refusal = Refused("粘贴的每行有" + std::to_string(cols) + "项数据，与列数" +
                           std::to_string(target.cols) + "不同（要改变列数，请粘贴到第一行）");
    return card;
  }

  // Labels are checked as values are: a box cut at the separator must give them back.
  if (shape->header) {
    card.col_headers.emplace();
    if (const auto bad = JoinInto(*card.col_headers, shape->col_labels, sep)) {
      const std::size_t index = *bad + lines[0].values.size() - shape->col_labels.size();
      card.refusal = UnseparableValue(lines[0], index, shape->col_labels[*bad], sep);
      card.col_headers.reset();
      return card;
    }
  }
  Values row_labels;
  card.lines.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = first_data; i < lines.size(); ++i) {
    const Values& values = lines[i].values;
    if (skip) row_labels.push_back(values[0]);
    const Values data(values.begin() + static_cast<std::ptrdiff_t>(skip), values.end());
    if (const auto bad = JoinInto(card.lines.emplace_back(), data, sep)) {
      PastedCard refused;  // card's lines are wiped as it goes
      refused.refusal = UnseparableValue(lines[i], *bad + skip, data[*bad], sep);
      return refused;
    }
  }
  if (skip) {
    std::string labels;
    if (const auto bad = JoinInto(labels, row_labels, sep)) {
      PastedCard refused;
      refused.refusal = UnseparableValue(lines[first_data + *bad], 0, row_labels[*bad], sep);
      return refused;
    }
    card.row_headers = WithRowLabels(target.row_headers, row_labels, target.row, sep);
  }
  card.rows = target.row == 1 ? count : std::max(target.rows, last);
  card.cols = cols;
  return card;
}

std::string PasteSummary(const PastedCard& card) {
  std::string text =
      " 已粘贴" + std::to_string(card.lines.size()) + "行×" + std::to_string(card.cols) + "列数据";
  if (card.col_headers && card.row_headers)
    text += "，并填入横表头和纵表头";
  else if (card.col_headers)
    text += "，并填入横表头";
  else if (card.row_headers)
    text += "，并填入纵表头";
  return text;
}

std::string PasteCountChanges(const PastedCard& card, const PasteTarget& target) {
  std::string text;
  const auto note = [&](const char* what, int before, int after) {
    if (before == after) return;
    if (!text.empty()) text += "，";
    text += std::string(what) + "由" + std::to_string(before) + "改为" + std::to_string(after);
  };
  note("行数", target.rows, card.rows);
  note("列数", target.cols, card.cols);
  return text;
}

}  // namespace tessaly
