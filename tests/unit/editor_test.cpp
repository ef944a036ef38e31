#include "core/ui/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ui/lifecycle.h"
#include "unit/editor_fixture.h"

namespace tessaly {
namespace {

using testing::EditorTest;
using testing::LettersAcross;
using testing::StoredCard;

// A card as "密保卡模板" lays it out: digits across, letters down, "序号" in the corner.
StoredCard TemplateCard(const std::string& name, const std::string& sep = ",") {
  StoredCard card(name, 10, 8, {"序号", "1", "2", "3", "4", "5", "6", "7", "8"}, "SN-77", sep);
  for (int r = 0; r < 10; ++r) {
    card.cells.push_back(std::string(1, static_cast<char>('A' + r)));
    for (int c = 1; c <= 8; ++c) card.cells.push_back(std::to_string(r * 10 + c));
  }
  return card;
}

TEST_F(EditorTest, NewEditorHoldsTheFormTextsAndClosesWithoutAsking) {
  OpenNew();
  EXPECT_GBK_EQ(editor.Caption(), "新建");
  EXPECT_EQ(editor.WindowHeight(), 430);
  EXPECT_EQ(editor.ShownBoxes(), "11111111110000000000");
  const std::vector<std::pair<int, std::string>> texts = {
      {kEdName, ""},        {kEdSerial, ""},
      {kEdRows, "10"},      {kEdCols, "8"},
      {kEdRowHeight, "18"}, {kEdColWidth, "40"},
      {kEdSeparator, ","},  {kEdColHeaders, "1,2,3,4,5,6,7,8"},
      {kEdRowHeaders, "A,B,C,D,E,F,G,H,I,J"},
      {RowBoxId(1), "注意：数据中不能含有和分隔符相同的部分！请按需修改分隔符！"},
      {RowBoxId(2), ""},    {RowBoxId(20), ""},
  };
  for (const auto& [id, text] : texts) EXPECT_GBK_EQ(editor.Text(id), text) << "control " << id;
  EXPECT_TRUE(editor.IsEnabled(kEdName));
  EXPECT_TRUE(editor.IsEnabled(kEdSeparator));
  EXPECT_FALSE(state.EditorDirtyFlag);

  EXPECT_TRUE(editor.Close());
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_GBK_EQ(view.StatusText(), " 已放弃新建密保卡");
}

TEST_F(EditorTest, CreationClearsFlagsLeftByAnEarlierEditor) {
  state.EditorDirtyFlag = true;
  state.EditorSavedFlag = true;
  OpenNew();
  EXPECT_FALSE(state.EditorDirtyFlag);
  EXPECT_FALSE(state.EditorSavedFlag);
}

struct TemplateCase {
  int button;
  std::string sep;
  std::string rows, cols, row_height, col_width, row_headers, col_headers;
};

TEST_F(EditorTest, TemplatesFillCountsSizesAndHeadersJoinedBySeparator) {
  const std::vector<TemplateCase> cases = {
      {kEdCardTemplate, ",", "10", "8", "18", "40", "A,B,C,D,E,F,G,H,I,J", "1,2,3,4,5,6,7,8"},
      {kEdCardTemplate, ";", "10", "8", "18", "40", "A;B;C;D;E;F;G;H;I;J", "1;2;3;4;5;6;7;8"},
      {kEdCardTemplate, "", "10", "8", "18", "40", "ABCDEFGHIJ", "12345678"},
      {kEdCardTemplate, "||", "10", "8", "18", "40", "A||B||C||D||E||F||G||H||I||J",
       "1||2||3||4||5||6||7||8"},
      {kEdAccountTemplate, ",", "8", "2", "18", "150", "1,2,3,4,5,6,7,8", "帐号,密码"},
      {kEdAccountTemplate, "、", "8", "2", "18", "150", "1、2、3、4、5、6、7、8", "帐号、密码"},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.sep) + " button " + std::to_string(c.button));
    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(ctx);
    e.OpenNew();
    fresh.Type(kEdRows, "3");
    fresh.Type(kEdName, "卡");
    fresh.Type(kEdSerial, "S1");
    fresh.Type(kEdSeparator, c.sep);
    fresh.Type(RowBoxId(2), "x,y");
    state.EditorDirtyFlag = false;

