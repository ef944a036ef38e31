#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/store/card_store.h"
#include "core/store/key_names.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;
using shell::IsTopmost;
using shell::MenuChecked;

using shell::kCentredLeft;
using shell::kCentredTop;

std::string Config(const std::string& lines) { return "[配置]\r\n" + lines; }

// Stores without a password: the empty password logs in.
class MainWindowTest : public ::testing::Test {
 protected:
  // Starts the program on the sandbox and logs in; the main window is then in main_.
  void StartAndLogIn(const Sandbox& box, const wchar_t* password = L"") {
    app_.reset();
    app_ = App::Start(box);
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, password);
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
  }

  // The demo store (password "demo") has cards; it has no backup beside it, so the reminder asks.
  void StartDemoAndDeclineTheBackup(const Sandbox& demo) {
    StartAndLogIn(demo, L"demo");
    ASSERT_NE(main_, nullptr);
    std::optional<MsgBox> reminder =
        ExpectBox("软件检测到您没有备份数据，是否现在备份一份？", IDYES, IDNO);
    ASSERT_TRUE(reminder.has_value());
    app_->Press(*reminder, IDNO);
  }

  bool WaitTopmost(bool on) {
    if (WaitUntil([&] { return IsTopmost(main_) == on; }, 3000)) return true;
    ADD_FAILURE() << "the main window is " << (on ? "not " : "") << "always on top";
    return false;
  }

  // The box that should be open now, with its text and buttons checked.
  std::optional<MsgBox> ExpectBox(const AnyText& text, int button1, int button2) {
    std::optional<MsgBox> box = app_->WaitMessageBox(kDefaultTimeoutMs);
    if (!box) {
      ADD_FAILURE() << "no message box " << Utf8(text.w);
      return box;
    }
    EXPECT_TEXT_EQ(box->text, text.w);
    EXPECT_TRUE(box->HasButton(button1)) << button1;
    EXPECT_TRUE(box->HasButton(button2)) << button2;
    return box;
  }

  CleanKowab clean_;
  std::optional<App> app_;
  HWND main_ = nullptr;
};

TEST_F(MainWindowTest, StoredSettingsAreInForceAndChangesAreStored) {
  Sandbox box = Sandbox::WithStore(
      Config("是否总在最前=假\r\n窗口顶边=100\r\n窗口左边=150\r\n全部单元格可视=真\r\n"
             "高亮选中单元格=假\r\n备份提示=假\r\n") +
      "[输出]\r\n是否注册直接输出热键=假\r\n是否复制到剪切板=真\r\n");
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);

  RECT r = shell::WindowRectOf(main_);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 100);
  EXPECT_FALSE(IsTopmost(main_));
  EXPECT_FALSE(MenuChecked(main_, kCmdAlwaysOnTop));
  EXPECT_TRUE(MenuChecked(main_, kCmdAllCellsVisible));
  EXPECT_TRUE(MenuChecked(main_, kCmdSelectedCellVisible));
  EXPECT_FALSE(MenuChecked(main_, kCmdHighlight));
  EXPECT_FALSE(MenuChecked(main_, kCmdDirectOutput));
  EXPECT_TRUE(MenuChecked(main_, kCmdKeyOutput));
  EXPECT_TRUE(MenuChecked(main_, kCmdCopyToClipboard));
  EXPECT_TRUE(app_->NoMessageBoxFor(1500)) << "the reminder is switched off";
  EXPECT_FALSE(MenuChecked(main_, kCmdBackupReminder));

  app_->PostCommand(main_, kCmdAlwaysOnTop);
  WaitTopmost(true);
  EXPECT_TRUE(MenuChecked(main_, kCmdAlwaysOnTop));
  shell::WaitStoreValue(box, sec::kConfig, key::kAlwaysOnTop, "真");

  SetWindowPos(main_, nullptr, 200, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowTop, "120");
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowLeft, "200");

  app_->PostCommand(main_, kCmdExit);
  ASSERT_EQ(app_->WaitExit(5000), 0);

  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  r = shell::WindowRectOf(main_);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 120);
  EXPECT_TRUE(IsTopmost(main_));
  app_->Kill();
}

