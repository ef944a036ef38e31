#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/login.h"
#include "core/session/main_form.h"
#include "core/ui/editor_form.h"
#include "e2e/driver.h"
#include "e2e/editor_client.h"
#include "e2e/grid_client.h"

namespace e2e {
namespace {

using namespace tessaly;

// Counts the editor windows of the process whose id is the pair's first.
BOOL CALLBACK CountEditors(HWND w, LPARAM p) {
  auto* seen = reinterpret_cast<std::pair<DWORD, int>*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == seen->first && App::ClassName(w) == L"TessalyEditor") ++seen->second;
  return TRUE;
}

// Collects the visible message boxes of the process whose id is the pair's first.
BOOL CALLBACK CollectMessageBoxes(HWND w, LPARAM p) {
  auto* seen = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == seen->first && IsWindowVisible(w) && App::ClassName(w) == L"#32770")
    seen->second.push_back(w);
  return TRUE;
}

// A card of 10 x 8 as another program copies it: the labels 1-8 across, A-J down, the codes
// p101 .. p1008 between them; `apart` between values, `lead` before the labels across (a
// spreadsheet's empty corner cell or a text editor's blanks).
std::wstring PastedCardCode(int row, int col) { return L"p" + std::to_wstring(row * 100 + col); }

std::wstring CardTableText(const std::wstring& apart, const std::wstring& lead) {
  std::wstring text = lead;
  for (int c = 1; c <= 8; ++c) text += (c > 1 ? apart : L"") + std::to_wstring(c);
  text += L"\r\n";
  for (int r = 1; r <= 10; ++r) {
    text += static_cast<wchar_t>(L'A' + r - 1);
    for (int c = 1; c <= 8; ++c) text += apart + PastedCardCode(r, c);
    text += L"\r\n";
  }
  return text;
}

// The same text as an input method in full-width mode types it: every ASCII character and
// blank in its full-width form, the line ends as they are.
std::wstring FullWidth(std::wstring text) {
  for (wchar_t& ch : text) {
    if (ch == L' ')
      ch = 0x3000;
    else if (ch > L' ' && ch <= L'~')
      ch = static_cast<wchar_t>(ch + 0xFEE0);
  }
  return text;
}

// What KWB.ini must hold for that card, headers and the editor's corner cell included.
std::vector<std::wstring> PastedCardCells() {
  std::vector<std::wstring> cells{L"序号"};
  for (int c = 1; c <= 8; ++c) cells.push_back(std::to_wstring(c));
  for (int r = 1; r <= 10; ++r) {
    cells.push_back(std::wstring(1, static_cast<wchar_t>(L'A' + r - 1)));
    for (int c = 1; c <= 8; ++c) cells.push_back(PastedCardCode(r, c));
  }
  return cells;
}

std::wstring PastedRowLine(int row) {
  std::wstring line;
  for (int c = 1; c <= 8; ++c) line += PastedCardCode(row, c) + L",";
  return line;
}

