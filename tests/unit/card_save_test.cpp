#include "core/ui/card_save.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/session/main_form.h"
#include "core/ui/card_view.h"
#include "core/ui/lifecycle.h"
#include "unit/editor_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::EditorTest;
using testing::LettersAcross;
using testing::StoredCard;

class CardSaveTest : public EditorTest {
 protected:
  // A new editor with "密保卡模板", a name, a serial and rows of "k1".."k8" for k = A..J.
  void FillTemplateCard(const std::string& name) {
    OpenNew();
    editor.Click(kEdCardTemplate);
    editor.Type(kEdName, name);
    editor.Type(kEdSerial, "SN 1");
    for (int k = 1; k <= 10; ++k) editor.Type(RowBoxId(k), RowValues(k, 8, ","));
  }
  static std::string RowValues(int k, int n, const std::string& sep) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
      if (i > 1) text += sep;
      text += std::string(1, static_cast<char>('A' + k - 1)) + std::to_string(i);
    }
    return text;
  }
  // Row line k holding "k1<sep>k2<sep>...": a complete row of a card cols wide.
  static std::string FullRow(int k, int cols, const std::string& sep = ",") {
    std::string text;
    for (int c = 1; c <= cols; ++c) text += (c > 1 ? sep : "") + std::to_string(k * 100 + c);
    return text;
  }
  // Every text an editor shows, by control id.
  static std::map<int, std::string> EditorTexts(const fake::FakeEditorView& e) {
    std::map<int, std::string> texts;
    for (const EditorControlForm& c : kEditorControls)
      if (c.form.kind == ControlKind::kEdit) texts[c.form.id] = e.Text(c.form.id);
    for (int k = 1; k <= kEditorRowLineCount; ++k) texts[RowBoxId(k)] = e.Text(RowBoxId(k));
    return texts;
  }
  // Whether a reload of the stored card fills the grid without "数据错误！".
  void ExpectReloads(const std::string& name) {
    const std::size_t before = platform.messages.size();
    ShowCard(ctx, name);
    EXPECT_EQ(platform.messages.size(), before) << fake::GbkToUtf8(platform.LastMessage());
  }
};

TEST_F(CardSaveTest, TemplateCardIsStoredAsNinetyNineCellsEachFollowedByTheSeparator) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  FillTemplateCard("工行");
  editor.Click(kEdSave);

  std::string expected = "序号,1,2,3,4,5,6,7,8,";
  for (int k = 1; k <= 10; ++k)
    expected += std::string(1, static_cast<char>('A' + k - 1)) + "," + RowValues(k, 8, ",") + ",";
  const std::string stored = StoredText("工行");
  EXPECT_GBK_EQ(stored, expected);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), ','), 99);
  EXPECT_EQ(StoredCells("工行").size(), 99u);

  const std::vector<std::pair<const char*, std::string>> values = {
      {sec::kSerial, "SN 1"}, {sec::kRows, "10"},       {sec::kCols, "8"},
      {sec::kRowHeight, "18"}, {sec::kColWidth, "40"}, {sec::kSeparator, ","},
  };
  for (const auto& [section, value] : values)
    EXPECT_EQ(store.ReadStoreValue(section, "工行", "<missing>"), value) << fake::GbkToUtf8(section);

  EXPECT_TRUE(editor.hidden);
  EXPECT_TRUE(editor.destroyed);
  EXPECT_FALSE(editor.closed);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_GBK_EQ(view.StatusText(), " 已保存密保卡：工行");
  EXPECT_GBK_LIST_EQ(view.Cards(), std::vector<std::string>{"工行"});
  EXPECT_EQ(view.CardIndex(), 0);
  EXPECT_FALSE(view.IsEnabled(kCmdSave));
  EXPECT_FALSE(view.IsEnabled(kCmdDiscard));
  EXPECT_EQ(view.WindowRect().width, 380);
  EXPECT_EQ(view.WindowRect().height, 314);
  EXPECT_EQ(grid.Width(), 364);
  EXPECT_EQ(grid.Height(), 202);
  EXPECT_EQ(view.SerialText(), "SN 1");

  // The grid shows the card as built, styled and masked like a loaded one.
  EXPECT_EQ(grid.CellAt(0, 0)->text_colour, colours::kRed);
  EXPECT_EQ(grid.CellAt(1, 1)->text_colour, colours::kBlue);
  EXPECT_EQ(grid.CellAt(1, 2)->text_colour, colours::kGreen);
  EXPECT_EQ(grid.CellAt(5, 5)->align, Align::kCentre);
  EXPECT_TRUE(grid.CellAt(1, 1)->masked);
  EXPECT_TRUE(view.SerialMasked());
  ExpectReloads("工行");
  EXPECT_EQ(GridRow(2), (std::vector<std::string>{"B", "B1", "B2", "B3", "B4", "B5", "B6", "B7",
                                                   "B8"}));
}

TEST_F(CardSaveTest, ANewCardSavedWhileAVeryWideOneIsShownKeepsAllItsRows) {
  Show({"宽", 1, 49999, std::vector<std::string>(2 * 50000, "x")});
  ASSERT_EQ(grid.ColCount(), 50000);
  FillTemplateCard("工行");
  editor.Click(kEdSave);

  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_EQ(store.ReadStoreValue(sec::kRows, "工行", "<missing>"), "10");
  EXPECT_EQ(store.ReadStoreValue(sec::kCols, "工行", "<missing>"), "8");
  EXPECT_EQ(StoredCells("工行").size(), 99u);
  EXPECT_EQ(GridRow(10), (std::vector<std::string>{"J", "J1", "J2", "J3", "J4", "J5", "J6", "J7",
                                                    "J8"}));
}

