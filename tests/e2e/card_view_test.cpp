#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/login.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/ui/grid_accessibility.h"
#include "e2e/accessible_client.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"

namespace e2e {
namespace {

using tessaly::kCmdAllCellsVisible;
using tessaly::kCmdCopySerial;
using tessaly::kCmdCopyToClipboard;
using tessaly::kCmdDirectEdit;
using tessaly::kCmdHighlight;
using tessaly::kCmdSave;
using tessaly::kCmdSelectedCellVisible;

constexpr COLORREF kHighlightColour = RGB(236, 236, 236);
constexpr COLORREF kHeaderBackColour = RGB(236, 233, 216);
constexpr COLORREF kWhiteColour = RGB(255, 255, 255);

// The demo store: password "demo"; 工行 10 x 8 with rows A-J and columns 1-8, serial
// "6222 0200 1234"; 邮箱帐号 8 x 2 with rows 1-8, columns 帐号 and 密码, cells user0.. and Pw!0..
class CardView : public ::testing::Test {
 protected:
  void StartAndLogIn(Sandbox box) {
    box_ = std::move(box);
    app_ = App::Start(*box_);
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    HWND password = App::Child(login, tessaly::kCtlPasswordBox);
    ASSERT_NE(password, nullptr);
    App::SetEditText(password, L"demo");
    App::Click(App::Child(login, tessaly::kCtlLoginButton));
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    // The demo store has no backup, so the first activation asks for one.
    std::optional<MsgBox> reminder = app_->WaitMessageBox();
    ASSERT_TRUE(reminder.has_value());
    app_->Press(*reminder, IDNO);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr) << "no TessalyGrid in the main window";
  }

  // As the user's choice in the card list: the selection, then the notification.
  void SelectCard(int index) {
    HWND list = App::Child(main_, tessaly::kCtlCardList);
    ASSERT_NE(list, nullptr);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(main_, WM_COMMAND, MAKEWPARAM(tessaly::kCtlCardList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }

  void PickCard(int index, const char* name) {
    SelectCard(index);
    app_->WaitStatus(main_, std::string(" 当前密保卡：") + name);
  }

  void ClickCell(int row, int col, const char* coordinate) {
    grid::Click(grid_, row, col);
    app_->WaitStatus(main_, std::string(" 当前选中坐标：") + coordinate);
    EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{row, col}));
  }

  // Waits until KWB.ini on disk holds the value.
  bool WaitStored(const char* section, const char* key, const char* value) {
    std::string seen;
    if (WaitUntil([&] { return (seen = box_->StoreValue(section, key)) == value; }, 5000))
      return true;
    ADD_FAILURE() << "[" << Utf8FromGbk(section) << "] " << Utf8FromGbk(key) << " = "
                  << Utf8FromGbk(seen) << " instead of " << Utf8FromGbk(value);
    return false;
  }
  bool WaitConfig(const char* key, const char* value) { return WaitStored("配置", key, value); }

  // Every data cell of the shown card, as stored, drawn as its code or as one star per GBK byte
  // of it.
  void ExpectDataCells(const char* card, bool masked, grid::CellPos except = {}) {
    const int rows = grid::RowCount(grid_), cols = grid::ColCount(grid_);
    const std::vector<std::wstring> codes = grid::StoredCells(*box_, card, "demo");
    ASSERT_EQ(codes.size(), static_cast<std::size_t>(rows * cols)) << Utf8FromGbk(card);
    for (int r = 1; r < rows; ++r) {
      for (int c = 1; c < cols; ++c) {
        const std::wstring& code = codes[static_cast<std::size_t>(r * cols + c)];
        const bool cell_masked = masked != (except == grid::CellPos{r, c});
        const std::wstring drawn = cell_masked ? std::wstring(Gbk(code).size(), L'*') : code;
        EXPECT_TEXT_EQ(grid::CellText(grid_, r, c), drawn) << r << "," << c;
        EXPECT_EQ(grid::Masked(grid_, r, c), cell_masked) << r << "," << c;
      }
    }
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
  HWND grid_ = nullptr;
};

RECT WindowBox(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

bool ClipboardHasFormat(const wchar_t* name) {
  const UINT format = RegisterClipboardFormatW(name);
  bool found = false;
  WaitUntil([&] {
    if (!OpenClipboard(nullptr)) return false;
    found = IsClipboardFormatAvailable(format) != 0;
    CloseClipboard();
    return true;
  }, 2000);
  return found;
}

TEST_F(CardView, PickCardsClickCellsToggleOptionsAndCopyTheSerial) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Sandbox::WithFixture("KWB-demo.ini")));

