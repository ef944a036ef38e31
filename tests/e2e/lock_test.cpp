#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "build_config.h"
#include "core/store/cipher.h"
#include "core/ui/editor_form.h"
#include "core/ui/main_form.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

constexpr UINT kSessionChange = 0x02B1;  // WM_WTSSESSION_CHANGE
constexpr WPARAM kSessionLock = 0x7;     // WTS_SESSION_LOCK

// One card "测试" with rows A, B and columns 1, 2; the main window at the top left.
std::string LockStore() {
  std::string cells;
  for (const char* cell : {"", "1", "2", "A", "aB3!", "中文Q", "B", "x_y", "Z9"})
    cells += std::string(cell) + ",";
  return "[配置]\r\n密码=" + EncipherText("pw", config::kFixedKey) +
         "\r\n是否总在最前=假\r\n备份提示=假\r\n窗口顶边=10\r\n窗口左边=10\r\n"
         "[序列号]\r\n测试=S1\r\n[数据]\r\n测试=" +
         EncipherText(cells, "pw") +
         "\r\n[分隔符]\r\n测试=,\r\n[行数]\r\n测试=2\r\n[列数]\r\n测试=2\r\n[行高]\r\n测试=18\r\n"
         "[列宽]\r\n测试=40\r\n";
}

class LockTest : public ::testing::Test {
 protected:
  void Start() {
    // An earlier test's program is gone with its hotkeys, else the wait below could see those.
    ASSERT_TRUE(WaitUntil([] { return !shell::HotkeyTaken(VK_F1); }, 5000)) << "F1 still held";
    box_.emplace(Sandbox::WithStore(LockStore()));
    app_.emplace(App::Start(*box_));
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"pw");
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr);
    // The start-up hotkeys are in place once F1 cannot be taken by anyone else.
    ASSERT_TRUE(WaitUntil([] { return shell::HotkeyTaken(VK_F1); }, 5000));
  }

  void PickCell(int row, int col, const char* coordinate) {
    grid::Click(grid_, row, col);
    std::wstring seen;
    const std::wstring expected = Wide(std::string(" 当前选中坐标：") + coordinate);
    if (!WaitUntil([&] { return (seen = app_->StatusText(main_)) == expected; }, 5000))
      ADD_FAILURE() << "status " << Utf8(seen);
  }

  // The login window of the lock, with the main window gone from the screen.
  HWND WaitLocked() {
    HWND login = app_->WaitLoginWindow();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main_); }, 5000))
        << "the main window is still shown";
    return login;
  }

  void Unlock(HWND login) {
    shell::SubmitLogin(login, L"pw");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return app_->FindTopWindow(nullptr, L"TessalyLogin") == nullptr; },
                          5000));
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
  HWND grid_ = nullptr;
};

// The menu item locks: the card's codes are gone from the grid, F1 types nothing, a wrong
// password is refused, and the right one brings the card back with its cell picked.
TEST_F(LockTest, LockedByTheMenuOnlyTheRightPasswordBringsTheCardBack) {
  Start();
  ASSERT_NE(shell::MenuState(main_, kCmdLock) & kMenuExists, 0);
  PickCell(1, 2, "A2");
  app_->PostCommand(main_, kCmdLock);
  HWND login = WaitLocked();
  ASSERT_NE(login, nullptr);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 2), L"");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"");

  TestWindow target;
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  Pause(800);
  EXPECT_TEXT_EQ(target.Text(), L"") << "F1 typed while locked";

  shell::SubmitLogin(login, L"wrong");
  std::optional<MsgBox> refused = app_->WaitMessageBox();
  ASSERT_TRUE(refused.has_value());
  EXPECT_TEXT_EQ(refused->text, "密码错误！");
  app_->Press(*refused, IDOK);
  EXPECT_FALSE(IsWindowVisible(main_));
  EXPECT_NE(app_->FindTopWindow(nullptr, L"TessalyLogin"), nullptr);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 2), L"");

  Unlock(app_->WaitLoginWindow());
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 2), L"中文Q");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 1), L"x_y");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"1");
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{1, 2}));

  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  target.WaitText(L"中文Q");
  app_->Kill();
}

// Windows' own lock of the session locks the program; an open editor is hidden with the main
// window and comes back with what was typed into it and not saved.
TEST_F(LockTest, TheSessionLockLocksAndAnEditorKeepsItsUnsavedBoxes) {
  Start();
  PickCell(2, 2, "B2");
  app_->PostCommand(main_, kCmdEditor);
  HWND editor = app_->WaitTopWindow(nullptr, L"TessalyEditor");
  ASSERT_NE(editor, nullptr);
  HWND serial = App::Child(editor, kEdSerial);
  ASSERT_NE(serial, nullptr);
  App::SetEditText(serial, L"typed-not-saved");

  PostMessageW(main_, kSessionChange, kSessionLock, 0);
  HWND login = WaitLocked();
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(IsWindowVisible(editor));
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 2), L"");

  Unlock(login);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(editor) != FALSE; }, 5000));
  EXPECT_TEXT_EQ(App::WindowText(serial), L"typed-not-saved");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 2, 2), L"Z9");
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{2, 2}));
  EXPECT_EQ(box_->StoreValue("序列号", "测试"), "S1") << "nothing was saved by the lock";
  app_->Kill();
}

// Ctrl+Shift+L in the main window locks; Ctrl+L stays the view option it always was.
TEST_F(LockTest, TheShortcutLocks) {
  Start();
  ASSERT_TRUE(WaitUntil([&] { return SetForegroundWindow(main_) && GetForegroundWindow() == main_; },
                        3000));
  INPUT in[6] = {};
  const WORD keys[] = {VK_CONTROL, VK_SHIFT, 'L'};
  for (int i = 0; i < 3; ++i) {
    in[i].type = in[5 - i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = in[5 - i].ki.wVk = keys[i];
    in[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  ASSERT_EQ(SendInput(6, in, sizeof(INPUT)), 6u);
  HWND login = WaitLocked();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdSelectedCellVisible)) << "Ctrl+L ran as well";
  Unlock(login);
  app_->Kill();
}

}  // namespace
}  // namespace e2e