// The demo store: password "demo"; 工行 10 x 8 (rows A-J, columns 1-8, separator ",") and
// 邮箱帐号 8 x 2 (separator ";"), both listed in this order.
class Editing : public ::testing::Test {
 protected:
  void StartAndLogIn() {
    if (!box_) box_ = Sandbox::WithFixture("KWB-demo.ini");
    app_.reset();
    app_ = App::Start(*box_);
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    App::SetEditText(App::Child(login, kCtlPasswordBox), L"demo");
    App::Click(App::Child(login, kCtlLoginButton));
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr);
    // The backup reminder: the demo store has no backup beside it.
    app_->Answer("软件检测到您没有备份数据，是否现在备份一份？", {IDYES, IDNO}, IDNO);
  }

  void Restart() {
    PostMessageW(main_, WM_CLOSE, 0, 0);
    ASSERT_EQ(app_->WaitExit(10000), 0);
    StartAndLogIn();
  }

  void SwitchAlwaysOnTop(bool on) {
    if (((MenuState(kCmdAlwaysOnTop) & kMenuChecked) != 0) != on)
      app_->PostCommand(main_, kCmdAlwaysOnTop);
    ASSERT_TRUE(WaitUntil([&] { return IsOnTop() == on; }, 3000));
  }
  bool IsOnTop() const {
    return (MenuState(kCmdAlwaysOnTop) & kMenuChecked) != 0 &&
           (GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  }

  // A new card's editor with its name and counts typed; null when it did not open.
  HWND NewCardEditor(const wchar_t* name, const wchar_t* rows, const wchar_t* cols) {
    app_->PostCommand(main_, kCmdNew);
    HWND editor = WaitEditor(L"新建");
    if (!editor) return nullptr;
    App::SetEditText(App::Child(editor, kEdName), name);
    App::SetEditText(App::Child(editor, kEdRows), rows);
    App::SetEditText(App::Child(editor, kEdCols), cols);
    return editor;
  }
  HWND WaitEditor(const wchar_t* caption) {
    HWND editor = app_->WaitTopWindow(caption, L"TessalyEditor");
    EXPECT_NE(editor, nullptr) << "no editor " << Utf8(caption);
    return editor;
  }
  int EditorCount() const {
    std::pair<DWORD, int> seen{app_->pid(), 0};
    EnumWindows(&CountEditors, reinterpret_cast<LPARAM>(&seen));
    return seen.second;
  }
  static int Height(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
  }

  std::vector<HWND> MessageBoxes() const {
    std::pair<DWORD, std::vector<HWND>> seen{app_->pid(), {}};
    EnumWindows(&CollectMessageBoxes, reinterpret_cast<LPARAM>(&seen));
    return seen.second;
  }

  int MenuState(int cmd) const {
    return static_cast<int>(SendMessageW(main_, kMsgQueryMenuState, static_cast<WPARAM>(cmd), 0));
  }
  // "E" enabled or "-" for 新建 直接编辑 编辑器 删除 保存 放弃, then the card list.
  std::string EnableTable() const {
    std::string s;
    for (int cmd : {kCmdNew, kCmdDirectEdit, kCmdEditor, kCmdDelete, kCmdSave, kCmdDiscard})
      s += (MenuState(cmd) & kMenuEnabled) ? 'E' : '-';
    s += ' ';
    s += IsWindowEnabled(App::Child(main_, kCtlCardList)) ? 'E' : '-';
    return s;
  }

  int CardCount() const {
    return static_cast<int>(SendMessageW(App::Child(main_, kCtlCardList), CB_GETCOUNT, 0, 0));
  }
  void PickCard(int index, const char* name) {
    HWND list = App::Child(main_, kCtlCardList);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(main_, WM_COMMAND, MAKEWPARAM(kCtlCardList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    app_->WaitStatus(main_, std::string(" 当前密保卡：") + name);
  }

  // Types into a data cell as a user does: the cell becomes current, a character opens the
  // in-place edit box, the rest goes there, and Enter ends the edit unless told to leave it open.
  // The cell then shows the text, or `shown` where it differs (a character GBK cannot hold).
  void TypeIntoCell(int row, int col, const std::wstring& text, bool press_enter = true,
                    const std::optional<std::wstring>& shown = std::nullopt) {
    grid::Click(grid_, row, col);
    ASSERT_TRUE(WaitUntil([&] { return grid::Cursor(grid_) == grid::CellPos{row, col}; }, 3000));
    PostMessageW(grid_, WM_CHAR, text[0], 1);
    HWND edit = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (edit = FindWindowExW(grid_, nullptr, L"Edit", nullptr)); },
                          3000))
        << "no in-place edit box";
    SetWindowTextW(edit, text.c_str());
    if (press_enter) {
      PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
      ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }, 3000));
    }
    const std::wstring expected = shown.value_or(text);
    ASSERT_TRUE(WaitUntil([&] { return grid::CellText(grid_, row, col) == expected; }, 3000))
        << Utf8(grid::CellText(grid_, row, col));
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
  HWND grid_ = nullptr;
};