struct RowShapeCase {
  std::string label;
  int rows, cols;
  std::vector<std::string> boxes;  // row boxes 1..n
  std::vector<std::vector<std::string>> grid_rows;  // data rows as stored, header column included
  bool asked;  // saved after "是" to the question of a card without values
};

TEST_F(CardSaveTest, RowValuesArePaddedToTheGridAndRowsBelowTheCountAreIgnored) {
  const std::vector<RowShapeCase> cases = {
      {"too few", 2, 3, {"a", "x,y"}, {{"A", "a", "", ""}, {"B", "x", "y", ""}}, false},
      {"below the count", 1, 2, {"a,b", "lost,lost,lost", "lost"}, {{"A", "a", "b"}}, false},
      {"empty pieces", 1, 3, {",,z"}, {{"A", "", "", "z"}}, false},
      {"trailing separators", 1, 2, {"a,b,,,"}, {{"A", "a", "b"}}, false},
      {"no rows", 0, 2, {"lost"}, {}, true},
  };
  int n = 0;
  for (const RowShapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "c" + std::to_string(++n);
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.TypeShape(c.rows, c.cols);
    for (std::size_t k = 0; k < c.boxes.size(); ++k)
      fresh.Type(RowBoxId(static_cast<int>(k + 1)), c.boxes[k]);
    platform.messages.clear();
    if (c.asked) platform.answers = {MsgAnswer::kYes};
    fresh.Click(kEdSave);
    ASSERT_TRUE(fresh.destroyed) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_EQ(platform.messages.size(), c.asked ? 1u : 0u);

    std::vector<std::string> expected = {"序号"};
    for (int i = 1; i <= c.cols; ++i) expected.push_back(std::to_string(i));
    for (const auto& row : c.grid_rows) expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_GBK_LIST_EQ(StoredCells(name), expected);
    EXPECT_EQ(store.ReadStoreValue(sec::kRows, name), std::to_string(c.rows));
    ExpectReloads(name);
  }
}

struct OverfullRowCase {
  std::string label;
  int rows, cols;
  std::string sep;
  int row;           // the row line given too many values
  std::string line;  // what it holds
  std::string refusal;
};

// A value past the last column would be dropped by the save: the save is refused, naming the row
// line as its label does and both counts; nothing is written and every box keeps its text. With
// the row mended, the same editor saves the card.
TEST_F(CardSaveTest, ARowWithMoreValuesThanColumnsIsRefusedByNameAndNothingIsWritten) {
  const std::vector<OverfullRowCase> cases = {
      {"ninth of eight", 10, 8, ",", 9, "1,2,3,4,5,6,7,8,9",
       "保存失败，第九行(I)有9项数据，但卡片只有8列，请修改后再保存！"},
      {"a separator after each value", 10, 8, ",", 1, "1,2,3,4,5,6,7,8,9,",
       "保存失败，第一行(A)有9项数据，但卡片只有8列，请修改后再保存！"},
      {"empty values before the last", 10, 8, ",", 10, ",,,,,,,,x",
       "保存失败，第十行(J)有9项数据，但卡片只有8列，请修改后再保存！"},
      {"row eleven", 12, 2, ",", 11, "a,b,c",
       "保存失败，第十一行(K)有3项数据，但卡片只有2列，请修改后再保存！"},
      {"row twenty", 20, 1, ",", 20, "a,b",
       "保存失败，第二十行(T)有2项数据，但卡片只有1列，请修改后再保存！"},
      {"a separator of two characters", 3, 2, "||", 2, "a||b||c",
       "保存失败，第二行(B)有3项数据，但卡片只有2列，请修改后再保存！"},
  };
  view.SetAlwaysOnTop(true);
  int n = 0;
  for (const OverfullRowCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "o" + std::to_string(++n);
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.Type(kEdSeparator, c.sep);
    fresh.TypeShape(c.rows, c.cols);
    for (int k = 1; k <= c.rows; ++k) fresh.Type(RowBoxId(k), FullRow(k, c.cols, c.sep));
    fresh.Type(RowBoxId(c.row), c.line);
    const std::map<int, std::string> typed = EditorTexts(fresh);
    const std::string before = StoreBytes();
    platform.messages.clear();

    fresh.Click(kEdSave);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(fresh.hidden);
    EXPECT_FALSE(fresh.destroyed);
    EXPECT_EQ(EditorTexts(fresh), typed);

    fresh.Type(RowBoxId(c.row), FullRow(c.row, c.cols, c.sep));
    platform.messages.clear();
    fresh.Click(kEdSave);
    ASSERT_TRUE(fresh.destroyed) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_TRUE(platform.messages.empty());
    const std::vector<std::string> cells = StoredCells(name);
    const auto width = static_cast<std::size_t>(c.cols) + 1;
    ASSERT_EQ(cells.size(), (static_cast<std::size_t>(c.rows) + 1) * width);
    EXPECT_EQ(cells[static_cast<std::size_t>(c.row) * width + 1], std::to_string(c.row * 100 + 1));
  }
  EXPECT_TRUE(view.IsAlwaysOnTop());
}

struct MissingValuesCase {
  std::string label;
  std::function<void(fake::FakeEditorView&)> fill;
  int rows;              // the card's row count when saved
  std::string question;  // empty: saved without one
};