  // The first card is shown at start, masked: the options' defaults are all-visible off,
  // selected-visible and highlight on.
  EXPECT_EQ(grid::RowCount(grid_), 11);
  EXPECT_EQ(grid::ColCount(grid_), 9);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"1");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 0), L"C");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 8), L"8");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 10, 0), L"J");
  ExpectDataCells("工行", true);

  PickCard(1, "邮箱帐号");
  EXPECT_EQ(grid::RowCount(grid_), 9);
  EXPECT_EQ(grid::ColCount(grid_), 3);
  const RECT g = WindowBox(grid_), w = WindowBox(main_);
  EXPECT_EQ(g.right - g.left, 2 * 40 + 44);
  EXPECT_EQ(g.bottom - g.top, 8 * 18 + 22);
  EXPECT_EQ(w.right - w.left, 2 * 40 + 44 + 16);
  EXPECT_EQ(w.bottom - w.top, 8 * 18 + 22 + 112);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"帐号");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 2), L"****");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 2), L"密码");

  ClickCell(3, 2, "密码3");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 2), L"Pw!2");
  ExpectDataCells("邮箱帐号", true, {3, 2});
  EXPECT_EQ(grid::BackColour(grid_, 3, 1), kWhiteColour) << "two data columns are too few to highlight";

  // The arrow keys move within the data cells; clicking a header does not move at all.
  grid::PressKey(grid_, VK_DOWN);
  app_->WaitStatus(main_, " 当前选中坐标：密码4");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 4, 2), L"Pw!3");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 2), L"****");
  grid::PressKey(grid_, VK_RIGHT);
  grid::Click(grid_, 0, 1);
  grid::Click(grid_, 6, 0);
  Pause(300);
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{4, 2}));

  PickCard(0, "工行");
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{-1, -1}));
  ExpectDataCells("工行", true);
  ClickCell(3, 2, "C2");
  ExpectDataCells("工行", true, {3, 2});
  EXPECT_EQ(grid::BackColour(grid_, 3, 8), kHighlightColour);
  EXPECT_EQ(grid::BackColour(grid_, 0, 2), kHighlightColour);
  EXPECT_EQ(grid::BackColour(grid_, 3, 0), kHighlightColour);
  EXPECT_EQ(grid::BackColour(grid_, 5, 5), kWhiteColour);
  EXPECT_EQ(grid::BackColour(grid_, 0, 5), kHeaderBackColour);
  const std::wstring c2 = grid::CellText(grid_, 3, 2);
  const std::filesystem::path shot = Screenshot("card_view");
  EXPECT_FALSE(shot.empty());

  app_->PostCommand(main_, kCmdAllCellsVisible);
  ASSERT_TRUE(WaitConfig("全部单元格可视", "真"));
  ExpectDataCells("工行", false);
  app_->PostCommand(main_, kCmdAllCellsVisible);
  ASSERT_TRUE(WaitConfig("全部单元格可视", "假"));
  ExpectDataCells("工行", true);

  app_->PostCommand(main_, kCmdSelectedCellVisible);
  ASSERT_TRUE(WaitConfig("选中单元格可视", "假"));
  ExpectDataCells("工行", true);
  app_->PostCommand(main_, kCmdSelectedCellVisible);
  ASSERT_TRUE(WaitConfig("选中单元格可视", "真"));
  ExpectDataCells("工行", true, {3, 2});

  app_->PostCommand(main_, kCmdHighlight);
  ASSERT_TRUE(WaitConfig("高亮选中单元格", "假"));
  EXPECT_EQ(grid::BackColour(grid_, 3, 8), kWhiteColour);
  EXPECT_EQ(grid::BackColour(grid_, 0, 2), kHeaderBackColour);
  ClickCell(4, 4, "D4");
  EXPECT_EQ(grid::BackColour(grid_, 4, 1), kWhiteColour);
  app_->PostCommand(main_, kCmdHighlight);
  ASSERT_TRUE(WaitConfig("高亮选中单元格", "真"));
  EXPECT_EQ(grid::BackColour(grid_, 4, 1), kHighlightColour);
  EXPECT_EQ(grid::BackColour(grid_, 9, 4), kHighlightColour);

  // The serial, by the menu's command and by the button, without its spaces.
  ClearClipboard();
  app_->PostCommand(main_, kCmdCopySerial);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已复制序列号到剪切板！"));
  EXPECT_TEXT_EQ(ClipboardUnicode(), L"622202001234");
  EXPECT_EQ(ClipboardAnsi(), "622202001234");
  EXPECT_TRUE(ClipboardHasFormat(L"ExcludeClipboardContentFromMonitorProcessing"));
  EXPECT_TRUE(ClipboardHasFormat(L"CanIncludeInClipboardHistory"));
  EXPECT_TRUE(ClipboardHasFormat(L"CanUploadToCloudClipboard"));
  HWND serial = App::Child(main_, tessaly::kCtlSerialBox);
  EXPECT_TEXT_EQ(App::WindowText(serial), L"6222 0200 1234");

  ClearClipboard();
  App::Click(App::Child(main_, tessaly::kCtlSerialButton));
  EXPECT_TRUE(WaitUntil([] { return ClipboardUnicode() == L"622202001234"; }, 5000))
      << "the button 序列号 did not copy the serial";

  // The clipboard way of output copies every cell the user moves onto.
  app_->PostCommand(main_, kCmdCopyToClipboard);
  ASSERT_TRUE(WaitStored("输出", "是否复制到剪切板", "真"));
  ClickCell(3, 2, "C2");
  EXPECT_TEXT_EQ(ClipboardUnicode(), c2);
  EXPECT_EQ(ClipboardAnsi(), Gbk(c2));
}