TEST_F(Editing, NewCardFromTheTemplateIsStoredEncipheredAndFoundAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());

  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Height(editor), 10 * 25 + 180);
  EXPECT_TRUE(IsWindowVisible(App::Child(editor, RowBoxId(10))));
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowBoxId(11))));

  // A second "新建(&N)" or "编辑器(&B)" brings this editor forward instead of opening another.
  app_->PostCommand(main_, kCmdNew);
  app_->PostCommand(main_, kCmdEditor);
  Pause(500);
  EXPECT_EQ(EditorCount(), 1);
  EXPECT_TEXT_EQ(App::WindowText(editor), L"新建");

  App::SetEditText(App::Child(editor, kEdRows), L"5");
  EXPECT_TRUE(WaitUntil([&] { return Height(editor) == 305; }, 3000)) << Height(editor);
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowBoxId(6))));
  // A resize from outside snaps back to the row count's height; the width stays free.
  RECT before{};
  GetWindowRect(editor, &before);
  SetWindowPos(editor, nullptr, 0, 0, 520, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pause(300);
  EXPECT_EQ(Height(editor), 305);

  App::Click(App::Child(editor, kEdCardTemplate));
  HWND rows = App::Child(editor, kEdRows);
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(rows) == L"10"; }, 3000));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdRowHeaders)), L"A,B,C,D,E,F,G,H,I,J");
  EXPECT_EQ(Height(editor), 430);
  EXPECT_TRUE(IsWindowVisible(App::Child(editor, RowBoxId(10))));
  EXPECT_TRUE(IsWindowVisible(App::Child(editor, RowLabelId(10))));
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowBoxId(11))));
  Pause(300);
  EXPECT_FALSE(Screenshot("editor-card-template").empty());

  // The notice goes when row box 1 is pressed.
  HWND first_row = App::Child(editor, RowBoxId(1));
  EXPECT_TEXT_EQ(App::WindowText(first_row), kEditorNotice);
  PostMessageW(first_row, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(first_row, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(first_row).empty(); }, 3000));

  // A name the store could not list back is refused and the editor keeps everything.
  App::SetEditText(App::Child(editor, kEdName), L"卡=1");
  std::string plain = "序号,1,2,3,4,5,6,7,8,";
  for (int k = 1; k <= 10; ++k) {
    std::wstring line;
    plain += std::string(1, static_cast<char>('A' + k - 1)) + ",";
    for (int c = 1; c <= 8; ++c) {
      line += (c > 1 ? L"," : L"") + std::to_wstring(k * 100 + c);
      plain += std::to_string(k * 100 + c) + ",";
    }
    App::SetEditText(App::Child(editor, RowBoxId(k)), line);
  }
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("名称不能包含“=”！", {IDOK}, IDOK);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(3))), L"301,302,303,304,305,306,307,308");

  App::SetEditText(App::Child(editor, kEdName), L" 新卡 ");
  App::SetEditText(App::Child(editor, kEdSerial), L"NEW-01");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：新卡"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  EXPECT_EQ(CardCount(), 3);
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 3, 4), L"304");
  EXPECT_EQ(EnableTable(), "EEEE-- E");

  // On disk: the seven values, the cells enciphered (no plain value in the file).
  EXPECT_EQ(box_->StoreCardNames(), (std::vector<std::string>{"工行", "邮箱帐号", "新卡"}));
  EXPECT_EQ(box_->StoreValue("行数", "新卡"), "10");
  EXPECT_EQ(box_->StoreValue("列数", "新卡"), "8");
  EXPECT_EQ(box_->StoreValue("序列号", "新卡"), "NEW-01");
  EXPECT_EQ(box_->StoreValue("分隔符", "新卡"), ",");
  EXPECT_EQ(box_->StoreValue("数据", "新卡").size(), 3 * plain.size());
  EXPECT_EQ(box_->ReadStoreBytes().find("301,302"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(Restart());
  ASSERT_EQ(CardCount(), 3);
  PickCard(2, "新卡");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 0), L"序号");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 8), L"8");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 10, 0), L"J");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 10, 8), L"1008");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(main_, kCtlSerialBox)), L"NEW-01");
  EXPECT_FALSE(app_->FindMessageBox().has_value()) << "数据错误！";
}

// Another program (a backup or sync tool, an editor) holds KWB.ini open and shares nothing: the
// save says that the file is in use, not that it was replaced, the editor keeps the card, and once
// the file is let go the same save goes through.
TEST_F(Editing, ASaveWhileAnotherProgramHoldsTheStoreSaysItIsInUseAndLosesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string before = box_->ReadStoreBytes();
  HWND editor = NewCardEditor(L"占用时", L"1", L"2");
  ASSERT_NE(editor, nullptr);
  editor::FillOneByTwoCard(editor, L"占用时", L"11,12");

  HANDLE held = CreateFileW(box_->StorePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  App::Click(App::Child(editor, kEdSave));
  std::optional<MsgBox> told = app_->WaitMessageBox(10000);
  CloseHandle(held);
  ASSERT_TRUE(told.has_value()) << "the refused save told nothing";
  EXPECT_EQ(told->text.rfind(L"保存失败，无法写入数据文件！", 0), 0u) << Utf8(told->text);
  EXPECT_NE(told->text.find(L"占用"), std::wstring::npos) << Utf8(told->text);
  EXPECT_EQ(told->text.find(L"替换"), std::wstring::npos) << Utf8(told->text);
  app_->Press(*told, IDOK);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_EQ(box_->ReadStoreBytes(), before);
  EXPECT_EQ(CardCount(), 2);

  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：占用时"));
  EXPECT_EQ(CardCount(), 3);
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 1, 2), L"12");
}