// Rows of the card left without a value, a card without any value, and header labels past the
// counts are asked about before the save. "否" (the default button) writes nothing and leaves
// every box as it was; "是" saves the card as it stands.
TEST_F(CardSaveTest, EmptyRowsAnEmptyCardAndSurplusLabelsAreAskedAboutBeforeTheSave) {
  const auto rows_filled = [](int rows, int cols, std::vector<int> left_empty) {
    return [=](fake::FakeEditorView& e) {
      e.TypeShape(rows, cols);
      for (int k = 1; k <= rows; ++k)
        if (std::find(left_empty.begin(), left_empty.end(), k) == left_empty.end())
          e.Type(RowBoxId(k), FullRow(k, cols));
    };
  };
  const std::vector<MissingValuesCase> cases = {
      {"two rows short", rows_filled(10, 8, {9, 10}), 10,
       "卡片有10行，其中第九行(I)、第十行(J)没有数据。仍要保存吗？"},
      {"rows and runs of rows", rows_filled(10, 8, {2, 5, 6, 7, 10}), 10,
       "卡片有10行，其中第二行(B)、第五行(E)至第七行(G)、第十行(J)没有数据。仍要保存吗？"},
      {"separators only",
       [&](fake::FakeEditorView& e) {
         rows_filled(3, 4, {})(e);
         e.Type(RowBoxId(3), ",,,");
       },
       3, "卡片有3行，其中第三行(C)没有数据。仍要保存吗？"},
      {"no value", rows_filled(3, 2, {1, 2, 3}), 3, "卡片中没有任何数据。仍要保存吗？"},
      {"no row", rows_filled(0, 2, {}), 0, "卡片中没有任何数据。仍要保存吗？"},
      {"the notice only", [](fake::FakeEditorView& e) { e.TypeShape(1, 2); }, 1,
       "卡片中没有任何数据。仍要保存吗？"},
      {"row labels past the count",
       [&](fake::FakeEditorView& e) {
         e.Click(kEdAccountTemplate);
         e.Type(kEdRows, "3");
         for (int k = 1; k <= 3; ++k) e.Type(RowBoxId(k), FullRow(k, 2));
       },
       3, "纵表头有8项，卡片只有3行，多出的项不会保存。仍要保存吗？"},
      {"column labels past the count and a row short",
       [&](fake::FakeEditorView& e) {
         rows_filled(2, 2, {2})(e);
         e.Type(kEdColHeaders, "1,2,3");
       },
       2,
       "横表头有3项，卡片只有2列，多出的项不会保存。卡片有2行，其中第二行(B)没有数据。"
       "仍要保存吗？"},
      {"labels with separators after them",
       [&](fake::FakeEditorView& e) {
         rows_filled(2, 2, {})(e);
         e.Type(kEdColHeaders, "1,2,,");
         e.Type(kEdRowHeaders, "A,B,");
       },
       2, ""},
  };
  view.SetAlwaysOnTop(true);
  int n = 0;
  for (const MissingValuesCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "m" + std::to_string(++n);
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    c.fill(fresh);
    const std::string before = StoreBytes();
    const std::vector<std::string> cards_before = view.Cards();
    view.SetStatusText("before");
    platform.messages.clear();

    if (!c.question.empty()) {
      std::map<int, std::string> typed = EditorTexts(fresh);
      // Row box 1's notice is no value: the save takes it out of the box, as every save does.
      if (typed[RowBoxId(1)] == kEditorNotice) typed[RowBoxId(1)] = "";
      platform.answers = {MsgAnswer::kNo};
      fresh.Click(kEdSave);
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, c.question);
      EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kYesNo);
      EXPECT_EQ(platform.messages[0].default_button, MsgDefault::kSecond) << "Enter answers 否";
      EXPECT_EQ(platform.messages[0].icon, MsgIcon::kQuestion);
      EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
      EXPECT_TRUE(view.IsAlwaysOnTop());
      EXPECT_EQ(StoreBytes(), before);
      EXPECT_EQ(view.Cards(), cards_before);
      EXPECT_EQ(view.StatusText(), "before");
      EXPECT_FALSE(fresh.hidden);
      EXPECT_FALSE(fresh.destroyed);
      EXPECT_EQ(EditorTexts(fresh), typed);
      platform.messages.clear();
      platform.answers = {MsgAnswer::kYes};
    }
    fresh.Click(kEdSave);
    ASSERT_TRUE(fresh.destroyed) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_EQ(platform.messages.size(), c.question.empty() ? 0u : 1u);
    EXPECT_GBK_EQ(view.StatusText(), " 已保存密保卡：" + name);
    EXPECT_EQ(store.ReadStoreValue(sec::kRows, name), std::to_string(c.rows));
    ExpectReloads(name);
  }
}

struct NameCase {
  std::string typed;
  bool on_top;
  std::string refusal;  // empty: accepted
  std::string stored_as;
};