// Every store write replaces the whole file: a drag (the moves between WM_ENTERSIZEMOVE and
// WM_EXITSIZEMOVE, as the system's move loop sends them) stores the place once, when it ends,
// however long it lasts; a place not yet stored when the program ends is stored then.
TEST_F(MainWindowTest, ADragStoresThePlaceOnceWhenItEndsAndTheLastPlaceIsKeptAtExit) {
  Sandbox box = Sandbox::WithStore(Config("窗口顶边=40\r\n窗口左边=40\r\n备份提示=假\r\n"));
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  Pause(700);  // the place of the creation has rested and is stored, if it was to be
  const std::string before = box.ReadStoreBytes();
  ASSERT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "40");

  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(main_, WM_ENTERSIZEMOVE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  for (int step = 1; step <= 6; ++step) {
    SetWindowPos(main_, nullptr, 40 + 20 * step, 40 + 10 * step, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pause(250);  // longer than a move must rest outside a drag
    ASSERT_EQ(box.ReadStoreBytes(), before) << "stored during the drag, at step " << step;
  }
  SendMessageTimeoutW(main_, WM_EXITSIZEMOVE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "100");
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowLeft), "160");

  // Moved by a program and ended before the place had rested: stored at the end all the same.
  SetWindowPos(main_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  app_->PostCommand(main_, kCmdExit);
  ASSERT_EQ(app_->WaitExit(5000), 0);
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "200");
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowLeft), "300");
}

// A minimised window sits far off the screen: a move that had not rested when the window was
// minimised is not stored from there, but once the window is back where it was.
TEST_F(MainWindowTest, AMoveNotYetRestedWhenMinimisedIsStoredOnceTheWindowIsBack) {
  Sandbox box = Sandbox::WithStore(Config("窗口顶边=40\r\n窗口左边=40\r\n备份提示=假\r\n"));
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  Pause(700);
  ASSERT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "40");

  SetWindowPos(main_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(main_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main_));
  Pause(1200);  // the rest timer has fired while the window was minimised
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "40");
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowLeft), "40");

  ShowWindow(main_, SW_RESTORE);
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowTop, "200");
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowLeft, "300");
  app_->PostCommand(main_, kCmdExit);
  ASSERT_EQ(app_->WaitExit(5000), 0);
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kWindowTop), "200");
}

// The virtual desktop is one 1024 x 768 monitor: a place beyond it, or left of it, is on no
// monitor and the window comes back centred rather than out of reach.
TEST_F(MainWindowTest, APlaceThatNoMonitorShowsIsCentred) {
  struct Place {
    const char* tag;
    const char* lines;
  };
  for (const Place& place : {Place{"below", "窗口顶边=5000\r\n窗口左边=100\r\n"},
                             Place{"left", "窗口顶边=100\r\n窗口左边=-900\r\n"}}) {
    SCOPED_TRACE(place.tag);
    Sandbox box = Sandbox::WithStore(Config(std::string(place.lines) + "备份提示=假\r\n"), place.tag);
    StartAndLogIn(box);
    ASSERT_NE(main_, nullptr);
    const RECT r = shell::WindowRectOf(main_);
    EXPECT_EQ(r.left, kCentredLeft);
    EXPECT_EQ(r.top, kCentredTop);
    shell::WaitStoreValue(box, sec::kConfig, key::kWindowTop, std::to_string(kCentredTop));
    app_->Kill();
  }
}

struct ReminderCase {
  const char* name;
  int backup_size;  // -1: no backup
  const char* question;
  int answer;
  const char* status;
};

class RemindBackupAtFirstActivation : public MainWindowTest,
                                      public ::testing::WithParamInterface<ReminderCase> {};