    fresh.Click(c.button);
    EXPECT_EQ(fresh.Text(kEdRows), c.rows);
    EXPECT_EQ(fresh.Text(kEdCols), c.cols);
    EXPECT_EQ(fresh.Text(kEdRowHeight), c.row_height);
    EXPECT_EQ(fresh.Text(kEdColWidth), c.col_width);
    EXPECT_GBK_EQ(fresh.Text(kEdRowHeaders), c.row_headers);
    EXPECT_GBK_EQ(fresh.Text(kEdColHeaders), c.col_headers);
    EXPECT_GBK_EQ(fresh.Text(kEdName), "卡");
    EXPECT_EQ(fresh.Text(kEdSerial), "S1");
    EXPECT_GBK_EQ(fresh.Text(kEdSeparator), c.sep);
    EXPECT_EQ(fresh.Text(RowBoxId(2)), "x,y");
    EXPECT_EQ(fresh.WindowHeight(), std::stoi(c.rows) * 25 + 180);
    EXPECT_TRUE(state.EditorDirtyFlag);
  }
}

struct RowCountCase {
  std::string text;
  int height;
  std::string shown;
};

TEST_F(EditorTest, RowCountSetsHeightAndRowLinesClampedToTheTwentyLines) {
  const std::vector<RowCountCase> cases = {
      {"5", 305, "11111000000000000000"},  {"0", 180, "00000000000000000000"},
      {"20", 680, "11111111111111111111"}, {"1", 205, "10000000000000000000"},
      {"25", 680, "11111111111111111111"}, {"-3", 180, "00000000000000000000"},
      {"abc", 180, "00000000000000000000"}, {"７", 355, "11111110000000000000"},
  };
  OpenNew();
  editor.Type(kEdColHeaders, "h1,h2");
  editor.Type(RowBoxId(20), "last,row");
  for (const RowCountCase& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.text));
    state.EditorDirtyFlag = false;
    editor.Type(kEdRows, c.text);
    EXPECT_EQ(editor.WindowHeight(), c.height);
    EXPECT_EQ(editor.ShownBoxes(), c.shown);
    EXPECT_EQ(editor.ShownLabels(), c.shown);
    EXPECT_TRUE(state.EditorDirtyFlag);
    EXPECT_GBK_EQ(editor.Text(kEdRows), c.text);
    EXPECT_EQ(editor.Text(kEdColHeaders), "h1,h2");
    EXPECT_EQ(editor.Text(RowBoxId(20)), "last,row");
  }
}

TEST_F(EditorTest, HeightSnapsBackAfterADragWithoutMarkingTheEditorChanged) {
  OpenNew();
  editor.Type(kEdRows, "5");
  state.EditorDirtyFlag = false;
  for (int dragged : {600, 200, 306}) {
    editor.DragHeight(dragged);
    EXPECT_EQ(editor.WindowHeight(), 305);
  }
  EXPECT_EQ(editor.ShownBoxes(), "11111000000000000000");
  EXPECT_FALSE(state.EditorDirtyFlag);
}

struct RowLinePathCase {
  std::string path;
  std::function<void(fake::FakeEditorView&, Editor&)> act;
  std::string shown;  // row lines 1..20
};