// A card the store cannot take is refused before anything changes: the store, the card list and
// the grid stay as they were, and the editor stays open with what was typed, so the card can be
// mended and saved from the same window.
TEST_F(Editing, ATooLongCardIsRefusedAndTheEditorKeepsItUntilItFits) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string before = box_->ReadStoreBytes();

  HWND editor = NewCardEditor(L"长卡", L"1", L"1");
  ASSERT_NE(editor, nullptr);
  App::SetEditText(App::Child(editor, kEdColHeaders), L"1");
  App::SetEditText(App::Child(editor, kEdRowHeaders), L"A");
  App::SetEditText(App::Child(editor, kEdRowHeight), L"30");
  const std::wstring too_long(3400, L'q');
  App::SetEditText(App::Child(editor, RowBoxId(1)), too_long);
  ASSERT_EQ(App::WindowText(App::Child(editor, RowBoxId(1))), too_long);
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("保存失败，数据太长！", {IDOK}, IDOK);

  Pause(300);
  EXPECT_TRUE(IsWindow(editor) && IsWindowVisible(editor)) << "the editor closed";
  EXPECT_EQ(App::WindowText(App::Child(editor, RowBoxId(1))), too_long);
  EXPECT_EQ(box_->ReadStoreBytes(), before);
  EXPECT_EQ(CardCount(), 2);
  EXPECT_EQ(grid::RowCount(grid_), 11);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");

  App::SetEditText(App::Child(editor, RowBoxId(1)), L"q");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：长卡"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  EXPECT_EQ(CardCount(), 3);
  EXPECT_EQ(box_->StoreValue("行高", "长卡"), "30");
  EXPECT_EQ(box_->StoreValue("行数", "长卡"), "1");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 1, 1), L"q");
}

// The keys of the editor, from the keyboard into whichever box has the focus: Esc closes it (and
// asks first once something changed), Enter goes on to the next row, Ctrl+S saves.
TEST_F(Editing, EscClosesTheEditorThroughTheCloseCheckAndCtrlSSavesFromARowBox) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor::ClickInto(App::Child(editor, kEdSerial)));
  SendKey(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000)) << "Esc left the editor open";
  ASSERT_TRUE(app_->WaitStatus(main_, " 已放弃新建密保卡"));
  EXPECT_TRUE(app_->NoMessageBoxFor(300)) << "nothing had changed";

  editor = NewCardEditor(L"键盘卡", L"3", L"2");
  ASSERT_NE(editor, nullptr);
  App::SetEditText(App::Child(editor, kEdColHeaders), L"1,2");
  App::SetEditText(App::Child(editor, kEdRowHeaders), L"A,B,C");
  for (int k = 1; k <= 3; ++k)
    App::SetEditText(App::Child(editor, RowBoxId(k)),
                     L"k" + std::to_wstring(k) + L"1,k" + std::to_wstring(k) + L"2");
  HWND first_row = App::Child(editor, RowBoxId(1));
  ASSERT_TRUE(editor::ClickInto(first_row));
  SendKey(VK_ESCAPE);
  app_->Answer("确定放弃本次操作？", {IDOK, IDCANCEL}, IDCANCEL);
  Pause(200);
  ASSERT_TRUE(IsWindowVisible(editor)) << "closed although the question was cancelled";
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(3))), L"k31,k32");

  // Enter moves on to the next row and saves nothing, however often it is pressed.
  ASSERT_TRUE(editor::ClickInto(first_row));
  SendKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return editor::FocusOf(editor) == App::Child(editor, RowBoxId(2)); },
                        3000));
  SendKey(VK_RETURN);
  SendKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return editor::FocusOf(editor) == App::Child(editor, RowBoxId(3)); },
                        3000));
  EXPECT_TRUE(app_->NoMessageBoxFor(300));
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_FALSE(box_->StoreHasKey("数据", "键盘卡"));

  editor::PressChord({VK_CONTROL, 'S'});
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：键盘卡"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  EXPECT_EQ(box_->StoreValue("行数", "键盘卡"), "3");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 3, 2), L"k32");

  // Edited and left by Esc after the question: the card stays as stored.
  app_->PostCommand(main_, kCmdEditor);
  editor = WaitEditor(L"编辑器");
  ASSERT_NE(editor, nullptr);
  App::SetEditText(App::Child(editor, RowBoxId(2)), L"x,y");
  ASSERT_TRUE(editor::ClickInto(App::Child(editor, RowBoxId(2))));
  SendKey(VK_ESCAPE);
  app_->Answer("确定放弃本次操作？", {IDOK, IDCANCEL}, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已放弃编辑密保卡：键盘卡"));
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 1), L"k21");
}