// Any program may ask the grid for a cell's text: a masked cell answers its mask only, picked or
// not, while key output gives the user the code; a cell shown in clear answers its text.
TEST_F(CardView, AMaskedCellAnswersItsMaskAndOnlyTheUsersOutputGivesItsCode) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Sandbox::WithFixture("KWB-demo.ini")));
  PickCard(1, "邮箱帐号");
  app_->PostCommand(main_, kCmdSelectedCellVisible);
  ASSERT_TRUE(WaitConfig("选中单元格可视", "假"));

  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 3, 2), L"Pw!2");
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{3, 2}));
  EXPECT_TRUE(grid::Masked(grid_, 3, 2));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 2), L"****");
  EXPECT_EQ(grid::Ask(grid_, tessaly::gridmsg::kGetCellText, grid::At(3, 2), 0), 4)
      << "the length alone, as drawn";
  // Another program cannot make a cell current either (a current cell may be shown).
  EXPECT_EQ(SendMessageW(grid_, tessaly::gridmsg::kSetCursor, 2, 2), 0);
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{3, 2}));

  app_->PostCommand(main_, kCmdAllCellsVisible);
  ASSERT_TRUE(WaitConfig("全部单元格可视", "真"));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 3, 2), L"Pw!2");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 2), L"密码");
}