// A row line is shown or hidden whole, box and label, whichever way the row count reaches the
// layout: a label left without its box shows cut off below the last row ("第十一(K)：").
TEST_F(EditorTest, RowLinesBeyondTheCountAreHiddenWithTheirLabelsOnEveryPath) {
  Show(StoredCard("twelve", 12, 1, LettersAcross(12, 1)));
  std::string twelve_rows;
  for (int r = 1; r <= 12; ++r) twelve_rows += "r" + std::to_string(r) + "\tv\r\n";
  const std::vector<RowLinePathCase> cases = {
      {"opened new", [](auto&, Editor& e) { e.OpenNew(); }, "11111111110000000000"},
      {"opened on a 12-row card", [](auto&, Editor& e) { e.OpenEdit(); }, "11111111111100000000"},
      {"count typed",
       [](fake::FakeEditorView& v, Editor& e) {
         e.OpenNew();
         v.Type(kEdRows, "3");
       },
       "11100000000000000000"},
      {"card template",
       [](fake::FakeEditorView& v, Editor& e) {
         e.OpenNew();
         v.Type(kEdRows, "15");
         v.Click(kEdCardTemplate);
       },
       "11111111110000000000"},
      {"account template",
       [](fake::FakeEditorView& v, Editor& e) {
         e.OpenNew();
         v.Click(kEdAccountTemplate);
       },
       "11111111000000000000"},
      {"window sized",
       [](fake::FakeEditorView& v, Editor& e) {
         e.OpenNew();
         v.DragHeight(680);
       },
       "11111111110000000000"},
      {"a card pasted",
       [&](fake::FakeEditorView& v, Editor& e) {
         e.OpenNew();
         ASSERT_TRUE(v.Paste(1, twelve_rows));
       },
       "11111111111100000000"},
  };
  for (const RowLinePathCase& c : cases) {
    SCOPED_TRACE(c.path);
    fake::FakeEditorView fresh;  // every control shown, as the form creates them
    Editor& e = fresh.Create(ctx);
    c.act(fresh, e);
    EXPECT_EQ(fresh.ShownBoxes(), c.shown);
    EXPECT_EQ(fresh.ShownLabels(), c.shown);
  }
}