// A 10 x 8 card: row line 11 is hidden with its label. A ninth value in row 9 is refused by its
// row's name and nothing is written; a row left empty is asked about, "否" (the default) goes
// back to the editor with everything as typed, "是" saves.
TEST_F(Editing, ANinthValueIsRefusedByItsRowAndAnEmptyRowIsAskedAbout) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string before = box_->ReadStoreBytes();
  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(IsWindowVisible(App::Child(editor, RowLabelId(10))));
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowLabelId(11)))) << "第十一(K)： shows";
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowBoxId(11))));
  App::SetEditText(App::Child(editor, kEdRows), L"12");
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(App::Child(editor, RowLabelId(12))); }, 3000));
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowLabelId(13))));
  App::Click(App::Child(editor, kEdCardTemplate));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(App::Child(editor, RowLabelId(11))); }, 3000));
  EXPECT_FALSE(IsWindowVisible(App::Child(editor, RowLabelId(12))));

  App::SetEditText(App::Child(editor, kEdName), L"九列");
  for (int k = 1; k <= 10; ++k) {
    std::wstring line;
    for (int c = 1; c <= 8; ++c) line += (c > 1 ? L"," : L"") + std::to_wstring(k * 100 + c);
    App::SetEditText(App::Child(editor, RowBoxId(k)), k == 9 ? line + L",909" : line);
  }
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("保存失败，第九行(I)有9项数据，但卡片只有8列，请修改后再保存！", {IDOK}, IDOK);
  Pause(200);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(9))),
                 L"901,902,903,904,905,906,907,908,909");
  EXPECT_EQ(box_->ReadStoreBytes(), before);

  App::SetEditText(App::Child(editor, RowBoxId(9)), L"901,902,903,904,905,906,907,908");
  App::SetEditText(App::Child(editor, RowBoxId(10)), L"");
  App::Click(App::Child(editor, kEdSave));
  std::optional<MsgBox> asked = app_->WaitMessageBox();
  ASSERT_TRUE(asked.has_value());
  EXPECT_TEXT_EQ(asked->text, "卡片有10行，其中第十行(J)没有数据。仍要保存吗？");
  EXPECT_NE(GetWindowLongW(GetDlgItem(asked->hwnd, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON, 0)
      << "\"否\" is not the default button";
  app_->Press(*asked, IDNO);
  Pause(200);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(9))), L"901,902,903,904,905,906,907,908");
  EXPECT_EQ(box_->ReadStoreBytes(), before);

  App::Click(App::Child(editor, kEdSave));
  app_->Answer("卡片有10行，其中第十行(J)没有数据。仍要保存吗？", {IDYES, IDNO}, IDYES);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：九列"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  EXPECT_EQ(box_->StoreValue("行数", "九列"), "10");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 9, 8), L"908");
  const std::vector<std::wstring> cells = grid::StoredCells(*box_, "九列", "demo");
  ASSERT_EQ(cells.size(), 99u);
  EXPECT_EQ(cells[9 * 9 + 8], L"908");
  EXPECT_EQ(cells[10 * 9 + 1], L"");
}

TEST_F(Editing, DirectEditDiscardRestoresAndSaveSurvivesARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::wstring original = grid::TypedCode(grid_, 2, 3);
  ASSERT_EQ(EnableTable(), "EEEE-- E");

  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已切换成编辑状态"));
  EXPECT_EQ(EnableTable(), "----EE -");
  EXPECT_TRUE(grid::Editing(grid_));
  EXPECT_FALSE(grid::Masked(grid_, 5, 5));

  ASSERT_NO_FATAL_FAILURE(TypeIntoCell(2, 3, L"改过"));
  ASSERT_FALSE(IsOnTop());
  app_->PostCommand(main_, kCmdDiscard);
  app_->Answer("确定放弃本次操作？", {IDYES, IDNO}, IDNO);
  ASSERT_TRUE(app_->WaitStatus(main_, ""));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 3), L"改过");
  EXPECT_EQ(EnableTable(), "----EE -");

  // Always on top asks the other question and is on again afterwards.
  ASSERT_NO_FATAL_FAILURE(SwitchAlwaysOnTop(true));
  app_->PostCommand(main_, kCmdDiscard);
  app_->Answer("是否放弃本次操作？", {IDYES, IDNO}, IDYES);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已恢复至编辑前的数据。"));
  EXPECT_TRUE(grid::Masked(grid_, 2, 3));
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 3), original);
  EXPECT_EQ(EnableTable(), "EEEE-- E");
  EXPECT_FALSE(grid::Editing(grid_));
  EXPECT_TRUE(IsOnTop());

  // A separator typed into a cell would make the card unloadable: refused, nothing lost.
  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已切换成编辑状态"));
  const std::string stored = box_->ReadStoreBytes();
  ASSERT_NO_FATAL_FAILURE(TypeIntoCell(4, 5, L"a,b"));
  app_->PostCommand(main_, kCmdSave);
  app_->Answer("保存失败，第4行第5列的内容含有分隔符“,”，请修改后再保存！", {IDOK}, IDOK);
  EXPECT_EQ(box_->ReadStoreBytes(), stored);
  EXPECT_EQ(EnableTable(), "----EE -");

  // Saved while the cell's edit box is still open, as with Ctrl+S in the middle of typing.
  ASSERT_NO_FATAL_FAILURE(TypeIntoCell(4, 5, L"新值9", false));
  app_->PostCommand(main_, kCmdSave);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：工行"));
  EXPECT_EQ(FindWindowExW(grid_, nullptr, L"Edit", nullptr), nullptr);
  EXPECT_EQ(EnableTable(), "EEEE-- E");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 4, 5), L"新值9");

  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 4, 5), L"新值9");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 3), original);
  EXPECT_FALSE(app_->FindMessageBox().has_value()) << "数据错误！";
}