TEST_F(CardSaveTest, NamesAreTrimmedAndCheckedAgainstExistingCardsAndTheStore) {
  Store(StoredCard("ABC", 1, 1, {"序号", "1", "A", "x"}));
  const std::vector<NameCase> cases = {
      {" 卡 ", false, "", "卡"},
      {"　卡２　", false, "", "卡２"},
      {"   ", false, "名称不能为空键", ""},
      {"　　", false, "名称不能为空键", ""},
      {"", true, "名称不能为空", ""},
      {"abc", false, "已存在的密保卡名称，请更换其他名称", ""},
      {" aBc ", true, "已存在的密保卡名称，请更换其他名称", ""},
      {"ＡＢＣ", false, "", "ＡＢＣ"},
      {"a=b", false, "名称不能包含“=”！", ""},
      {"[卡]", false, "名称不能以“[”或“;”开头！", ""},
      {";卡", false, "名称不能以“[”或“;”开头！", ""},
      {"\t卡", false, "名称不能以制表符开头或结尾！", ""},
      {"卡 [1]; a", false, "", "卡 [1]; a"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.typed));
    view.SetAlwaysOnTop(c.on_top);
    platform.messages.clear();
    const std::string before = StoreBytes();
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, c.typed);
    fresh.TypeShape(1, 1);
    fresh.Type(RowBoxId(1), "v");
    fresh.Click(kEdSave);

    EXPECT_TRUE(state.EditorSavedFlag);
    if (c.refusal.empty()) {
      EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
      EXPECT_TRUE(fresh.destroyed);
      EXPECT_GBK_EQ(view.CardListText(), c.stored_as);
      const std::vector<std::string> names = store.ListCardNames();
      EXPECT_NE(std::find(names.begin(), names.end(), c.stored_as), names.end());
      ExpectReloads(c.stored_as);
    } else {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
      EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
      EXPECT_EQ(platform.messages[0].icon, MsgIcon::kNone);
      EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
      EXPECT_EQ(view.IsAlwaysOnTop(), c.on_top);
      EXPECT_FALSE(fresh.destroyed);
      EXPECT_FALSE(fresh.hidden);
      EXPECT_EQ(StoreBytes(), before);
      EXPECT_GBK_EQ(fresh.Text(kEdName), c.typed);
      EXPECT_EQ(fresh.Text(RowBoxId(1)), "v");
    }
  }
}

struct SeparatorCase {
  std::string box;
  std::string row_one;
  std::string refusal;         // empty: accepted
  std::vector<std::string> a;  // stored data row 1 when accepted, header cell included
  std::string stored_end;
};

TEST_F(CardSaveTest, SeparatorSplitsTheBoxesAndOnlySeparatorsTheStoreGivesBackAreAccepted) {
  const std::string blank_refusal = "分隔符不能为空白，也不能以空格开头或结尾！";
  const std::vector<SeparatorCase> cases = {
      {"", "a,b", "", {"1", "a", "b"}, "a,b,"},
      {"||", "a||b", "", {"1", "a", "b"}, "a||b||"},
      {"，", "a，b,c", "", {"1", "a", "b,c"}, "a，b,c，"},
      {"@", "丂@x", "", {"1", "丂", "x"}, "丂@x@"},  // 丂 is 81 40: its trail byte is "@"
      {" ", "a b", blank_refusal, {}, ""},
      {"  ", "a  b", blank_refusal, {}, ""},
      {"\t", "a\tb", blank_refusal, {}, ""},
      {" ;", "a ;b", blank_refusal, {}, ""},
      {"; ", "a; b", blank_refusal, {}, ""},
      {"\"|\"", "a\"|\"b", "分隔符不能以同一个引号开头并结尾！", {}, ""},
      {"'-'", "a'-'b", "分隔符不能以同一个引号开头并结尾！", {}, ""},
      {"a a", "xa ay", "", {"1", "x", "y"}, "xa aya a"},
  };
  int n = 0;
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE("[" + fake::GbkToUtf8(c.box) + "]");
    // The refusals are exactly the separators the store would not give back.
    ASSERT_TRUE(store.WriteStoreValue("probe", "sep", c.box));
    EXPECT_EQ(store.ReadStoreValue("probe", "sep") == c.box, c.refusal.empty());

    const std::string name = "s" + std::to_string(++n);
    platform.messages.clear();
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.Type(kEdSeparator, c.box);
    fresh.Type(kEdRows, "1");
    fresh.Type(kEdCols, "2");
    fresh.Click(kEdAccountTemplate);
    fresh.Type(kEdRows, "1");
    fresh.Type(kEdRowHeaders, "1");
    fresh.Type(RowBoxId(1), c.row_one);
    fresh.Click(kEdSave);
    if (!c.refusal.empty()) {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
      EXPECT_FALSE(fresh.destroyed);
      EXPECT_FALSE(store.FindStoreValue(sec::kSeparator, name).has_value());
      continue;
    }
    ASSERT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_GBK_EQ(store.ReadStoreValue(sec::kSeparator, name, "<missing>"), c.box);
    const std::vector<std::string> cells = StoredCells(name);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_GBK_LIST_EQ(std::vector<std::string>(cells.begin() + 3, cells.end()), c.a);
    const std::string text = StoredText(name);
    EXPECT_GBK_EQ(text.substr(text.size() - c.stored_end.size()), c.stored_end);
    ExpectReloads(name);
  }
}

TEST_F(CardSaveTest, EditorRefusesAValueThatRunsIntoTheSeparator) {
  // Split at "aa", the box "xaaa" gives "x" and "a"; "a" followed by "aa" would load as "" and
  // "a". The editor stays open with every box as typed.
  OpenNew();
  editor.Type(kEdName, "k");
  editor.Type(kEdSeparator, "aa");
  editor.Type(kEdRows, "1");
  editor.Type(kEdCols, "2");
  editor.Type(kEdColHeaders, "1aa2");
  editor.Type(kEdRowHeaders, "R");
  editor.Type(RowBoxId(1), "xaaa");
  editor.Click(kEdSave);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "保存失败，第1行第2列的内容与分隔符“aa”连在一起时无法分开，请修改后再保存！");
  EXPECT_FALSE(editor.destroyed);
  EXPECT_EQ(editor.Text(RowBoxId(1)), "xaaa");
  EXPECT_TRUE(store.ListCardNames().empty());
  EXPECT_FALSE(store.FindStoreValue(sec::kRowHeight, "k").has_value());
}

struct CountCase {
  std::string rows, cols;
  std::string refusal;
  std::string stored_rows, stored_cols;
  bool asked;  // a card without a value: saved after "是"
};