// Enter goes on to the next box a user can type into, down the form and its rows shown, and
// stays in the last row: it never saves a card typed half-way.
TEST_F(EditorTest, EnterMovesThroughTheBoxesShownAndStopsInTheLastRow) {
  Show(TemplateCard("工行"));
  const auto walk = [](const Editor& e, int from) {
    std::vector<int> path{from};
    while (const int next = e.BoxAfterEnter(path.back())) {
      path.push_back(next);
      if (path.size() > 40) break;
    }
    return path;
  };
  {
    SCOPED_TRACE("new, three rows");
    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(ctx);
    e.OpenNew();
    fresh.Type(kEdRows, "3");
    EXPECT_EQ(walk(e, kEdName),
              (std::vector<int>{kEdName, kEdSerial, kEdRows, kEdCols, kEdRowHeight, kEdColWidth,
                                kEdSeparator, kEdColHeaders, kEdRowHeaders, RowBoxId(1),
                                RowBoxId(2), RowBoxId(3)}));
    EXPECT_EQ(e.BoxAfterEnter(kEdSave), 0);
    EXPECT_EQ(e.BoxAfterEnter(kEdCardTemplate), 0);
  }
  {
    SCOPED_TRACE("edit: the name and the separator cannot change");
    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(ctx);
    e.OpenEdit();
    const std::vector<int> path = walk(e, kEdSerial);
    EXPECT_EQ(std::vector<int>(path.begin(), path.begin() + 7),
              (std::vector<int>{kEdSerial, kEdRows, kEdCols, kEdRowHeight, kEdColWidth,
                                kEdColHeaders, kEdRowHeaders}));
    ASSERT_EQ(path.size(), 17u);
    EXPECT_EQ(path.back(), RowBoxId(10));
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(EditorTest, PressingRowOneRemovesOnlyTheNotice) {
  OpenNew();
  editor.PressFirstRow();
  EXPECT_EQ(editor.Text(RowBoxId(1)), "");
  EXPECT_TRUE(state.EditorDirtyFlag);

  for (const std::string text : {"11,12", "注意：数据中不能含有和分隔符相同的部分！"}) {
    editor.Type(RowBoxId(1), text);
    editor.PressFirstRow();
    EXPECT_GBK_EQ(editor.Text(RowBoxId(1)), text);
  }
}

TEST_F(EditorTest, ClearDataEmptiesAllTwentyRowBoxesOnly) {
  OpenNew();
  editor.Type(kEdRows, "2");
  for (int k = 1; k <= 20; ++k) editor.Type(RowBoxId(k), "v" + std::to_string(k));
  editor.Type(kEdName, "卡");
  state.EditorDirtyFlag = false;

  editor.Click(kEdClearRows);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(editor.Text(RowBoxId(k)), "") << k;
  EXPECT_GBK_EQ(editor.Text(kEdName), "卡");
  EXPECT_EQ(editor.Text(kEdRows), "2");
  EXPECT_EQ(editor.Text(kEdColHeaders), "1,2,3,4,5,6,7,8");
  EXPECT_TRUE(state.EditorDirtyFlag);
}

TEST_F(EditorTest, EditModeFillsFromGridAndStoreEachValueFollowedBySeparator) {
  Show(TemplateCard("工行"));
  grid.SetCellText(3, 4, "changed");  // the grid, not the store, is the source of the cells
  // The serial is the one the card was shown with, not whatever the serial box holds meanwhile.
  view.SetSerialText("typed serial");

  OpenEdit();
  EXPECT_GBK_EQ(editor.Caption(), "编辑器");
  EXPECT_FALSE(editor.IsEnabled(kEdName));
  EXPECT_FALSE(editor.IsEnabled(kEdSeparator));
  EXPECT_TRUE(editor.IsEnabled(kEdSerial));
  EXPECT_GBK_EQ(editor.Text(kEdName), "工行");
  EXPECT_EQ(editor.Text(kEdSerial), "SN-77");
  EXPECT_EQ(editor.Text(kEdRows), "10");
  EXPECT_EQ(editor.Text(kEdCols), "8");
  EXPECT_EQ(editor.Text(kEdRowHeight), "18");
  EXPECT_EQ(editor.Text(kEdColWidth), "40");
  EXPECT_EQ(editor.Text(kEdSeparator), ",");
  EXPECT_EQ(editor.Text(kEdColHeaders), "1,2,3,4,5,6,7,8,");
  EXPECT_EQ(editor.Text(kEdRowHeaders), "A,B,C,D,E,F,G,H,I,J,");
  EXPECT_EQ(editor.Text(RowBoxId(1)), "1,2,3,4,5,6,7,8,");
  EXPECT_EQ(editor.Text(RowBoxId(3)), "21,22,23,changed,25,26,27,28,");
  EXPECT_EQ(editor.Text(RowBoxId(10)), "91,92,93,94,95,96,97,98,");
  EXPECT_EQ(editor.Text(RowBoxId(11)), "");
  EXPECT_EQ(editor.WindowHeight(), 430);
  EXPECT_FALSE(state.EditorDirtyFlag);

  EXPECT_TRUE(editor.Close());
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_GBK_EQ(view.StatusText(), " 已放弃编辑密保卡：工行");
}

TEST_F(EditorTest, EditModeUsesCommaForAStoredEmptySeparatorAndStoredSizes) {
  StoredCard card("acct", 2, 2, {"序号", "帐号", "密码", "1", "u1", "p1", "2", "u2", "p2"});
  card.row_height = 21;
  card.col_width = 150;
  Store(card);
  ASSERT_TRUE(store.WriteStoreValue(sec::kSeparator, "acct", ""));
  ShowCardList(ctx, {"acct"}, 0);
  ShowCard(ctx, "acct");
  ASSERT_TRUE(platform.messages.empty());

  OpenEdit();
  EXPECT_EQ(editor.Text(kEdSeparator), ",");
  EXPECT_EQ(editor.Text(kEdRowHeight), "21");
  EXPECT_EQ(editor.Text(kEdColWidth), "150");
  EXPECT_GBK_EQ(editor.Text(kEdColHeaders), "帐号,密码,");
  EXPECT_EQ(editor.Text(kEdRowHeaders), "1,2,");
  EXPECT_EQ(editor.Text(RowBoxId(2)), "u2,p2,");
  EXPECT_EQ(editor.WindowHeight(), 230);
  EXPECT_EQ(editor.ShownBoxes(), "11000000000000000000");
}

TEST_F(EditorTest, EditModeOfAHeaderOnlyCardKeepsTheNoticeInRowOne) {
  StoredCard card("h", 0, 2, {"序号", "a", "b"});
  Show(card);
  OpenEdit();
  EXPECT_EQ(editor.Text(kEdRows), "0");
  EXPECT_EQ(editor.Text(kEdColHeaders), "a,b,");
  EXPECT_EQ(editor.Text(kEdRowHeaders), "");
  EXPECT_GBK_EQ(editor.Text(RowBoxId(1)), kEditorNotice);
  EXPECT_EQ(editor.WindowHeight(), 180);
}

struct CloseCase {
  std::string label;
  bool on_top;
  MsgAnswer answer;
  bool closes;
  std::string status;
};

TEST_F(EditorTest, CloseAsksWhenChangedWithAlwaysOnTopSuspended) {
  const std::vector<CloseCase> cases = {
      {"ok", false, MsgAnswer::kOk, true, " 已放弃新建密保卡"},
      {"ok on top", true, MsgAnswer::kOk, true, " 已放弃新建密保卡"},
      {"cancel", false, MsgAnswer::kCancel, false, "before"},
      {"cancel on top", true, MsgAnswer::kCancel, false, "before"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.label);
    fake::FakeEditorView fresh;
    fresh.Create(ctx).OpenNew();
    fresh.Click(kEdCardTemplate);
    view.SetAlwaysOnTop(c.on_top);
    view.SetStatusText("before");
    platform.messages.clear();
    platform.answers = {c.answer};

    EXPECT_EQ(fresh.Close(), c.closes);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "确定放弃本次操作？");
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOkCancel);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kNone);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
    EXPECT_EQ(view.IsAlwaysOnTop(), c.on_top);
    EXPECT_GBK_EQ(view.StatusText(), c.status);
  }
}