// A screen reader gets the grid as a table named by the card, one child per data cell named by
// its coordinate, row by row; a masked cell reads as hidden, never its code nor its stars, and
// the focus it hears follows the picked cell. The headers are no children: their labels are in
// the names.
TEST_F(CardView, AScreenReaderReadsTheCardAsATableOfNamedCellsAndHearsThePickedOne) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Sandbox::WithFixture("KWB-demo.ini")));
  access::Reader reader;
  ASSERT_TRUE(reader.ready());
  HRESULT asked = E_FAIL;
  const access::AccessiblePtr table = access::Reader::ClientOf(grid_, &asked);
  ASSERT_NE(table, nullptr) << "the grid gave no accessible object: 0x" << std::hex << asked;

  EXPECT_TEXT_EQ(access::Name(table.get(), CHILDID_SELF), L"工行");
  EXPECT_EQ(access::Role(table.get(), CHILDID_SELF), ROLE_SYSTEM_TABLE);
  const int rows = grid::RowCount(grid_), cols = grid::ColCount(grid_);
  ASSERT_EQ(rows * cols, 11 * 9);
  ASSERT_EQ(access::ChildCount(table.get()), (rows - 1) * (cols - 1));

  const std::vector<std::wstring> cells = grid::StoredCells(*box_, "工行", "demo");
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows * cols));
  const std::wstring hidden = Wide(tessaly::access::kHiddenCellValue);
  long child = 0;
  for (int r = 1; r < rows; ++r) {
    for (int c = 1; c < cols; ++c) {
      ++child;
      // Rows A-J, columns 1-8: the letter first.
      EXPECT_TEXT_EQ(access::Name(table.get(), child), cells[r * cols] + cells[c]) << child;
      EXPECT_EQ(access::Role(table.get(), child), ROLE_SYSTEM_CELL) << child;
      EXPECT_TEXT_EQ(access::Value(table.get(), child), hidden) << child;
      EXPECT_NE(access::Value(table.get(), child), cells[r * cols + c]) << child;
      EXPECT_NE(access::State(table.get(), child) & STATE_SYSTEM_PROTECTED, 0) << child;
    }
  }
  EXPECT_TEXT_EQ(access::Value(table.get(), 81), L"<failed>") << "no child beyond the cells";

  // B3 is where the grid draws it.
  constexpr long kB3 = 8 + 3;
  ASSERT_TEXT_EQ(access::Name(table.get(), kB3), L"B3");
  POINT b3_centre = grid::CellCentre(grid_, 2, 3);
  ClientToScreen(grid_, &b3_centre);
  EXPECT_EQ(access::HitTest(table.get(), b3_centre), kB3);
  const RECT b3_box = access::Location(table.get(), kB3);
  EXPECT_TRUE(PtInRect(&b3_box, b3_centre));

  app_->PostCommand(main_, kCmdAllCellsVisible);
  ASSERT_TRUE(WaitConfig("全部单元格可视", "真"));
  EXPECT_TEXT_EQ(access::Value(table.get(), kB3), cells[2 * cols + 3]);
  EXPECT_TEXT_EQ(access::Value(table.get(), kB3), grid::CellText(grid_, 2, 3));
  EXPECT_EQ(access::State(table.get(), kB3) & STATE_SYSTEM_PROTECTED, 0);
  app_->PostCommand(main_, kCmdAllCellsVisible);
  ASSERT_TRUE(WaitConfig("全部单元格可视", "假"));

  // Picked by a click, then by an arrow key: the reader hears the cell, which the option
  // 选中单元格可视 shows, and reads it as drawn.
  const struct {
    bool by_click;
    int row, col;
    const wchar_t* name;
  } picks[] = {{true, 4, 5, L"D5"}, {false, 5, 5, L"E5"}};
  for (const auto& pick : picks) {
    access::Reader::Heard().clear();
    if (pick.by_click)
      grid::Click(grid_, pick.row, pick.col);
    else
      grid::PressKey(grid_, VK_DOWN);
    ASSERT_TRUE(app_->WaitStatus(main_, L" 当前选中坐标：" + std::wstring(pick.name)));
    const long picked = (pick.row - 1) * (cols - 1) + pick.col;
    const auto heard = [&] {
      for (const access::WinEvent& e : access::Reader::Heard())
        if (e.hwnd == grid_ && e.object == OBJID_CLIENT && e.child == picked) return true;
      return false;
    };
    EXPECT_TRUE(WaitUntil(heard, 3000)) << "no focus event for " << Utf8(pick.name);
    EXPECT_TEXT_EQ(access::Name(table.get(), picked), pick.name);
    EXPECT_EQ(access::Focus(table.get()), picked);
    EXPECT_TEXT_EQ(access::Value(table.get(), picked), grid::CellText(grid_, pick.row, pick.col));
    EXPECT_TEXT_EQ(access::Value(table.get(), picked), cells[pick.row * cols + pick.col]);
    EXPECT_TEXT_EQ(access::Value(table.get(), kB3), hidden);
  }

  PickCard(1, "邮箱帐号");
  EXPECT_TEXT_EQ(access::Name(table.get(), CHILDID_SELF), L"邮箱帐号");
  EXPECT_EQ(access::ChildCount(table.get()), 8 * 2);
  EXPECT_TEXT_EQ(access::Name(table.get(), 6), L"密码3");
}

