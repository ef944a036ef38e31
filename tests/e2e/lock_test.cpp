#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "build_config.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/store/sealed.h"
#include "core/ui/editor_form.h"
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
         "\r\n是否总在最前=假\r\n备份提示=假\r\n升级提示=假\r\n窗口顶边=10\r\n窗口左边=10\r\n"
         "[序列号]\r\n测试=S1\r\n[数据]\r\n测试=" +
         EncipherText(cells, "pw") +
         "\r\n[分隔符]\r\n测试=,\r\n[行数]\r\n测试=2\r\n[列数]\r\n测试=2\r\n[行高]\r\n测试=18\r\n"
         "[列宽]\r\n测试=40\r\n";
}

// A card of 8 rows of 10 codes, each 8 letters and digits that occur nowhere by chance, under
// a password of the same kind; every cell shown in clear.
constexpr int kScanRows = 8, kScanCols = 10;
constexpr char kScanPassword[] = "Qv5pW8zR";
constexpr char kScanSerial[] = "Sj4Rq7Vm";

std::string ScanCode(int row, int col) {
  char code[16];
  std::snprintf(code, sizeof(code), "Qk%02dZ%02dj", row, col);
  return code;
}

std::string ScanCells() {
  std::string cells = ",";
  for (int c = 1; c <= kScanCols; ++c) cells += std::to_string(c) + ",";
  for (int r = 1; r <= kScanRows; ++r) {
    cells += std::string(1, static_cast<char>('A' + r - 1)) + ",";
    for (int c = 1; c <= kScanCols; ++c) cells += ScanCode(r, c) + ",";
  }
  return cells;
}

std::string ScanStore() {
  return "[配置]\r\n密码=" + EncipherText(kScanPassword, config::kFixedKey) +
         "\r\n是否总在最前=假\r\n备份提示=假\r\n升级提示=假\r\n全部单元格可视=真\r\n窗口顶边=10\r\n"
         "窗口左边=10\r\n[序列号]\r\n扫描=" + kScanSerial + "\r\n[数据]\r\n扫描=" +
         EncipherText(ScanCells(), kScanPassword) +
         "\r\n[分隔符]\r\n扫描=,\r\n[行数]\r\n扫描=" + std::to_string(kScanRows) +
         "\r\n[列数]\r\n扫描=" + std::to_string(kScanCols) +
         "\r\n[行高]\r\n扫描=18\r\n[列宽]\r\n扫描=64\r\n";
}

// What another program of the user reads in Tessaly's memory: the codes of the card and the
// password, each as GBK bytes and as UTF-16, counted over every readable region.
struct MemoryScan {
  std::vector<std::string> names;
  std::vector<std::string> needles;

  MemoryScan() {
    for (int r = 1; r <= kScanRows; ++r)
      for (int c = 1; c <= kScanCols; ++c) Add(ScanCode(r, c));
    Add(kScanPassword);
  }
  void Add(const std::string& text) {
    names.push_back(text);
    needles.push_back(text);
    names.push_back(text + " (UTF-16)");
    needles.push_back(Utf16Bytes(Wide(text)));
  }
  // Copies of the codes (all but the last two needles) and of the password.
  std::pair<std::size_t, std::size_t> Count(DWORD pid, std::string* found) const {
    HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) {
      ADD_FAILURE() << "OpenProcess failed, error " << GetLastError();
      return {0, 0};
    }
    const std::vector<std::size_t> counts = CountInProcessMemory(process, needles);
    CloseHandle(process);
    std::size_t codes = 0, password = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
      (k + 2 < counts.size() ? codes : password) += counts[k];
      if (counts[k] && found) *found += names[k] + " x" + std::to_string(counts[k]) + "; ";
    }
    return {codes, password};
  }
};

