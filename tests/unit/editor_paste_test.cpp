#include "core/ui/editor_paste.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text/secure_wipe.h"
#include "core/ui/editor.h"
#include "unit/editor_fixture.h"
#ifndef _WIN32
#include "unit/memory_search.h"
#endif

namespace tessaly {
namespace {

using testing::EditorTest;

// The editor as "新建" opens it: 10 x 8, digits across, letters down, ",".
PasteTarget PasteOnFreshCard(int row = 1) {
  PasteTarget t;
  t.row = row;
  t.separator = ",";
  t.col_headers = "1,2,3,4,5,6,7,8";
  t.row_headers = "A,B,C,D,E,F,G,H,I,J";
  t.rows = 10;
  t.cols = 8;
  return t;
}

PasteTarget PasteOnCard(int rows, int cols, std::string row_headers, std::string col_headers,
                        std::string sep = ",", int row = 1) {
  PasteTarget t;
  t.row = row;
  t.separator = std::move(sep);
  t.col_headers = std::move(col_headers);
  t.row_headers = std::move(row_headers);
  t.rows = rows;
  t.cols = cols;
  return t;
}

struct PasteReadCase {
  const char* what;
  std::string text;
  PasteTarget target;
  int rows, cols;
  std::optional<std::string> col_headers, row_headers;
  std::vector<std::string> lines;
};

TEST(PastedCard, ATableReadsIntoTheBoxesTheSaveReads) {
  const std::vector<PasteReadCase> cases = {
      {"spreadsheet: tabs, CR LF, an empty corner, labels across and down",
       "\t1\t2\t3\r\nA\t101\t102\t103\r\nB\t201\t202\t203\r\n",
       PasteOnFreshCard(),
       2,
       3,
       "1,2,3,",
       "A,B,",
       {"101,102,103,", "201,202,203,"}},
      {"spreadsheet without labels: empty cells count, blanks at a cell's ends go, inner stay",
       "x 1\t y2 \t\r\nz3\t\tq\r\n",
       PasteOnFreshCard(),
       2,
       3,
       std::nullopt,
       std::nullopt,
       {"x 1,y2,,", "z3,,q,"}},
      {"text editor: blanks before the labels across, runs of spaces, LF lines",
       "    1  2  3\nA  11 12   13\nB 21 22 23\n",
       PasteOnFreshCard(),
       2,
       3,
       "1,2,3,",
       "A,B,",
       {"11,12,13,", "21,22,23,"}},
      {"full-width digits, letters and spaces, lower-case labels down",
       "　　１　２　３\r\nａ　１１　１２　１３\r\nｂ　２１　２２　２３",
       PasteOnFreshCard(),
       2,
       3,
       "1,2,3,",
       "a,b,",
       {"11,12,13,", "21,22,23,"}},
      {"a corner cell of its own before the labels",
       "序号 1 2\nA x1 x2\nB y1 y2\nC z1 z2",
       PasteOnFreshCard(),
       3,
       2,
       "1,2,",
       "A,B,C,",
       {"x1,x2,", "y1,y2,", "z1,z2,"}},
      {"the card's separator, as the editor shows a card, blanks after it dropped",
       "1;2;3;\r\nA;x1; x2;x3;\r\nB;y1;y2;y3;\r\n",
       PasteOnCard(10, 8, "A;B", "1;2;3", ";"),
       2,
       3,
       "1;2;3;",
       "A;B;",
       {"x1;x2;x3;", "y1;y2;y3;"}},
      {"a full-width separator matches the full-width one pasted",
       "甲，乙\r\n丙，丁",
       PasteOnCard(2, 2, "", "", "，"),
       2,
       2,
       std::nullopt,
       std::nullopt,
       {"甲，乙，", "丙，丁，"}},
      {"labels the editor holds (帐号模板) taken across",
       "帐号\t密码\r\nu1\tp1\r\nu2\tp2\r\n",
       PasteOnCard(8, 2, "1,2,3,4,5,6,7,8", "帐号,密码"),
       2,
       2,
       "帐号,密码,",
       std::nullopt,
       {"u1,p1,", "u2,p2,"}},
      {"one row at row box 1 is the whole card; a lone code that is no label stays a value",
       "1\t2\r\n",
       PasteOnFreshCard(),
       1,
       2,
       std::nullopt,
       std::nullopt,
       {"1,2,"}},
      {"blank lines left out, a lone CR ends a line",
       "x y\r\n\r\n   \rz w",
       PasteOnFreshCard(),
       2,
       2,
       std::nullopt,
       std::nullopt,
       {"x,y,", "z,w,"}},
      {"lower down: the labels count from that row and go to their places; the rows stay",
       "c\t31\t32\t33\t34\t35\t36\t37\t38\r\nd\t41\t42\t43\t44\t45\t46\t47\t48",
       PasteOnFreshCard(3),
       10,
       8,
       std::nullopt,
       "A,B,c,d,E,F,G,H,I,J,",
       {"31,32,33,34,35,36,37,38,", "41,42,43,44,45,46,47,48,"}},
      {"lower down past the last row: rows added, numbers for labels",
       "3\t5\t6\r\n4\t7\t8\r\n5\t9\t0",
       PasteOnCard(3, 2, "1,2,3", "x,y", ",", 3),
       5,
       2,
       std::nullopt,
       "1,2,3,4,5,",
       {"5,6,", "7,8,", "9,0,"}},
  };
  for (const PasteReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PastedCard card = ReadPastedCard(c.text, c.target);
    EXPECT_GBK_EQ(card.refusal, "");
    EXPECT_EQ(card.rows, c.rows);
    EXPECT_EQ(card.cols, c.cols);
    EXPECT_EQ(card.col_headers.has_value(), c.col_headers.has_value());
    if (card.col_headers && c.col_headers) {
      EXPECT_GBK_EQ(*card.col_headers, *c.col_headers);
    }
    EXPECT_EQ(card.row_headers.has_value(), c.row_headers.has_value());
    if (card.row_headers && c.row_headers) {
      EXPECT_GBK_EQ(*card.row_headers, *c.row_headers);
    }
    ASSERT_EQ(card.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_GBK_EQ(card.lines[i], c.lines[i]);
  }
}

std::string TwentyOnePastedRows() {
  std::string text;
  for (int i = 1; i <= 21; ++i) text += "v" + std::to_string(i) + "\tw\r\n";
  return text;
}

struct PasteRefusalCase {
  const char* what;
  std::string text;
  PasteTarget target;
  bool on_new_editor;  // the target is the editor as "新建" opens it, pasted into row box 1
  std::string refusal;
};

std::vector<PasteRefusalCase> PasteRefusals() {
  return {
      {"a spreadsheet cell holding the separator", "\t1\t2\r\nA\t1,5\t7\r\nB\t8\t9\r\n",
       PasteOnFreshCard(), true, "粘贴的第2行第2项含有数据分隔符“,”，没有粘贴任何内容。"},
      {"a value that runs into a separator of two characters", "a| b\r\nc d\r\n",
       PasteOnCard(2, 2, "", "", "||"), false,
       "粘贴的第1行第1项与数据分隔符“||”连在一起时无法分开，没有粘贴任何内容。"},
      {"rows of unequal length", "a\tb\tc\r\nd\te\r\n", PasteOnFreshCard(), true,
       "粘贴的各行项数不同（第1行有3项，第2行有2项），没有粘贴任何内容。"},
      {"rows of unequal length under a line of labels", "\t1\t2\r\nA\tx\ty\r\n\r\nB\tz\r\n",
       PasteOnFreshCard(), true,
       "粘贴的各行项数不同（第2行有3项，第4行有2项），没有粘贴任何内容。"},
      {"labels as wide as no row", "1 2 3 4\nA x y\nB z w", PasteOnFreshCard(), true,
       "粘贴的各行项数不同（第1行有4项，第2行有3项），没有粘贴任何内容。"},
      {"21 rows", TwentyOnePastedRows(), PasteOnFreshCard(), true,
       "粘贴的数据有21行，从第1行起放不下（编辑器最多20行），没有粘贴任何内容。"},
      {"rows past the 20th from a lower row box", "p1 q1\np2 q2\np3 q3\np4 q4\np5 q5\np6 q6\np7 q7",
       PasteOnCard(15, 2, "", "", ",", 15), false,
       "粘贴的数据有7行，从第15行起放不下（编辑器最多20行），没有粘贴任何内容。"},
      {"another width below row 1", "a\tb\tc\r\nd\te\tf", PasteOnFreshCard(2), false,
       "粘贴的每行有3项数据，与列数8不同（要改变列数，请粘贴到第一行），没有粘贴任何内容。"},
      {"nothing but blank lines, a full-width blank among them", "\r\n  \r\n　\r\n",
       PasteOnFreshCard(), true, "粘贴的内容中没有数据，没有粘贴任何内容。"},
  };
}

TEST(PastedCard, ATableThatCannotBeTakenWholeIsRefusedWithItsReason) {
  for (const PasteRefusalCase& c : PasteRefusals()) {
    SCOPED_TRACE(c.what);
    const PastedCard card = ReadPastedCard(c.text, c.target);
    EXPECT_GBK_EQ(card.refusal, c.refusal);
    EXPECT_TRUE(card.lines.empty());
    EXPECT_FALSE(card.col_headers || card.row_headers);
  }
}

TEST(PastedCard, OnlyOneLineWithoutATabIsLeftToTheBox) {
  const struct {
    std::string text;
    bool one_box;
  } cases[] = {
      {"", true},        {"abc", true},   {"a b c", true}, {"1,2,3\r\n", true}, {"a\tb", false},
      {"a\r\nb", false}, {"a\nb", false}, {"a\rb", false}, {"\r\nabc", false},  {"a\t\r\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PastesIntoOneBox(c.text), c.one_box) << fake::GbkToUtf8(c.text);
}

#ifndef _WIN32
TEST(PastedCard, NoPastedCodeStaysInMemoryOnceTheCardIsGone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the memory search runs in the build without AddressSanitizer";
#endif
  // Short codes, so the lines fit a text's inline buffer, where a moved text would leave them.
  static const testing::Masked kPastedCodes[] = {
      testing::Masked("Qx7#mZ"), testing::Masked("Kv9!tR"), testing::Masked("Hy6%nB"),
      testing::Masked("Jw2&pL")};
  // The pasted text is unmasked in place, in storage of its final size.
  std::string text;
  text.reserve(64);
  text += "\t1\t2\r\nA\t";
  const auto put = [&](const testing::Masked& code) {
    const std::size_t at = text.size();
    text += code.bytes;
    for (std::size_t i = at; i < text.size(); ++i)
      text[i] = static_cast<char>(text[i] ^ testing::kMask);
  };
  put(kPastedCodes[0]);
  text += "\t";
  put(kPastedCodes[1]);
  text += "\r\nB\t";
  put(kPastedCodes[2]);
  text += "\t";
  put(kPastedCodes[3]);
  text += "\r\n";
  {
    const PastedCard card = ReadPastedCard(text, PasteOnFreshCard());
    ASSERT_EQ(card.lines.size(), 2u);
    EXPECT_EQ(card.lines[0].size(), 14u);
    SecureWipe(text);
    for (const testing::Masked& code : kPastedCodes) EXPECT_EQ(testing::CopiesInMemory(code), 1);
  }
  for (const testing::Masked& code : kPastedCodes) EXPECT_EQ(testing::CopiesInMemory(code), 0);
}
#endif

// ---- the editor

// Every box's text, to compare before and after a paste that must change nothing.
std::vector<std::string> EditorBoxTextsForPaste(fake::FakeEditorView& editor) {
  std::vector<std::string> texts;
  for (const EditorControlForm& c : kEditorControls)
    if (c.form.kind == ControlKind::kEdit) texts.push_back(editor.Text(c.form.id));
  for (int k = 1; k <= kEditorRowLineCount; ++k) texts.push_back(editor.Text(RowBoxId(k)));
  return texts;
}

TEST_F(EditorTest, APastedTableFillsTheEditorSaysWhatChangedAndIsStoredAsPasted) {
  OpenNew();
  view.SetStatusText("before");
  ASSERT_TRUE(editor.Paste(1, "\t1\t2\t3\r\nA\t101\t102\t103\r\nB\t201\t202\t203\r\n"));

  const std::vector<std::pair<int, std::string>> filled = {
      {kEdRows, "2"},
      {kEdCols, "3"},
      {kEdColHeaders, "1,2,3,"},
      {kEdRowHeaders, "A,B,"},
      {RowBoxId(1), "101,102,103,"},
      {RowBoxId(2), "201,202,203,"},
      {kEdRowHeight, "18"},
      {kEdSeparator, ","},
  };
  for (const auto& [id, text] : filled) EXPECT_EQ(editor.Text(id), text) << "control " << id;
  EXPECT_EQ(editor.ShownBoxes(), "11000000000000000000");
  EXPECT_EQ(editor.WindowHeight(), 230);
  EXPECT_TRUE(state.EditorDirtyFlag);
  EXPECT_GBK_EQ(view.StatusText(), " 已粘贴2行×3列数据，并填入横表头和纵表头");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "粘贴后的卡片是2行×3列：行数由10改为2，列数由8改为3。请核对后再保存。");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kInformation);

  editor.Type(kEdName, "贴");
  editor.Click(kEdSave);
  EXPECT_GBK_EQ(view.StatusText(), " 已保存密保卡：贴");
  EXPECT_EQ(StoredCells("贴"), (std::vector<std::string>{"序号", "1", "2", "3", "A", "101", "102",
                                                         "103", "B", "201", "202", "203"}));
}

TEST_F(EditorTest, APasteOfTheCardsOwnCountsChangesNoCountAndAsksNothing) {
  OpenNew();
  std::string text = "   1 2 3 4 5 6 7 8\n";
  for (int r = 0; r < 10; ++r) {
    text += std::string(1, static_cast<char>('A' + r));
    for (int c = 1; c <= 8; ++c) text += " " + std::to_string(r * 10 + c);
    text += "\n";
  }
  ASSERT_TRUE(editor.Paste(1, text));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(editor.Text(kEdRows), "10");
  EXPECT_EQ(editor.Text(RowBoxId(10)), "91,92,93,94,95,96,97,98,");
  EXPECT_GBK_EQ(view.StatusText(), " 已粘贴10行×8列数据，并填入横表头和纵表头");
}

TEST_F(EditorTest, APasteLowerDownKeepsTheRowsAboveInEditMode) {
  testing::StoredCard card("卡", 3, 2,
                           {"序号", "1", "2", "A", "a1", "a2", "B", "b1", "b2", "C", "c1", "c2"});
  Show(card);
  OpenEdit();
  ASSERT_TRUE(editor.Paste(2, "x1\ty1\r\nx2\ty2\r\nx3\ty3\r\n"));
  EXPECT_EQ(editor.Text(kEdRows), "4");
  EXPECT_EQ(editor.Text(RowBoxId(1)), "a1,a2,");
  EXPECT_EQ(editor.Text(RowBoxId(2)), "x1,y1,");
  EXPECT_EQ(editor.Text(RowBoxId(4)), "x3,y3,");
  EXPECT_EQ(editor.Text(kEdRowHeaders), "A,B,C,");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "粘贴后的卡片是4行×2列：行数由3改为4。请核对后再保存。");
}

TEST_F(EditorTest, ARefusedPasteChangesNoBoxAndSaysWhy) {
  const auto expect_refused = [&](const std::string& text, char32_t unstorable,
                                  const std::string& message) {
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(RowBoxId(2), "kept");
    state.EditorDirtyFlag = false;
    view.SetStatusText("before");
    platform.messages.clear();
    const std::vector<std::string> before = EditorBoxTextsForPaste(fresh);

    EXPECT_TRUE(fresh.Paste(1, text, unstorable));
    EXPECT_EQ(EditorBoxTextsForPaste(fresh), before);
    EXPECT_EQ(fresh.ShownBoxes(), "11111111110000000000");
    EXPECT_FALSE(state.EditorDirtyFlag);
    EXPECT_GBK_EQ(view.StatusText(), "before");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, message);
  };
  for (const PasteRefusalCase& c : PasteRefusals()) {
    SCOPED_TRACE(c.what);
    if (c.on_new_editor) expect_refused(c.text, 0, c.refusal);
  }
  SCOPED_TRACE("a character GBK cannot hold");
  expect_refused("a\t?\r\nb\tc\r\n", U'\u00e4',
                 "粘贴的内容中的字符“U+00E4”不能用GBK编码保存，没有粘贴任何内容。");
}

TEST_F(EditorTest, OneLineWithoutATabIsTheBoxesOwnPaste) {
  OpenNew();
  const std::vector<std::string> before = EditorBoxTextsForPaste(editor);
  EXPECT_FALSE(editor.Paste(3, "12 34 56\r\n"));
  EXPECT_EQ(EditorBoxTextsForPaste(editor), before);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(state.EditorDirtyFlag);
}

}  // namespace
}  // namespace tessaly