// The question is asked with always-on-top suspended; the window is on top again after the answer.
TEST_P(RemindBackupAtFirstActivation, AsksAndActsOnTheAnswer) {
  const ReminderCase& c = GetParam();
  Sandbox box = Sandbox::WithStore(Config("窗口顶边=40\r\n窗口左边=40\r\n"));
  const std::filesystem::path backup = box.path() / L"KWB.ini.bak";
  const std::string old_backup(c.backup_size > 0 ? static_cast<std::size_t>(c.backup_size) : 0, 'b');
  if (c.backup_size >= 0) {
    ASSERT_TRUE(shell::WriteFileBytes(backup, old_backup));
  }
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);

  std::optional<MsgBox> question = ExpectBox(c.question, IDYES, IDNO);
  ASSERT_TRUE(question.has_value());
  EXPECT_FALSE(IsTopmost(main_)) << "the box could hide behind the main window";
  Screenshot(std::string("reminder-") + c.name);
  app_->Press(*question, c.answer);

  app_->WaitStatus(main_, c.status);
  WaitTopmost(true);
  EXPECT_TRUE(MenuChecked(main_, kCmdBackupReminder));
  if (c.answer == IDYES) {
    EXPECT_EQ(shell::ReadFileBytes(backup), box.ReadStoreBytes());
  } else if (c.backup_size >= 0) {
    EXPECT_EQ(shell::ReadFileBytes(backup), old_backup);
  } else {
    EXPECT_FALSE(shell::ReadFileBytes(backup).has_value());
  }
  app_->Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemindBackupAtFirstActivation,
    ::testing::Values(
        ReminderCase{"NoBackupYes", -1, "软件检测到您没有备份数据，是否现在备份一份？", IDYES,
                     " 备份成功！"},
        ReminderCase{"NoBackupNo", -1, "软件检测到您没有备份数据，是否现在备份一份？", IDNO,
                     " 您选择了不备份！"},
        ReminderCase{"FarOffBackupNo", 200,
                     "软件检测到您备份的数据与当前数据相差较大，是否需要重新备份一次？", IDNO,
                     " 您选择了不备份！"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainWindowTest, QuittingAsksOnlyWhileACardIsEditedInPlace) {
  Sandbox demo = Sandbox::WithFixture("KWB-demo.ini");
  ASSERT_NO_FATAL_FAILURE(StartDemoAndDeclineTheBackup(demo));
  // The demo store keeps the window in the normal layer; the question must lift it out of the top.
  if (!WaitUntil([&] { return IsTopmost(main_); }, 500)) app_->PostCommand(main_, kCmdAlwaysOnTop);
  ASSERT_TRUE(WaitTopmost(true));

  // In-place editing is switched on as a user does it, through its menu command.
  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(WaitUntil([&] { return grid::Editing(grid::Find(main_)); }, 3000));
  PostMessageW(main_, WM_CLOSE, 0, 0);
  std::optional<MsgBox> ask = ExpectBox("还未保存，真的要退出？", IDOK, IDCANCEL);
  ASSERT_TRUE(ask.has_value());
  EXPECT_FALSE(IsTopmost(main_));
  app_->Press(*ask, IDCANCEL);
  WaitTopmost(true);
  EXPECT_TRUE(app_->Running());

  app_->PostCommand(main_, kCmdExit);
  ask = ExpectBox("还未保存，真的要退出？", IDOK, IDCANCEL);
  ASSERT_TRUE(ask.has_value());
  app_->Press(*ask, IDCANCEL);
  WaitTopmost(true);
  EXPECT_TRUE(app_->Running());

  app_->PostCommand(main_, kCmdExit);
  ask = ExpectBox("还未保存，真的要退出？", IDOK, IDCANCEL);
  ASSERT_TRUE(ask.has_value());
  app_->Press(*ask, IDOK);
  EXPECT_EQ(app_->WaitExit(5000), 0);

  // Viewing: both ways out end at once.
  Sandbox box = Sandbox::WithStore(Config("备份提示=假\r\n"));
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  app_->PostCommand(main_, kCmdExit);
  EXPECT_EQ(app_->WaitExit(5000), 0);
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_->WaitExit(5000), 0);
}

// Closed from outside while the reminder's question is open (the user cannot reach the disabled
// window, the system can): the program ends normally and copies nothing.
TEST_F(MainWindowTest, ClosingWhileTheReminderAsksEndsCleanly) {
  Sandbox box = Sandbox::WithStore(Config("窗口顶边=40\r\n窗口左边=40\r\n"));
  StartAndLogIn(box);
  ASSERT_NE(main_, nullptr);
  std::optional<MsgBox> question =
      ExpectBox("软件检测到您没有备份数据，是否现在备份一份？", IDYES, IDNO);
  ASSERT_TRUE(question.has_value());
  const std::string store = box.ReadStoreBytes();

  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_->WaitExit(5000), 0);
  EXPECT_EQ(box.ReadStoreBytes(), store);
  EXPECT_FALSE(shell::ReadFileBytes(box.path() / L"KWB.ini.bak").has_value());
}