// Typing into any one box the save reads must make the close ask, or that edit is lost silently.
struct TypedBoxCase {
  const char* box;
  int id;
  bool edit_mode;  // the name and the separator cannot change in the edit mode
};

const TypedBoxCase kTypedBoxes[] = {
    {"名称编辑框", kEdName, false},       {"序列号编辑框", kEdSerial, false},
    {"序列号编辑框", kEdSerial, true},    {"分隔符编辑框", kEdSeparator, false},
    {"行高编辑框", kEdRowHeight, false},  {"行高编辑框", kEdRowHeight, true},
    {"列宽编辑框", kEdColWidth, false},   {"列宽编辑框", kEdColWidth, true},
    {"行数编辑框", kEdRows, true},        {"列数编辑框", kEdCols, false},
    {"列数编辑框", kEdCols, true},        {"表头横编辑框", kEdColHeaders, false},
    {"表头横编辑框", kEdColHeaders, true}, {"表头纵编辑框", kEdRowHeaders, false},
    {"表头纵编辑框", kEdRowHeaders, true}, {"第二十编辑框", RowBoxId(20), true},
};

TEST_F(EditorTest, TypingIntoAnyOneBoxMakesTheCloseAskFirst) {
  Show(TemplateCard("工行"));
  for (const TypedBoxCase& c : kTypedBoxes) {
    SCOPED_TRACE(std::string(fake::GbkToUtf8(c.box)) + (c.edit_mode ? " edit" : " new"));
    fake::FakeEditorView fresh;
    Editor& e = fresh.Create(ctx);
    c.edit_mode ? e.OpenEdit() : e.OpenNew();
    ASSERT_TRUE(fresh.IsEnabled(c.id));
    platform.messages.clear();
    platform.answers = {MsgAnswer::kCancel};

    fresh.Type(c.id, fresh.Text(c.id) + "9");

    EXPECT_FALSE(fresh.Close()) << "closed without asking";
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "确定放弃本次操作？");
  }
}