TEST_F(CardSaveTest, ColumnCountBelowZeroIsRefusedAndRowCountIsClampedToTheRowLines) {
  const std::vector<CountCase> cases = {
      {"2", "-1", "列数不能为负数！", "", "", false},
      {"2", "3333", "列数不能大于3332！", "", "", false},
      {"2", "0", "保存失败，第一行(A)有1项数据，但卡片只有0列，请修改后再保存！", "", "", false},
      {"25", "1", "", "20", "1", false},
      {"-4", "1", "", "0", "1", true},
      {"x", "y", "", "0", "0", true},
  };
  int n = 0;
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.rows + " x " + c.cols);
    const std::string name = "n" + std::to_string(++n);
    platform.messages.clear();
    const int rows_before = grid.RowCount(), cols_before = grid.ColCount();
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.Type(kEdRows, c.rows);
    fresh.Type(kEdCols, c.cols);
    fresh.Type(kEdColHeaders, "");
    fresh.Type(kEdRowHeaders, "");
    for (int k = 1; k <= 20; ++k) fresh.Type(RowBoxId(k), "v" + std::to_string(k));
    if (c.asked) platform.answers = {MsgAnswer::kYes};
    fresh.Click(kEdSave);
    if (!c.refusal.empty()) {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
      EXPECT_FALSE(fresh.destroyed);
      EXPECT_EQ(grid.RowCount(), rows_before);
      EXPECT_EQ(grid.ColCount(), cols_before);
      EXPECT_EQ(fresh.Text(kEdCols), c.cols);
      EXPECT_FALSE(store.FindStoreValue(sec::kRowHeight, name).has_value());
      continue;
    }
    if (c.asked) {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, "卡片中没有任何数据。仍要保存吗？");
    } else {
      ASSERT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
    }
    EXPECT_EQ(store.ReadStoreValue(sec::kRows, name), c.stored_rows);
    EXPECT_EQ(store.ReadStoreValue(sec::kCols, name), c.stored_cols);
    EXPECT_EQ(grid.RowCount(), std::stoi(c.stored_rows) + 1);
    EXPECT_EQ(StoredCells(name).size(),
              static_cast<std::size_t>((std::stoi(c.stored_rows) + 1) *
                                       (std::stoi(c.stored_cols) + 1)));
    ExpectReloads(name);
  }
}

TEST_F(CardSaveTest, RowHeightAndColumnWidthMustBePositiveNumbers) {
  const struct {
    const char* height;
    const char* width;
    const char* refusal;  // nullptr: stored
  } cases[] = {
      {"abc", "40", "行高必须是1到16384之间的整数！"},
      {"-50", "40", "行高必须是1到16384之间的整数！"},
      {"0", "40", "行高必须是1到16384之间的整数！"},
      {"", "40", "行高必须是1到16384之间的整数！"},
      {"18", "abc", "列宽必须是1到16384之间的整数！"},
      {"18", "-50", "列宽必须是1到16384之间的整数！"},
      {"18", "16385", "列宽必须是1到16384之间的整数！"},
      {"18px", "40", "行高必须是1到16384之间的整数！"},
      {" 21 ", "１５０", nullptr},
      {"1", "16384", nullptr},
  };
  Show(StoredCard("shown", 1, 1, {"序号", "1", "A", "x"}));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.height) + " / " + fake::GbkToUtf8(c.width));
    const std::string name = "h" + std::to_string(++n);
    platform.messages.clear();
    const std::string bytes_before = StoreBytes();
    const int height_before = grid.Height(), width_before = grid.Width();
    const std::vector<std::string> cards_before = view.Cards();
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.TypeShape(2, 2);
    fresh.Type(RowBoxId(1), "a,b");
    fresh.Type(RowBoxId(2), "c,d");
    fresh.Type(kEdRowHeight, c.height);
    fresh.Type(kEdColWidth, c.width);
    fresh.Click(kEdSave);
    if (c.refusal) {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
      EXPECT_FALSE(fresh.destroyed);
      EXPECT_EQ(fresh.Text(kEdRowHeight), c.height);
      EXPECT_EQ(StoreBytes(), bytes_before);
      EXPECT_EQ(grid.Height(), height_before);
      EXPECT_EQ(grid.Width(), width_before);
      EXPECT_EQ(view.Cards(), cards_before);
      continue;
    }
    ASSERT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_TRUE(fresh.destroyed);
    EXPECT_EQ(store.ReadStoreValue(sec::kRowHeight, name), TrimSpaces(c.height));
    EXPECT_EQ(grid.RowHeight(1), TextToInt(c.height));
    EXPECT_EQ(grid.ColumnWidth(1), TextToInt(c.width));
    ExpectReloads(name);
  }
}

TEST_F(CardSaveTest, EditModeResavesInPlaceWithoutTheDuplicateCheck) {
  Store(StoredCard("first", 1, 1, {"序号", "1", "A", "x"}));
  Store(StoredCard("工行", 1, 1, {"序号", "1", "A", "y"}));
  ShowCardList(ctx, {"first", "工行"}, 1);
  ShowCard(ctx, "工行");
  const std::vector<std::string> names_before = store.ListCardNames();

  OpenEdit();
  editor.Type(RowBoxId(1), "changed,");
  editor.Type(kEdSerial, "new serial");
  editor.Click(kEdSave);
  ASSERT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_EQ(store.ListCardNames(), names_before);
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"first", "工行"}));
  EXPECT_EQ(view.CardIndex(), 1);
  EXPECT_GBK_LIST_EQ(StoredCells("工行"), (std::vector<std::string>{"序号", "1", "A", "changed"}));
  EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "工行"), "new serial");
}