// The clipboard holds no text at all (an empty text would still be a copy).
bool ClipboardHasNoText() {
  bool none = false;
  WaitUntil([&] {
    if (!OpenClipboard(nullptr)) return false;
    none = !IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT);
    CloseClipboard();
    return true;
  }, 2000);
  return none;
}

Sandbox DemoWithClearDelay(const char* seconds) {
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  box.WriteStoreBytes(box.ReadStoreBytes() + "\r\n[输出]\r\n剪切板清除秒数=" + seconds + "\r\n");
  return box;
}

TEST_F(CardView, ACopiedCodeLeavesTheClipboardInTimeButWhatTheUserCopiedStays) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(DemoWithClearDelay("2")));

  // Something the user copies after the code is left alone, also once the delay has passed.
  ClearClipboard();
  app_->PostCommand(main_, kCmdCopySerial);
  ASSERT_TRUE(WaitUntil([] { return ClipboardUnicode() == L"622202001234"; }, 5000));
  SetClipboardUnicode(L"mine");
  Pause(3500);
  EXPECT_TEXT_EQ(ClipboardUnicode(), L"mine");

  // A cell copied by the clipboard way of output goes after the delay.
  app_->PostCommand(main_, kCmdCopyToClipboard);
  ASSERT_TRUE(WaitStored("输出", "是否复制到剪切板", "真"));
  ClickCell(3, 2, "C2");
  EXPECT_TEXT_EQ(ClipboardUnicode(), grid::CellText(grid_, 3, 2));
  EXPECT_TRUE(WaitUntil(ClipboardHasNoText, 6000)) << "the cell is still on the clipboard";
  EXPECT_TRUE(app_->Running());
}

TEST_F(CardView, TheProgramsEndTakesItsCodeOffTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(DemoWithClearDelay("600")));
  ClearClipboard();
  app_->PostCommand(main_, kCmdCopySerial);
  ASSERT_TRUE(WaitUntil([] { return ClipboardUnicode() == L"622202001234"; }, 5000));

  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_->WaitExit(), 0);
  EXPECT_TRUE(ClipboardHasNoText()) << "the serial outlived the program";
}

HWND InPlaceEdit(HWND grid) { return FindWindowExW(grid, nullptr, L"Edit", nullptr); }

void TypeInto(HWND window, const std::wstring& text) {
  for (wchar_t ch : text) PostMessageW(window, WM_CHAR, ch, 1);
}