class LockTest : public ::testing::Test {
 protected:
  // The program started on store, at its login window (nullptr when it does not come).
  HWND StartAtLogin(const std::string& store) {
    // An earlier test's program is gone with its hotkeys, else a wait for them could see those.
    EXPECT_TRUE(WaitUntil([] { return !shell::HotkeyTaken(VK_F1); }, 5000)) << "F1 still held";
    box_.emplace(Sandbox::WithStore(store));
    app_.emplace(App::Start(*box_));
    return app_->WaitLoginWindow();
  }

  void Start() {
    HWND login = StartAtLogin(LockStore());
    ASSERT_NE(login, nullptr);
    LogIn(login);
  }

  // The start's login window answered: the main window is there with its hotkeys.
  void LogIn(HWND login) {
    shell::SubmitLogin(login, L"pw");
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr);
    // The start-up hotkeys are in place once F1 cannot be taken by anyone else.
    ASSERT_TRUE(WaitUntil([] { return shell::HotkeyTaken(VK_F1); }, kDefaultTimeoutMs));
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
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"1");
  EXPECT_EQ(grid::Cursor(grid_), (grid::CellPos{1, 2}));

  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  target.WaitText(L"中文Q");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 2, 1), L"x_y");
  app_->Kill();
}

// What a new user meets at the lock: the login window that comes says that the program is
// locked and how to go on, where at the start it said what it always said; F1, F2 and F4
// type, post and open nothing while locked (their beep cannot be heard here), though the keys
// stay the program's; the right password goes on as before and F1 types again.
TEST_F(LockTest, TheLockedLoginWindowSaysSoAndTheHotkeysTypeNothing) {
  HWND first = StartAtLogin(LockStore());
  ASSERT_NE(first, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(first, kCtlLoginLabel2)),
                 "温馨提示：初次登录密码为空，请登陆后修改。");
  EXPECT_TRUE(IsWindowVisible(App::Child(first, kCtlAutoLoginCheck)));
  ASSERT_NO_FATAL_FAILURE(LogIn(first));
  for (UINT vk : {VK_F2, VK_F4})
    EXPECT_TRUE(WaitUntil([vk] { return shell::HotkeyTaken(vk); }, kDefaultTimeoutMs)) << vk;
  PickCell(1, 2, "A2");

  app_->PostCommand(main_, kCmdLock);
  HWND login = WaitLocked();
  ASSERT_NE(login, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(login, kCtlLoginLabel2)),
                 "程序已锁定，请输入密码解锁。");
  EXPECT_FALSE(IsWindowVisible(App::Child(login, kCtlAutoLoginCheck)));
  Screenshot("lock-login-window");

  TestWindow target;
  ASSERT_TRUE(target.Focus());
  const POINT centre = target.EditCenter();
  ASSERT_TRUE(MovePointer(centre.x, centre.y));
  for (WORD vk : {VK_F1, VK_F2, VK_F4}) SendKey(vk);
  Pause(800);
  EXPECT_TEXT_EQ(target.Text(), L"") << "typed or posted while locked";
  EXPECT_EQ(app_->FindTopWindow(nullptr, L"TessalyCoordinateBox"), nullptr);
  for (UINT vk : {VK_F1, VK_F2, VK_F4})
    EXPECT_TRUE(shell::HotkeyTaken(vk)) << "the program let key " << vk << " go";

  Unlock(login);
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 2), L"中文Q");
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

