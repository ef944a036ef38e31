#pragma once
// A card pasted into the editor's row boxes in one go: a table copied from a spreadsheet (cells
// apart by tabs, CR LF lines), from a text editor (values apart by blanks) or written with the
// card's separator, read into the texts of the boxes the save reads, or refused whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Whether the text is for the edit box's own paste: one line without a tab (a line break at its
// end aside), which is a value or a row as the box takes it.
bool PastesIntoOneBox(std::string_view text);

// What the editor holds where the paste lands.
struct PasteTarget {
  int row = 1;                           // the row box it lands on, 1..20
  std::string separator = ",";           // the card's separator, never empty
  std::string col_headers, row_headers;  // 表头横编辑框 and 表头纵编辑框 as they are
  int rows = 0, cols = 0;                // 行数编辑框 (0..20) and 列数编辑框 as read
};

// The boxes after a paste, or why none changes. The row lines hold codes: wiped with the value.
struct PastedCard {
  std::string refusal;     // not empty: the paste is refused and every box stays as it is
  int rows = 0, cols = 0;  // the counts of the card with the paste in it
  // The header boxes anew, when the paste brought the column or row labels.
  std::optional<std::string> col_headers, row_headers;
  // Row boxes target.row, target.row + 1, ...: each value followed by the separator, as the
  // editor shows a stored card.
  std::vector<std::string> lines;

  PastedCard() = default;
  PastedCard(PastedCard&&) = default;
  PastedCard& operator=(PastedCard&&) = default;
  PastedCard(const PastedCard&) = delete;
  PastedCard& operator=(const PastedCard&) = delete;
  ~PastedCard();
};

// Reads pasted GBK text (the clipboard's, converted) for the row box it lands on. Full-width
// letters, digits and spaces count as the ASCII ones. Each line is one row: its values are
// apart by tabs where the text holds a tab, else by the separator where the text holds it, else
// by runs of blanks; blank lines are left out. A first line of column labels (1 2 3 ..., A B C
// ..., or the labels 表头横编辑框 holds), with or without a corner cell before them, and a first
// column of row labels (counting from the row the paste lands on) go to the header boxes.
// Landing on row box 1 the table is the whole card: the counts become its own. Landing lower it
// replaces the rows from there on, must have the card's column count, and adds rows only where
// it reaches past the last one. Refused: rows of unequal length, more rows than the editor's 20,
// a value holding the separator (or running into it), a width other than the card's below row 1.
PastedCard ReadPastedCard(std::string_view text, const PasteTarget& target);

// What a paste did, for the status bar: " 已粘贴10行×8列数据" and which header boxes it filled.
std::string PasteSummary(const PastedCard& card);
// The count changes a paste made ("行数由10改为6，列数由8改为5"); empty when none.
std::string PasteCountChanges(const PastedCard& card, const PasteTarget& target);

}  // namespace tessaly