// A character GBK cannot hold would be stored as '?' (or as a look-alike): the save is refused
// with a message that names it, in the grid and in the editor, and nothing typed is lost.
TEST_F(Editing, ACharacterThatGbkCannotHoldIsRefusedAtSaveAndNamed) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string stored = box_->ReadStoreBytes();

  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已切换成编辑状态"));
  ASSERT_NO_FATAL_FAILURE(TypeIntoCell(2, 3, L"x\u0E01", true, L"x?"));
  app_->PostCommand(main_, kCmdSave);
  app_->Answer("保存失败，第2行第3列中的字符“U+0E01”不能用GBK编码保存，请修改后再保存！", {IDOK}, IDOK);
  EXPECT_EQ(box_->ReadStoreBytes(), stored);
  EXPECT_EQ(EnableTable(), "----EE -");
  ASSERT_NO_FATAL_FAILURE(TypeIntoCell(2, 3, L"x1"));
  app_->PostCommand(main_, kCmdSave);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：工行"));

  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  App::SetEditText(App::Child(editor, kEdName), L"表情");
  App::SetEditText(App::Child(editor, RowBoxId(2)), L"1,\U0001F600,3");
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("保存失败，第2行中的字符“U+1F600”不能用GBK编码保存，请修改后再保存！", {IDOK}, IDOK);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(2))), L"1,\U0001F600,3");

  // One that an ANSI conversion would quietly turn into a look-alike counts the same.
  App::SetEditText(App::Child(editor, RowBoxId(2)), L"1,2,3");
  App::SetEditText(App::Child(editor, kEdSerial), L"SN\u00E4");
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("保存失败，序列号中的字符“U+00E4”不能用GBK编码保存，请修改后再保存！", {IDOK}, IDOK);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_FALSE(box_->StoreHasKey("数据", "表情"));

  App::SetEditText(App::Child(editor, kEdSerial), L"SN1");
  App::Click(App::Child(editor, kEdSave));
  app_->Answer("卡片有10行，其中第一行(A)、第三行(C)至第十行(J)没有数据。仍要保存吗？",
               {IDYES, IDNO}, IDYES);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：表情"));
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 2), L"2");
  EXPECT_EQ(box_->StoreValue("序列号", "表情"), "SN1");
}

TEST_F(Editing, EditModeOpensOnTheShownCardAndTheCloseCheckAsksOnlyAfterChanges) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  PickCard(1, "邮箱帐号");
  app_->PostCommand(main_, kCmdEditor);
  HWND editor = WaitEditor(L"编辑器");
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(IsWindowEnabled(App::Child(editor, kEdName)));
  EXPECT_FALSE(IsWindowEnabled(App::Child(editor, kEdSeparator)));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdSeparator)), L";");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdColHeaders)), L"帐号;密码;");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdRowHeaders)), L"1;2;3;4;5;6;7;8;");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(3))), L"user2;Pw!2;");
  EXPECT_EQ(Height(editor), 8 * 25 + 180);

  PostMessageW(editor, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000)) << "closed without a question";
  ASSERT_TRUE(app_->WaitStatus(main_, " 已放弃编辑密保卡：邮箱帐号"));

  app_->PostCommand(main_, kCmdNew);
  editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  App::Click(App::Child(editor, kEdAccountTemplate));
  ASSERT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(editor, kEdCols)) == L"2"; }, 3000));
  PostMessageW(editor, WM_CLOSE, 0, 0);
  app_->Answer("确定放弃本次操作？", {IDOK, IDCANCEL}, IDCANCEL);
  Pause(200);
  EXPECT_TRUE(IsWindowVisible(editor));
  PostMessageW(editor, WM_CLOSE, 0, 0);
  app_->Answer("确定放弃本次操作？", {IDOK, IDCANCEL}, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已放弃新建密保卡"));
  EXPECT_EQ(box_->StoreCardNames(), (std::vector<std::string>{"工行", "邮箱帐号"}));
}