// As a new user tries it: log in by typing the password, the card shown in clear, a cell picked,
// the lock. Before the lock the scan finds the codes (so it can see them); after it, no copy of
// any code or of the password is left anywhere in the program's memory.
TEST_F(LockTest, NoCodeAndNoPasswordStayInMemoryAfterTheLock) {
  HWND login = StartAtLogin(ScanStore());
  ASSERT_NE(login, nullptr);
  HWND password_box = App::Child(login, kCtlPasswordBox);
  ASSERT_NE(password_box, nullptr);
  for (wchar_t ch : Wide(kScanPassword)) PostMessageW(password_box, WM_CHAR, ch, 1);
  ASSERT_TRUE(WaitUntil([&] { return shell::TextLength(password_box) == 8; }, 5000));
  App::Click(App::Child(login, kCtlLoginButton));
  main_ = app_->WaitMainWindow();
  ASSERT_NE(main_, nullptr);
  grid_ = grid::Find(main_);
  ASSERT_NE(grid_, nullptr);
  ASSERT_TRUE(shell::MenuChecked(main_, kCmdAllCellsVisible));
  PickCell(3, 4, "C4");
  UpdateWindow(grid_);
  Pause(300);

  const MemoryScan scan;
  std::string found;
  const auto [shown, password_shown] = scan.Count(app_->pid(), &found);
  EXPECT_GE(shown, static_cast<std::size_t>(kScanRows * kScanCols))
      << "the scan does not see the codes of the card shown: " << found;

  app_->PostCommand(main_, kCmdLock);
  ASSERT_NE(WaitLocked(), nullptr);
  Pause(300);
  found.clear();
  const auto [codes, password] = scan.Count(app_->pid(), &found);
  EXPECT_EQ(codes, 0u) << "codes left after the lock (" << shown << " while shown): " << found;
  EXPECT_EQ(password, 0u) << "the password left after the lock (" << password_shown
                          << " while logged in): " << found;
  app_->Kill();
}

// The classic file's copies after an upgrade: its 密码 (the password under the fixed key, so the
// password itself), the serial in clear and the card's classic cipher text (a fast test of a
// guess) are all in the program's memory while the classic store is in use. After the upgrade
// and the lock, as after the lock of a store that was protected all along, none of them is left.
TEST_F(LockTest, NothingOfTheClassicFileStaysInMemoryAfterAnUpgradeAndTheLock) {
  HWND login = StartAtLogin(ScanStore());
  ASSERT_NE(login, nullptr);
  shell::SubmitLogin(login, Wide(kScanPassword));
  main_ = app_->WaitMainWindow();
  ASSERT_NE(main_, nullptr);
  grid_ = grid::Find(main_);
  ASSERT_NE(grid_, nullptr);

  MemoryScan classic;
  classic.names.clear();
  classic.needles.clear();
  const std::string fixed_key_password = EncipherText(kScanPassword, config::kFixedKey);
  // The card's cipher text, a stretch from its middle: its start is the header row's, which says
  // little, and a needle of 48 bytes occurs nowhere by chance.
  const std::string cipher = EncipherText(ScanCells(), kScanPassword);
  classic.Add(fixed_key_password);
  classic.Add(kScanSerial);
  classic.Add(cipher.substr(cipher.size() / 2, 48));
  classic.Add(kScanPassword);  // the last two needles count as "the password"
  std::string found;
  const auto [before, password_before] = classic.Count(app_->pid(), &found);
  EXPECT_GT(before + password_before, 0u) << "the scan does not see the classic file: " << found;

  app_->PostCommand(main_, kCmdUpgradeStore);
  std::optional<MsgBox> question = app_->WaitMessageBox();
  ASSERT_TRUE(question.has_value());
  app_->Press(*question, IDYES);
  HWND input = app_->WaitTopWindow(L"升级为强加密", L"TessalyInput");
  ASSERT_NE(input, nullptr);
  HWND edit = FindWindowExW(input, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  App::SetEditText(edit, Wide(kScanPassword));
  App::Click(App::Child(input, IDOK));
  std::optional<MsgBox> done = app_->WaitMessageBox(20000);
  ASSERT_TRUE(done.has_value());
  EXPECT_NE(done->text.find(L"升级成功"), std::wstring::npos) << Utf8(done->text);
  app_->Press(*done, IDOK);
  ASSERT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);

  app_->PostCommand(main_, kCmdLock);
  ASSERT_NE(WaitLocked(), nullptr);
  Pause(300);
  found.clear();
  const auto [after, password_after] = classic.Count(app_->pid(), &found);
  EXPECT_EQ(after + password_after, 0u) << "left after the upgrade and the lock: " << found;
  const auto [codes, password] = MemoryScan().Count(app_->pid(), &found);
  EXPECT_EQ(codes + password, 0u) << found;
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
