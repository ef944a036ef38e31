#include "core/grid/coordinates.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "core/text/gbk.h"

namespace tessaly {

namespace {

constexpr char kPauseMark[] = "、";

std::string Folded(std::string_view text) { return AsciiUpper(FoldFullWidth(text)); }

bool IsSeparatorAt(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == ' ' || c == '\t' || c == ',') return true;
  return text.substr(pos, 2) == kPauseMark && CharLength(text, pos) == 2;
}

enum class CharClass { kLetter, kDigit, kOther };

CharClass ClassAt(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c >= 'A' && c <= 'Z') return CharClass::kLetter;
  if (c >= '0' && c <= '9') return CharClass::kDigit;
  return CharClass::kOther;
}

std::size_t RunEnd(std::string_view text, std::size_t pos) {
  const CharClass cls = ClassAt(text, pos);
  while (pos < text.size() && ClassAt(text, pos) == cls) pos += CharLength(text, pos);
  return pos;
}

// What a failed coordinate looks like to the user: the run of letters, digits or other
// characters where it went wrong together with the run that follows it ("K9", "B33").
std::string ShapeAround(std::string_view segment, std::size_t failed_at) {
  std::size_t begin = 0;
  while (begin < segment.size()) {
    std::size_t end = RunEnd(segment, begin);
    if (end < segment.size()) end = RunEnd(segment, end);
    if (failed_at < end) return std::string(segment.substr(begin, end - begin));
    begin = end;
  }
  return std::string(segment.substr(begin));
}

struct Label {
  std::string text;  // folded
  int index;         // from 1
};

std::vector<Label> FoldedLabels(const std::vector<std::string>& labels) {
  std::vector<Label> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::string text = Folded(TrimSpaces(labels[i]));
    if (!text.empty()) out.push_back({std::move(text), static_cast<int>(i) + 1});
  }
  return out;
}

struct Candidate {
  std::size_t first_len;
  std::size_t second_len;
  TypedCell cell;
};

class SegmentReader {
 public:
  SegmentReader(std::string_view segment, const std::vector<Label>& rows,
                const std::vector<Label>& cols)
      : segment_(segment), rows_(rows), cols_(cols) {}

  // The cells of the whole segment, or false with FailedAt() the furthest place reached.
  bool Read(std::size_t pos, std::vector<TypedCell>& cells) {
    if (pos == segment_.size()) return true;
    if (dead_ends_.count(pos) != 0) return false;
    for (const Candidate& c : CandidatesAt(pos)) {
      cells.push_back(c.cell);
      if (Read(pos + c.first_len + c.second_len, cells)) return true;
      cells.pop_back();
    }
    dead_ends_.insert(pos);
    failed_at_ = std::max(failed_at_, pos);
    return false;
  }
  std::size_t FailedAt() const { return failed_at_; }

 private:
  bool LabelAt(const Label& label, std::size_t pos) const {
    return segment_.substr(pos, label.text.size()) == label.text;
  }

  void AddOrder(std::size_t pos, const std::vector<Label>& first, const std::vector<Label>& second,
                bool col_first, std::vector<Candidate>& out) const {
    for (const Label& a : first) {
      if (!LabelAt(a, pos)) continue;
      for (const Label& b : second) {
        if (!LabelAt(b, pos + a.text.size())) continue;
        out.push_back({a.text.size(), b.text.size(),
                       col_first ? TypedCell{b.index, a.index} : TypedCell{a.index, b.index}});
      }
    }
  }

  // Column label first before row label first, each time the longer first label before the
  // shorter and then the longer second label.
  std::vector<Candidate> CandidatesAt(std::size_t pos) const {
    std::vector<Candidate> col_first, row_first;
    AddOrder(pos, cols_, rows_, true, col_first);
    AddOrder(pos, rows_, cols_, false, row_first);
    const auto longer = [](const Candidate& x, const Candidate& y) {
      return x.first_len != y.first_len ? x.first_len > y.first_len : x.second_len > y.second_len;
    };
    std::stable_sort(col_first.begin(), col_first.end(), longer);
    std::stable_sort(row_first.begin(), row_first.end(), longer);
    col_first.insert(col_first.end(), row_first.begin(), row_first.end());
    return col_first;
  }

  std::string_view segment_;
  const std::vector<Label>& rows_;
  const std::vector<Label>& cols_;
  std::set<std::size_t> dead_ends_;
  std::size_t failed_at_ = 0;
};

}  // namespace

CardLabels LabelsOf(const CardGrid& grid) {
  CardLabels labels;
  for (int r = 1; r < grid.RowCount(); ++r) labels.rows.push_back(grid.GetCellText(r, 0));
  for (int c = 1; c < grid.ColCount(); ++c) labels.cols.push_back(grid.GetCellText(0, c));
  return labels;
}

CoordinateReading ReadCoordinates(std::string_view typed, const CardLabels& labels) {
  const std::string text = Folded(typed);
  const std::vector<Label> rows = FoldedLabels(labels.rows);
  const std::vector<Label> cols = FoldedLabels(labels.cols);
  CoordinateReading reading;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (IsSeparatorAt(text, pos)) {
      pos += CharLength(text, pos);
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !IsSeparatorAt(text, end)) end += CharLength(text, end);
    const std::string_view segment = std::string_view(text).substr(pos, end - pos);
    SegmentReader reader(segment, rows, cols);
    std::vector<TypedCell> cells;
    if (!reader.Read(0, cells)) {
      reading.missing = ShapeAround(segment, reader.FailedAt());
      return reading;
    }
    reading.cells.insert(reading.cells.end(), cells.begin(), cells.end());
    pos = end;
  }
  return reading;
}

std::string CoordinateName(const std::string& row_label, const std::string& col_label) {
  if (TextToInt(row_label) != 0) return col_label + row_label;
  return row_label + col_label;
}

std::string CoordinateName(const CardLabels& labels, TypedCell cell) {
  const auto label = [](const std::vector<std::string>& list, int index) {
    return index >= 1 && index <= static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(index) - 1]
               : std::string();
  };
  return CoordinateName(label(labels.rows, cell.row), label(labels.cols, cell.col));
}

std::string CoordinatePreview(const CoordinateReading& reading, const CardLabels& labels) {
  if (!reading.missing.empty()) return "没有坐标 " + reading.missing;
  std::string line;
  for (const TypedCell& cell : reading.cells) {
    if (!line.empty()) line += "  ";
    line += CoordinateName(labels, cell) + " ●●●";
  }
  return line;
}

std::string CoordinateList(const CoordinateReading& reading, const CardLabels& labels) {
  std::string list;
  for (const TypedCell& cell : reading.cells) {
    if (!list.empty()) list += ' ';
    list += CoordinateName(labels, cell);
  }
  return list;
}

}  // namespace tessaly