TEST_F(CardSaveTest, CellTextOfThreeThousandThreeHundredThirtyThreeBytesIsTheLimit) {
  // A 1 × 1 card: four cells and four commas; the value cell makes up the rest.
  for (const std::size_t total : {std::size_t{3333}, std::size_t{3334}}) {
    SCOPED_TRACE(total);
    Show(StoredCard("big", 1, 1, {"序号", "1", "A", "x"}, "old"));
    DirectEditCommand(ctx);
    const std::size_t fixed = std::string("序号").size() + 1 + 1 + 4;
    grid.SetCellText(1, 1, std::string(total - fixed, 'z'));
    view.SetSerialText("new");
    platform.messages.clear();
    const std::string before = StoreBytes();

    const bool stored = StoreCurrentCard(ctx);
    EXPECT_EQ(stored, total == 3333);
    if (stored) {
      EXPECT_EQ(store.ReadStoreValue(sec::kData, "big").size(), 9999u);
      EXPECT_EQ(StoredCells("big")[3].size(), total - fixed);
      EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "big"), "new");
      EXPECT_FALSE(grid.InPlaceEditing());
    } else {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_GBK_EQ(platform.messages[0].text, "保存失败，数据太长！");
      EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
      EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
      EXPECT_EQ(StoreBytes(), before);
      EXPECT_TRUE(grid.InPlaceEditing());
      EXPECT_TRUE(view.IsEnabled(kCmdSave));
    }
  }
}

struct RefusedSaveCase {
  const char* what;
  bool new_mode;
  bool blocked;          // the store cannot be replaced
  std::size_t row_size;  // bytes typed into row box 1
  const char* message;
};

// Everything that can refuse is checked before the store, the card list, the grid or the window
// change; the editor stays open with what was typed, so the card can be mended and saved.
TEST_F(CardSaveTest, ARefusedEditorSaveChangesNothingAndKeepsTheEditorOpen) {
  const std::vector<RefusedSaveCase> cases = {
      {"new card too long", true, false, 3400, "保存失败，数据太长！"},
      {"edited card too long", false, false, 3400, "保存失败，数据太长！"},
      {"new card, store not writable", true, true, 10, "保存失败，无法写入数据文件！"},
      {"edited card, store not writable", false, true, 10, "保存失败，无法写入数据文件！"},
  };
  int n = 0;
  for (const RefusedSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    CardStore case_store{testing::FreshTestFolder("refused" + std::to_string(++n)) / "KWB.ini"};
    MainContext case_ctx{state, case_store, view, platform, auto_login, grid};
    case_ctx.windows = &windows;
    const StoredCard shown("first", 1, 2, {"序号", "1", "2", "A", "x", "y"}, "S1");
    StoreBatch batch;
    batch.Write(sec::kConfig, "密码", EncipherText(state.Vault.password(), config::kFixedKey))
        .Write(sec::kSerial, shown.name, shown.serial)
        .Write(sec::kData, shown.name, EncipherText("序号,1,2,A,x,y,", state.Vault.password()))
        .Write(sec::kSeparator, shown.name, ",")
        .Write(sec::kRows, shown.name, "1")
        .Write(sec::kCols, shown.name, "2")
        .Write(sec::kRowHeight, shown.name, "18")
        .Write(sec::kColWidth, shown.name, "40");
    ASSERT_TRUE(case_store.Apply(batch));
    ShowCardList(case_ctx, {shown.name}, 0);
    ShowCard(case_ctx, shown.name);
    view.SetStatusText(" 当前密保卡：first");
    platform.messages.clear();

    const std::string before = fileio::ReadAll(case_store.StoreFilePath()).value();
    std::vector<std::vector<std::string>> rows_before;
    for (int r = 0; r < grid.RowCount(); ++r) rows_before.push_back(GridRow(r));
    const auto window_before = view.WindowRect();

    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(case_ctx);
    c.new_mode ? e.OpenNew() : e.OpenEdit();
    if (c.new_mode) fresh.Type(kEdName, "second");
    fresh.TypeShape(1, 1);
    fresh.Type(kEdRowHeight, "30");
    fresh.Type(kEdSerial, "S2");
    const std::string row(c.row_size, 'q');
    fresh.Type(RowBoxId(1), row);
    if (c.blocked) testing::BlockReplacement(case_store.StoreFilePath());
    fresh.Click(kEdSave);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(fake::Headline(platform.messages[0].text), c.message);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
    EXPECT_EQ(fileio::ReadAll(case_store.StoreFilePath()).value(), before);
    EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(view.CardIndex(), 0);
    std::vector<std::vector<std::string>> rows_after;
    for (int r = 0; r < grid.RowCount(); ++r) rows_after.push_back(GridRow(r));
    EXPECT_EQ(rows_after, rows_before);
    EXPECT_EQ(grid.RowHeight(1), 18);
    EXPECT_EQ(view.WindowRect().width, window_before.width);
    EXPECT_EQ(view.WindowRect().height, window_before.height);
    EXPECT_EQ(view.SerialText(), "S1");
    EXPECT_GBK_EQ(view.StatusText(), " 当前密保卡：first");
    EXPECT_FALSE(fresh.hidden);
    EXPECT_FALSE(fresh.destroyed);
    EXPECT_EQ(fresh.Text(RowBoxId(1)), row);
    EXPECT_EQ(fresh.Text(kEdRowHeight), "30");
    EXPECT_EQ(fresh.Text(kEdSerial), "S2");
  }
}