// A second close arrives while the first close's question is still open: answering the inner
// question must not take the window away from the outer one, which then ends it as usual.
TEST_F(Editing, ACloseDuringTheCloseQuestionLeavesTheWindowToTheOuterQuestion) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  App::Click(App::Child(editor, kEdAccountTemplate));
  ASSERT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(editor, kEdCols)) == L"2"; }, 3000));

  PostMessageW(editor, WM_CLOSE, 0, 0);
  std::optional<MsgBox> outer = app_->WaitMessageBox();
  ASSERT_TRUE(outer.has_value());
  EXPECT_TEXT_EQ(outer->text, "确定放弃本次操作？");
  PostMessageW(editor, WM_CLOSE, 0, 0);
  HWND inner = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (HWND w : MessageBoxes())
          if (w != outer->hwnd && GetDlgItem(w, IDOK)) inner = w;
        return inner != nullptr;
      },
      3000))
      << "no second question";
  app_->Press(MsgBox{inner, {}, {}, {IDOK}}, IDOK);
  Pause(300);
  EXPECT_TRUE(IsWindow(editor)) << "the editor went while its outer question was open";

  app_->Press(*outer, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已放弃新建密保卡"));
  EXPECT_TRUE(app_->Running());
  EXPECT_EQ(box_->StoreCardNames(), (std::vector<std::string>{"工行", "邮箱帐号"}));
}

// A card copied from a spreadsheet (tabs, CR LF, an empty corner cell) and pasted with Ctrl+V
// into row box 1 of a new editor fills every box the save reads; saved, KWB.ini holds exactly its
// cells and key output types them.
TEST_F(Editing, ACardCopiedFromASpreadsheetIsPastedWholeAndStoredCellForCell) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  SetClipboardUnicode(CardTableText(L"\t", L"\t"));

  // Ctrl+V as the edit box receives it from the keyboard.
  PostMessageW(App::Child(editor, RowBoxId(1)), WM_CHAR, 0x16, 1);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已粘贴10行×8列数据，并填入横表头和纵表头"));
  EXPECT_TRUE(app_->NoMessageBoxFor(300)) << "the counts were the card's own";
  for (int k : {1, 5, 10})
    EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(k))), PastedRowLine(k)) << k;
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdColHeaders)), L"1,2,3,4,5,6,7,8,");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdRowHeaders)), L"A,B,C,D,E,F,G,H,I,J,");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(11))), L"");

  App::SetEditText(App::Child(editor, kEdName), L"表格卡");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：表格卡"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 3000));
  EXPECT_EQ(grid::StoredCells(*box_, "表格卡", "demo"), PastedCardCells());
  EXPECT_EQ(box_->StoreValue("行数", "表格卡"), "10");
  EXPECT_EQ(box_->StoreValue("列数", "表格卡"), "8");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 1, 1), L"p101");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 6, 3), L"p603");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 10, 8), L"p1008");
  ClearClipboard();
}

// From a text editor, typed in full-width: blanks between the values and before the labels.
// Pasted over the account template (8 x 2) it gives the card its own counts and says so before
// the save. A malformed table before it is refused with its reason and changes no box.
TEST_F(Editing, AFullWidthTableFromATextEditorIsPastedAfterAMalformedOneWasRefused) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  app_->PostCommand(main_, kCmdNew);
  HWND editor = WaitEditor(L"新建");
  ASSERT_NE(editor, nullptr);
  App::Click(App::Child(editor, kEdAccountTemplate));
  ASSERT_TRUE(
      WaitUntil([&] { return App::WindowText(App::Child(editor, kEdCols)) == L"2"; }, 3000));
  App::SetEditText(App::Child(editor, RowBoxId(2)), L"u2,p2");
  HWND first_row = App::Child(editor, RowBoxId(1));

  SetClipboardUnicode(FullWidth(L"u1 p1 x\r\nu2 p2\r\n"));
  PostMessageW(first_row, WM_PASTE, 0, 0);
  app_->Answer("粘贴的各行项数不同（第1行有3项，第2行有2项），没有粘贴任何内容。", {IDOK}, IDOK);
  EXPECT_TEXT_EQ(App::WindowText(first_row), kEditorNotice);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(2))), L"u2,p2");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdRows)), L"8");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdColHeaders)), "帐号,密码");
  EXPECT_EQ(Height(editor), 8 * 25 + 180);

  SetClipboardUnicode(FullWidth(CardTableText(L"  ", L"   ")));
  PostMessageW(first_row, WM_PASTE, 0, 0);
  app_->Answer("粘贴后的卡片是10行×8列：行数由8改为10，列数由2改为8。请核对后再保存。", {IDOK},
               IDOK);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已粘贴10行×8列数据，并填入横表头和纵表头"));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, RowBoxId(10))), PastedRowLine(10));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(editor, kEdCols)), L"8");
  EXPECT_EQ(Height(editor), 10 * 25 + 180);

  App::SetEditText(App::Child(editor, kEdName), L"全角卡");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：全角卡"));
  EXPECT_EQ(grid::StoredCells(*box_, "全角卡", "demo"), PastedCardCells());
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 7), L"p207");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 9, 1), L"p901");
  ClearClipboard();
}