// Another program on the desktop can send the grid and the main window anything: an address in a
// query makes Tessaly write nothing, and no private message switches editing on.
TEST_F(MainWindowTest, MessagesFromOtherProgramsNeitherWriteIntoTessalyNorSwitchEditingOn) {
  Sandbox demo = Sandbox::WithFixture("KWB-demo.ini");
  ASSERT_NO_FATAL_FAILURE(StartDemoAndDeclineTheBackup(demo));
  const HWND grid_window = grid::Find(main_);
  ASSERT_NE(grid_window, nullptr);
  const std::wstring code = grid::TypedCode(grid_window, 2, 3);
  ASSERT_FALSE(code.empty());
  ASSERT_NE(code.front(), L'<') << Utf8(code);

  // Addresses, in Tessaly's memory or nowhere, where a text was once written.
  for (LPARAM address : {static_cast<LPARAM>(0x10000), static_cast<LPARAM>(0x7FFE0000),
                         static_cast<LPARAM>(-4096)}) {
    EXPECT_EQ(grid::Ask(grid_window, gridmsg::kGetCellText, grid::At(2, 3), address), -1);
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(main_, WM_APP + 2, 1, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  EXPECT_TRUE(app_->Running());
  EXPECT_FALSE(grid::Editing(grid_window));
  EXPECT_TEXT_EQ(grid::TypedCode(grid_window, 2, 3), code);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_->WaitExit(5000), 0);
}

// The keyboard reaches every control of the main window: Tab goes from the grid to the card
// list, the serial box and its button and back to the grid, Shift+Tab the other way, with the
// focus shown; Enter presses the button. The grid keeps its arrows, and a cell edited in place
// is kept when Tab leaves it for the serial box (the card list is off while editing).
TEST_F(MainWindowTest, TabGoesAroundTheGridTheCardListTheSerialBoxAndItsButton) {
  Sandbox demo = Sandbox::WithFixture("KWB-demo.ini");
  ASSERT_NO_FATAL_FAILURE(StartDemoAndDeclineTheBackup(demo));
  const HWND grid_window = grid::Find(main_);
  const HWND list = App::Child(main_, kCtlCardList);
  const HWND serial = App::Child(main_, kCtlSerialBox);
  const HWND button = App::Child(main_, kCtlSerialButton);
  ASSERT_TRUE(grid_window && list && serial && button);
  ASSERT_TRUE(WaitUntil(
      [&] { return SetForegroundWindow(main_) && GetForegroundWindow() == main_; }, 3000));
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(main_) == grid_window; }, 3000))
      << "the window does not start in the grid";

  const auto name = [&](HWND w) {
    return w == grid_window ? "the grid"
           : w == list      ? "the card list"
           : w == serial    ? "the serial box"
           : w == button    ? "the serial button"
                            : "another window";
  };
  const auto expect_focus = [&](HWND expected) {
    HWND seen = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (seen = FocusOf(main_)) == expected; }, 3000))
        << "focus on " << name(seen) << ", expected " << name(expected);
  };
  for (HWND next : {list, serial, button, grid_window}) {
    SendKey(VK_TAB);
    expect_focus(next);
  }
  for (HWND next : {button, serial, list, grid_window}) {
    SendKeyWith(VK_SHIFT, VK_TAB);
    expect_focus(next);
  }
  DWORD_PTR ui_state = 0;
  SendMessageTimeoutW(button, WM_QUERYUISTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ui_state);
  EXPECT_EQ(ui_state & UISF_HIDEFOCUS, 0u) << "the focus is not shown";

  // The grid's own keys still work.
  grid::Click(grid_window, 1, 1);
  ASSERT_TRUE(WaitUntil([&] { return grid::Cursor(grid_window) == grid::CellPos{1, 1}; }, 3000));
  SendKey(VK_RIGHT);
  SendKey(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return grid::Cursor(grid_window) == grid::CellPos{2, 2}; }, 3000));

  // Enter on the focused button presses it.
  SendKeyWith(VK_SHIFT, VK_TAB);
  expect_focus(button);
  SendKey(VK_RETURN);
  EXPECT_TRUE(app_->WaitStatus(main_, " 已复制序列号到剪切板！"));
  ClearClipboard();

  // Editing in place: Tab ends the edit with the text kept and skips the card list.
  app_->PostCommand(main_, kCmdDirectEdit);
  ASSERT_TRUE(WaitUntil([&] { return grid::Editing(grid_window); }, 3000));
  grid::Click(grid_window, 1, 1);
  expect_focus(grid_window);
  SendKey('Q');
  ASSERT_TRUE(
      WaitUntil([&] { return FindWindowExW(grid_window, nullptr, L"Edit", nullptr); }, 3000))
      << "no in-place edit box";
  SendKey(VK_TAB);
  expect_focus(serial);
  EXPECT_TRUE(
      WaitUntil([&] { return !FindWindowExW(grid_window, nullptr, L"Edit", nullptr); }, 3000));
  EXPECT_TEXT_EQ(grid::CellText(grid_window, 1, 1), L"q");
  SendKeyWith(VK_SHIFT, VK_TAB);
  expect_focus(grid_window);
  app_->Kill();
}

}  // namespace
}  // namespace e2e