// A save reaches the store in one replacement: wherever it is interrupted, the store holds the
// card as it was or as saved, never new sizes beside old cells. The window's resizing stands in
// for a moment in the middle of the save at which the program could be killed.
TEST_F(CardSaveTest, AnEditorSaveReachesTheStoreInOneStep) {
  Show(StoredCard("first", 1, 1, {"序号", "1", "A", "x"}));
  std::vector<std::string> seen;
  view.on_resized = [&] { seen.push_back(StoreBytes()); };

  for (const bool new_mode : {true, false}) {
    SCOPED_TRACE(new_mode ? "new" : "edit");
    seen.clear();
    const std::string before = StoreBytes();
    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(ctx);
    new_mode ? e.OpenNew() : e.OpenEdit();
    if (new_mode) fresh.Type(kEdName, "second");
    fresh.TypeShape(1, 1);
    fresh.Type(kEdRowHeight, "25");
    fresh.Type(RowBoxId(1), new_mode ? "n" : "e");
    fresh.Click(kEdSave);
    ASSERT_TRUE(fresh.destroyed) << fake::GbkToUtf8(platform.LastMessage());

    const std::string after = StoreBytes();
    ASSERT_FALSE(seen.empty());
    for (const std::string& bytes : seen)
      EXPECT_TRUE(bytes == before || bytes == after) << "caught between two writes:\n"
                                                     << fake::GbkToUtf8(bytes);
  }
}

// Entries of a name that is no card (a hand edit, or a save of an older version that stopped
// half-way) give way to a new card of that name: one entry per section, the card's own.
TEST_F(CardSaveTest, ANewCardTakesTheNameOverLeftoverEntries) {
  ASSERT_TRUE(fileio::ReplaceAtomically(
      store.StoreFilePath(), "[配置]\r\n密码=" + EncipherText(state.Vault.password(), config::kFixedKey) +
                                 "\r\n[分隔符]\r\nX=;\r\nx=|\r\n[行高]\r\nX=99\r\n[其他]\r\nX=kept\r\n"));
  OpenNew();
  editor.Type(kEdName, "X");
  editor.TypeShape(1, 2);
  editor.Type(RowBoxId(1), "a,b");
  editor.Click(kEdSave);
  ASSERT_TRUE(editor.destroyed) << fake::GbkToUtf8(platform.LastMessage());

  for (const char* section : kCardSections) {
    int entries = 0;
    for (const auto& [key, value] : store.SectionEntries(section))
      entries += SameNameIgnoringAsciiCase(key, "X") ? 1 : 0;
    EXPECT_EQ(entries, 1) << fake::GbkToUtf8(section);
  }
  EXPECT_EQ(store.ReadStoreValue(sec::kSeparator, "X", "<missing>"), ",");
  EXPECT_EQ(store.ReadStoreValue("其他", "X"), "kept");
  ExpectReloads("X");
}

struct CellCase {
  std::string sep;
  std::string value;
  std::string refusal;  // empty: stored
};

TEST_F(CardSaveTest, StoreCurrentCardRefusesACellThatWouldNotLoadBack) {
  const std::vector<CellCase> cases = {
      {",", "a,b", "保存失败，第1行第2列的内容含有分隔符“,”，请修改后再保存！"},
      {",", "a，b", ""},
      {",", ",", "保存失败，第1行第2列的内容含有分隔符“,”，请修改后再保存！"},
      {"aa", "a", "保存失败，第1行第2列的内容与分隔符“aa”连在一起时无法分开，请修改后再保存！"},
      {"||", "x|", "保存失败，第1行第2列的内容与分隔符“||”连在一起时无法分开，请修改后再保存！"},
      {"@", "丂", ""},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.sep + " " + c.value));
    Show(StoredCard("k", 1, 2, {"序号", "1", "2", "A", "x", "y"}, "", c.sep));
    DirectEditCommand(ctx);
    grid.SetCellText(1, 2, c.value);
    platform.messages.clear();
    const std::string before = StoreBytes();

    const bool stored = StoreCurrentCard(ctx);
    EXPECT_EQ(stored, c.refusal.empty());
    if (stored) {
      EXPECT_GBK_LIST_EQ(StoredCells("k"), (std::vector<std::string>{"序号", "1", "2", "A", "x",
                                                                      c.value}));
      ExpectReloads("k");
      continue;
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_TRUE(grid.InPlaceEditing());
    EXPECT_EQ(grid.GetCellText(1, 2), c.value);
  }
}