TEST_F(CardView, TypingIntoCellsAndRelabellingAHeaderWhileEditingInPlace) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Sandbox::WithFixture("KWB-demo.ini")));
  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已切换成编辑状态"));
  ASSERT_TRUE(grid::Editing(grid_));
  ExpectDataCells("工行", false);

  // Typing starts an edit box over the current cell; Enter keeps what was typed.
  ClickCell(2, 3, "B3");
  const std::wstring before = grid::CellText(grid_, 2, 3);
  TypeInto(grid_, L"x");
  HWND edit = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (edit = InPlaceEdit(grid_)) != nullptr; }, 3000));
  TypeInto(edit, L"y中");
  ASSERT_TRUE(WaitUntil([&] { return grid::CellText(grid_, 2, 3) == L"xy中"; }, 3000))
      << Utf8(grid::CellText(grid_, 2, 3));
  grid::PressKey(edit, VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return InPlaceEdit(grid_) == nullptr; }, 3000));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 3), L"xy中");
  EXPECT_NE(before, L"xy中");

  // F2 edits the cell's text; Esc puts the old text back.
  grid::PressKey(grid_, VK_RIGHT);
  app_->WaitStatus(main_, " 当前选中坐标：B4");
  const std::wstring b4 = grid::CellText(grid_, 2, 4);
  grid::PressKey(grid_, VK_F2);
  ASSERT_TRUE(WaitUntil([&] { return (edit = InPlaceEdit(grid_)) != nullptr; }, 3000));
  EXPECT_TEXT_EQ(App::WindowText(edit), b4);
  App::SetEditText(edit, L"gone");
  ASSERT_TRUE(WaitUntil([&] { return grid::CellText(grid_, 2, 4) == L"gone"; }, 3000));
  grid::PressKey(edit, VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return InPlaceEdit(grid_) == nullptr; }, 3000));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 4), b4);

  // A double-click on a column label asks for the new label.
  grid::DoubleClick(grid_, 0, 5);
  HWND input = app_->WaitTopWindow(L"请输入：", L"TessalyInput");
  ASSERT_NE(input, nullptr);
  App::SetEditText(App::Child(input, 102), L"K");
  App::Click(App::Child(input, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return grid::CellText(grid_, 0, 5) == L"K"; }, 3000));
  ClickCell(4, 5, "DK");

  app_->PostCommand(main_, kCmdSave);
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：工行"));
  EXPECT_FALSE(grid::Editing(grid_));
  const std::string plain =
      tessaly::DecipherText(box_->StoreValue("数据", "工行"), "demo");
  EXPECT_NE(plain.find(",K,"), std::string::npos) << Utf8FromGbk(plain);
  EXPECT_NE(plain.find(",xy中,"), std::string::npos) << Utf8FromGbk(plain);
  EXPECT_EQ(plain.find("gone"), std::string::npos) << Utf8FromGbk(plain);
}

TEST_F(CardView, ACardWhoseCellsDoNotFitReportsDataError) {
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  std::string bytes = box.ReadStoreBytes();
  // The last entry of [数据], so that the first card shown at start is still a good one.
  const std::size_t at = bytes.find("[分隔符]");
  ASSERT_NE(at, std::string::npos);
  bytes.insert(at, "坏卡=" + tessaly::EncipherText("a,b,c,", "demo") + "\r\n");
  box.WriteStoreBytes(bytes);
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(std::move(box)));

  SelectCard(2);
  std::optional<MsgBox> error = app_->WaitMessageBox();
  ASSERT_TRUE(error.has_value());
  EXPECT_TEXT_EQ(error->text, "数据错误！");
  EXPECT_EQ(error->buttons, std::vector<int>{IDOK});
  app_->Press(*error, IDOK);
  app_->WaitStatus(main_, " 当前密保卡：坏卡");
  EXPECT_EQ(grid::RowCount(grid_), 11);
  EXPECT_EQ(grid::ColCount(grid_), 9);
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_TEXT_EQ(grid::CellText(grid_, r, c), L"") << r << "," << c;

  PickCard(0, "工行");
  EXPECT_TRUE(app_->NoMessageBoxFor(500));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"1");
}

}  // namespace
}  // namespace e2e