TEST_F(EditorTest, CloseAfterARefusedSaveWritesNoAbandonStatus) {
  OpenNew();
  editor.Click(kEdSave);  // empty name: refused, the editor stays
  ASSERT_FALSE(editor.destroyed);
  view.SetStatusText("");
  platform.messages.clear();
  EXPECT_TRUE(editor.Close());
  EXPECT_TRUE(platform.messages.empty());  // the refused save changed no box
  EXPECT_EQ(view.StatusText(), "");
}

// The caption only shows the mode: with the other mode's caption put on the window, the save
// and the close still go by the mode the editor was opened in.
TEST_F(EditorTest, SaveAndCloseGoByTheModeOpenedNotByTheCaption) {
  const struct {
    bool edit_mode;
    const char* shown_caption;
    const char* save_message;  // "": saved
    const char* abandon_status;
  } cases[] = {
      {false, kEditorEditCaption, "已存在的密保卡名称，请更换其他名称", " 已放弃新建密保卡"},
      {true, kEditorNewCaption, "", " 已放弃编辑密保卡：工行"},
  };
  Show(TemplateCard("工行"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit_mode ? "edit" : "new");
    fake::FakeEditorView closing;
    Editor& abandoned = closing.Create(ctx);
    c.edit_mode ? abandoned.OpenEdit() : abandoned.OpenNew();
    closing.SetCaption(c.shown_caption);
    if (!c.edit_mode) closing.Type(kEdName, "工行");
    platform.answers = {MsgAnswer::kOk};
    ASSERT_TRUE(closing.Close());
    EXPECT_GBK_EQ(view.StatusText(), c.abandon_status);

    fake::FakeEditorView saving;
    Editor& e = saving.Create(ctx);
    c.edit_mode ? e.OpenEdit() : e.OpenNew();
    saving.SetCaption(c.shown_caption);
    saving.Type(kEdName, "工行");
    saving.TypeShape(1, 1);
    saving.Type(RowBoxId(1), "saved,");
    platform.messages.clear();
    saving.Click(kEdSave);
    EXPECT_GBK_EQ(platform.LastMessage(), c.save_message);
    EXPECT_EQ(saving.destroyed, std::string(c.save_message).empty());
  }
  EXPECT_GBK_LIST_EQ(StoredCells("工行"), (std::vector<std::string>{"序号", "1", "A", "saved"}));
}

// A save takes the form as one value: no box is read a second time while the save decides, so
// what it checks is what it stores and shows.
TEST_F(EditorTest, ASaveReadsEveryBoxOnce) {
  Show(TemplateCard("工行"));
  for (const bool edit_mode : {false, true}) {
    SCOPED_TRACE(edit_mode ? "edit" : "new");
    fake::FakeEditorView e;
    Editor& logic = e.Create(ctx);
    edit_mode ? logic.OpenEdit() : logic.OpenNew();
    if (!edit_mode) {
      e.Type(kEdName, "新卡");
      e.TypeShape(2, 2);
      e.Type(RowBoxId(1), "a,b,");
      e.Type(RowBoxId(2), "c,d,");
    }
    e.text_reads.clear();
    e.Click(kEdSave);
    ASSERT_TRUE(e.destroyed) << fake::GbkToUtf8(platform.LastMessage());
    EXPECT_EQ(e.text_reads[kEdRowHeight], 1);
    EXPECT_EQ(e.text_reads[kEdSerial], 1);
    for (const auto& [id, reads] : e.text_reads) EXPECT_LE(reads, 1) << "box " << id;
  }
}

TEST_F(EditorTest, EditorCommandNeedsAShownCardAndNewDoesNot) {
  EditorCommand(ctx);
  EXPECT_EQ(platform.beeps, 1);
  EXPECT_GBK_EQ(view.StatusText(), " 请先新建一个密保卡");
  EXPECT_TRUE(windows.opened.empty());

  NewCardCommand(ctx);
  EXPECT_EQ(windows.opened, std::vector<std::string>{"editor:new"});

  Show(TemplateCard("卡"));
  EditorCommand(ctx);
  EXPECT_EQ(windows.opened, (std::vector<std::string>{"editor:new", "editor:edit"}));
  EXPECT_EQ(platform.beeps, 1);
}

}  // namespace
}  // namespace tessaly