TEST_F(Editing, DeletingEveryCardLeavesAnEmptyGridAndNoErrorBox) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  PickCard(1, "邮箱帐号");
  app_->PostCommand(main_, kCmdDelete);
  app_->Answer("您确定要删除当前密保卡？\r\n密保卡：“邮箱帐号”", {IDYES, IDNO}, IDNO);
  ASSERT_TRUE(app_->WaitStatus(main_, ""));
  EXPECT_EQ(CardCount(), 2);

  app_->PostCommand(main_, kCmdDelete);
  app_->Answer("您确定要删除当前密保卡？\r\n密保卡：“邮箱帐号”", {IDYES, IDNO}, IDYES);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已删除密保卡！"));
  EXPECT_EQ(CardCount(), 1);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"1");
  for (const char* section : {"序列号", "数据", "行数", "列数", "行高", "列宽", "分隔符"})
    EXPECT_FALSE(box_->StoreHasKey(section, "邮箱帐号")) << Utf8FromGbk(section);

  ASSERT_NO_FATAL_FAILURE(SwitchAlwaysOnTop(true));
  app_->PostCommand(main_, kCmdDelete);
  app_->Answer("您确定要删除当前密保卡？\r\n密保卡：“工行”", {IDYES, IDNO}, IDYES);
  ASSERT_TRUE(app_->WaitStatus(main_, " 没有密保卡！"));
  EXPECT_TRUE(app_->NoMessageBoxFor(500)) << "数据错误！";
  EXPECT_EQ(CardCount(), 0);
  EXPECT_EQ(grid::RowCount(grid_), 11);
  EXPECT_EQ(grid::ColCount(grid_), 9);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(main_, kCtlSerialBox)), L"");
  EXPECT_TRUE(box_->StoreCardNames().empty());
  EXPECT_TRUE(IsOnTop());

  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(app_->WaitStatus(main_, " 请先新建一个密保卡"));
  EXPECT_EQ(EnableTable(), "EEEE-- E");
}

// Del on a picked cell asks about the whole card, by its name, with 否 under the focus: Del
// then Enter at once, as a user pressing on might, leaves the card in the list and in the file.
TEST_F(Editing, DelThenEnterOnAPickedCellKeepsTheCard) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string before = box_->ReadStoreBytes();
  grid::Click(grid_, 2, 3);
  ASSERT_TRUE(WaitUntil([&] { return grid::Cursor(grid_) == grid::CellPos{2, 3}; }, 3000));
  ASSERT_TRUE(WaitUntil(
      [&] { return SetForegroundWindow(main_) && GetForegroundWindow() == main_; }, 3000));
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(main_) == grid_; }, 3000));

  SendKey(VK_DELETE);
  std::optional<MsgBox> question = app_->WaitMessageBox();
  ASSERT_TRUE(question.has_value());
  EXPECT_TEXT_EQ(question->text, "您确定要删除当前密保卡？\r\n密保卡：“工行”");
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == question->hwnd; }, 3000));
  HWND focused = FocusOf(question->hwnd);
  EXPECT_EQ(GetDlgCtrlID(focused), IDNO) << "the focus is on " << Utf8(App::WindowText(focused));
  Screenshot("delete-question");
  SendKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question->hwnd); }, 3000)) << "Enter left it open";

  ASSERT_TRUE(app_->WaitStatus(main_, ""));
  EXPECT_EQ(CardCount(), 2);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(main_, kCtlCardList)), L"工行");
  EXPECT_EQ(box_->StoreCardNames(), (std::vector<std::string>{"工行", "邮箱帐号"}));
  EXPECT_EQ(box_->ReadStoreBytes(), before);
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{2, 3}));
}

}  // namespace
}  // namespace e2e