// A save the store could not take must not end editing as if stored: the typed cells would be
// dropped at the next card shown, while the status said they were kept.
// A character GBK cannot hold comes out of the window as '?': stored so, the card would hold
// another code than the one typed.
TEST_F(CardSaveTest, EditorRefusesACharacterThatGbkCannotHoldAndNamesIt) {
  const struct {
    int box;
    const char* typed;  // as the box reads it, '?' for the character
    char32_t lost;
    const char* refusal;  // nullptr: stored
  } cases[] = {
      {kEdName, "卡?", U'\U0001F600', "保存失败，名称中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！"},
      {kEdSerial, "SN?", U'\u00E4', "保存失败，序列号中的字符“U+00E4”不能用GBK编码保存，请修改后再保存！"},
      {kEdColHeaders, "1,2,?", U'\u20A9', "保存失败，横表头中的字符“U+20A9”不能用GBK编码保存，请修改后再保存！"},
      {kEdSeparator, "?", U'\u2022', "保存失败，数据分隔符中的字符“U+2022”不能用GBK编码保存，请修改后再保存！"},
      {RowBoxId(3), "c1,c?", U'\U0001F600', "保存失败，第3行中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！"},
      {RowBoxId(6), "f1,f?", U'\U0001F600', nullptr},  // a row line the card does not get
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    const std::string name = "u" + std::to_string(++n);
    platform.messages.clear();
    const std::string bytes_before = StoreBytes();
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Type(kEdName, name);
    fresh.TypeShape(5, 3);
    for (int k = 1; k <= 5; ++k) fresh.Type(RowBoxId(k), "a,b,c");
    fresh.TypeUnstorable(c.box, c.typed, c.lost);
    fresh.Click(kEdSave);
    if (!c.refusal) {
      ASSERT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
      EXPECT_TRUE(fresh.destroyed);
      continue;
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
    EXPECT_FALSE(fresh.destroyed);
    EXPECT_EQ(fresh.Text(c.box), c.typed);
    EXPECT_EQ(StoreBytes(), bytes_before);
  }
}

TEST_F(CardSaveTest, StoreCurrentCardRefusesACharacterThatGbkCannotHoldAndNamesIt) {
  const struct {
    int row, col;  // -1: the serial box
    const char* refusal;
  } cases[] = {
      {1, 2, "保存失败，第1行第2列中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！"},
      {0, 1, "保存失败，横表头第1项中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！"},
      {-1, -1, "保存失败，序列号中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Show(StoredCard("k", 1, 2, {"序号", "1", "2", "A", "x", "y"}, "SN"));
    DirectEditCommand(ctx);
    if (c.row < 0) {
      view.SetSerialText("SN?");
      view.serial_unstorable = U'\U0001F600';
    } else {
      grid.SetCellText(c.row, c.col, "a?", U'\U0001F600');
    }
    platform.messages.clear();
    const std::string before = StoreBytes();

    EXPECT_FALSE(StoreCurrentCard(ctx));

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.refusal);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_TRUE(grid.InPlaceEditing());

    // Typed again without it, the cell (or box) is stored as it reads.
    if (c.row < 0) {
      view.SetSerialText("SN?");
    } else {
      grid.SetCellText(c.row, c.col, "a?");
    }
    EXPECT_TRUE(StoreCurrentCard(ctx)) << fake::GbkToUtf8(platform.LastMessage());
  }
}

TEST_F(CardSaveTest, StoreCurrentCardThatCannotBeWrittenKeepsEditingAndSaysSo) {
  Show(StoredCard("k", 1, 2, {"序号", "1", "2", "A", "x", "y"}));
  DirectEditCommand(ctx);
  grid.SetCellText(1, 2, "typed");
  view.SetStatusText("");
  platform.messages.clear();
  const std::string before = StoreBytes();
  testing::BlockReplacement(store.StoreFilePath());

  EXPECT_FALSE(StoreCurrentCard(ctx));

  EXPECT_EQ(StoreBytes(), before);
  EXPECT_TRUE(grid.InPlaceEditing());
  EXPECT_EQ(grid.GetCellText(1, 2), "typed");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(fake::Headline(platform.messages[0].text), "保存失败，无法写入数据文件！");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
  EXPECT_EQ(view.StatusText(), "");
}

TEST_F(CardSaveTest, HeaderCellsWithTheSeparatorAreNamedAsHeaders) {
  const std::vector<std::pair<std::pair<int, int>, std::string>> cells = {
      {{0, 0}, "左上角单元格"}, {{0, 2}, "横表头第2项"}, {{1, 0}, "纵表头第1项"}};
  for (const auto& [place, words] : cells) {
    Show(StoredCard("k", 1, 2, {"序号", "1", "2", "A", "x", "y"}));
    DirectEditCommand(ctx);
    grid.SetCellText(place.first, place.second, "p,q");
    EXPECT_FALSE(StoreCurrentCard(ctx));
    EXPECT_GBK_EQ(platform.LastMessage(), "保存失败，" + words + "的内容含有分隔符“,”，请修改后再保存！");
  }
}

TEST_F(CardSaveTest, StoreWritesLandInTheOrderOfSingleWrites) {
  // One batch per save must leave the file as seven single writes in the save's order would.
  FillTemplateCard("工行");
  editor.Click(kEdSave);
  const std::string batched = StoreBytes();

  CardStore sequential{dir / "sequential.ini"};
  const std::string cipher = store.ReadStoreValue(sec::kData, "工行");
  sequential.WriteStoreValue(sec::kConfig, "密码", store.ReadStoreValue(sec::kConfig, "密码"));
  sequential.WriteStoreValue(sec::kRowHeight, "工行", "18");
  sequential.WriteStoreValue(sec::kColWidth, "工行", "40");
  sequential.WriteStoreValue(sec::kSeparator, "工行", ",");
  sequential.WriteStoreValue(sec::kSerial, "工行", "SN 1");
  sequential.WriteStoreValue(sec::kData, "工行", cipher);
  sequential.WriteStoreValue(sec::kRows, "工行", "10");
  sequential.WriteStoreValue(sec::kCols, "工行", "8");
  std::ifstream in(dir / "sequential.ini", std::ios::binary);
  EXPECT_GBK_EQ(batched, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(CardSaveTest, FirstUnloadableCellFindsTheCellALoadWouldCutDifferently) {
  const std::vector<std::tuple<std::vector<std::string>, std::string, std::optional<std::size_t>>>
      cases = {
          {{"a", "b", ""}, ",", std::nullopt},
          {{"", "", ""}, ",", std::nullopt},
          {{"a", "b,c", "d"}, ",", 1},
          {{"a", "b", "c,"}, ",", 2},
          {{"a", "ba"}, "aa", 0},
          {{"xa", "b"}, "ab", std::nullopt},
          {{"丂", "x"}, "@", std::nullopt},
          {{"\x81", "x"}, ",", 0},  // a lone lead byte swallows the comma after it
      };
  for (const auto& [cells, sep, expected] : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(sep));
    EXPECT_EQ(FirstUnloadableCell(cells, sep), expected);
  }
}

}  // namespace
}  // namespace tessaly
