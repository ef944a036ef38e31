#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/output/output_settings.h"
#include "core/session/main_form.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

constexpr wchar_t kSettingsClass[] = L"TessalyOutputSettings";
constexpr wchar_t kSettingsCaption[] = L"修改输出方式窗口";
// The test's own hotkeys, numbered after the probe of shell::HotkeyTaken (0xBF00).
constexpr int kProbeHotkeyId = 0xBF00;

// One card "测试" with rows A, B and columns 1, 2:
//   A1 "aB3!"   A2 "中文Q"
//   B1 "x_y"    B2 "Z9"
// The main window sits at the top left, out of the way of the target windows.
std::string OutputStore(const std::string& output_lines = "") {
  std::string cells;
  for (const char* cell : {"", "1", "2", "A", "aB3!", "中文Q", "B", "x_y", "Z9"})
    cells += std::string(cell) + ",";
  return "[配置]\r\n密码=" + EncipherText("pw", config::kFixedKey) +
         "\r\n是否总在最前=假\r\n备份提示=假\r\n升级提示=假\r\n窗口顶边=10\r\n窗口左边=10\r\n"
         "[序列号]\r\n测试=S1\r\n[数据]\r\n测试=" +
         EncipherText(cells, "pw") +
         "\r\n[分隔符]\r\n测试=,\r\n[行数]\r\n测试=2\r\n[列数]\r\n测试=2\r\n[行高]\r\n测试=18\r\n"
         "[列宽]\r\n测试=40\r\n[输出]\r\n" +
         output_lines;
}

// A real click of the left button at a screen point.
void ClickAt(POINT p) {
  ASSERT_TRUE(MovePointer(p.x, p.y));
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
}

POINT CentreOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class OutputTest : public ::testing::Test {
 protected:
  // Starts on the store, logs in and waits until the start-up hotkeys are in place.
  void Start(const std::string& output_lines = "", std::vector<UINT> held_elsewhere = {}) {
    // The program of an earlier test is gone, and with it its hotkeys: else the wait below could
    // see those and the keys of this test go to nobody.
    for (UINT vk : {UINT{VK_F1}, UINT{VK_F2}}) {
      if (std::find(held_elsewhere.begin(), held_elsewhere.end(), vk) != held_elsewhere.end())
        continue;
      ASSERT_TRUE(WaitUntil([vk] { return !shell::HotkeyTaken(vk); }, 5000))
          << "hotkey " << vk << " still held before the start";
    }
    box_.emplace(Sandbox::WithStore(OutputStore(output_lines)));
    app_.emplace(App::Start(*box_));
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"pw");
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr);
    for (UINT vk : {UINT{VK_F1}, UINT{VK_F2}}) {
      if (std::find(held_elsewhere.begin(), held_elsewhere.end(), vk) != held_elsewhere.end())
        continue;
      // A loaded machine can take seconds to bring the main window up and register its keys.
      ASSERT_TRUE(WaitUntil([vk] { return shell::HotkeyTaken(vk); }, kDefaultTimeoutMs))
          << "hotkey " << vk;
    }
  }

  void PickCell(int row, int col, const char* coordinate) {
    grid::Click(grid_, row, col);
    app_->WaitStatus(main_, std::string(" 当前选中坐标：") + coordinate);
  }

  HWND OpenSettings() {
    app_->PostCommand(main_, kCmdOutputSettings);
    return app_->WaitTopWindow(kSettingsCaption, kSettingsClass);
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
  HWND grid_ = nullptr;
};

TEST_F(OutputTest, KeyOutputTypesMixedCaseSymbolsAndChineseIntoTheFocusedWindow) {
  Start();
  TestWindow target;
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  EXPECT_TRUE(app_->WaitStatus(main_, " 没有选中数据。"));
  EXPECT_TEXT_EQ(target.Text(), L"");

  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  target.WaitText(L"aB3!");

  PickCell(1, 2, "A2");
  ASSERT_TRUE(target.Focus());
  target.Clear();
  SendKey(VK_F1);
  target.WaitText(L"中文Q");

  // With Caps Lock on the text is the same, and Caps Lock is on again afterwards.
  PickCell(2, 1, "B1");
  ASSERT_TRUE(target.Focus());
  target.Clear();
  SendKey(VK_CAPITAL);
  ASSERT_TRUE(WaitUntil([] { return (GetKeyState(VK_CAPITAL) & 1) != 0; }, 2000));
  target.Clear();
  SendKey(VK_F1);
  target.WaitText(L"x_y");
  Pause(400);
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, 0) << "Caps Lock was not restored";
  SendKey(VK_CAPITAL);
  WaitUntil([] { return (GetKeyState(VK_CAPITAL) & 1) == 0; }, 2000);
  app_->Kill();
}

// The 150 ms waits serve the program's messages: a menu command posted after the first typed
// character is handled before the typing ends, not after it.
TEST_F(OutputTest, TheProgramAnswersWhileItTypes) {
  Start();
  TestWindow target;
  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  ASSERT_TRUE(WaitUntil([&] { return !target.Text().empty(); }, 3000));
  app_->PostCommand(main_, kCmdCopyToClipboard);
  ASSERT_TRUE(app_->WaitStatus(main_, " 更改复制到剪切板成功！"));
  EXPECT_NE(target.Text(), L"aB3!") << "the command waited for the typing";
  target.WaitText(L"aB3!");
  app_->Kill();
}

// A second press while the code is typed is dropped, not typed into the middle of the first.
TEST_F(OutputTest, APressDuringKeyOutputDoesNotTypeTheCodeAgain) {
  Start();
  TestWindow target;
  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  SendKey(VK_F1);
  target.WaitText(L"aB3!");
  Pause(800);
  EXPECT_TEXT_EQ(target.Text(), L"aB3!");

  // Done typing, the next press types it again.
  SendKey(VK_F1);
  target.WaitText(L"aB3!aB3!");
  app_->Kill();
}

// Quitting in the middle of a key output ends it there: the rest of the code does not go out
// in one burst as the program closes.
TEST_F(OutputTest, QuittingDuringKeyOutputStopsTheTyping) {
  Start();
  TestWindow target;
  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  ASSERT_TRUE(WaitUntil([&] { return !target.Text().empty(); }, 3000));
  app_->PostCommand(main_, kCmdExit);
  EXPECT_EQ(app_->WaitExit(), 0);
  Pause(800);
  const std::wstring typed = target.Text();
  EXPECT_LT(typed.size(), 4u) << Utf8(typed);
  EXPECT_EQ(std::wstring(L"aB3!").substr(0, typed.size()), typed) << Utf8(typed);
}

// Driver-side: from the injection of F1 to the first character in the edit box.
TEST_F(OutputTest, TimeFromTheHotkeyToTheFirstTypedCharacter) {
  Start();
  TestWindow target;
  PickCell(1, 1, "A1");
  std::vector<double> ms;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  for (int run = 0; run < 9; ++run) {
    ASSERT_TRUE(target.Focus());
    target.Clear();
    QueryPerformanceCounter(&t0);
    SendKey(VK_F1);
    bool seen = false;
    for (int spin = 0; spin < 5000 && !seen; ++spin) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      seen = GetWindowTextLengthW(target.edit()) > 0;
    }
    QueryPerformanceCounter(&t1);
    ASSERT_TRUE(seen) << "run " << run;
    ms.push_back(1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                 static_cast<double>(freq.QuadPart));
    target.WaitText(L"aB3!");
  }
  std::sort(ms.begin(), ms.end());
  std::printf("[ measure  ] hotkey F1 to first typed character: median %.1f ms (min %.1f, max %.1f,"
              " %zu runs)\n",
              ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
  RecordProperty("hotkey_to_first_char_median_ms", static_cast<int>(ms[ms.size() / 2] + 0.5));
  app_->Kill();
}

TEST_F(OutputTest, DirectOutputPostsToTheWindowUnderThePointerNotToTheFocus) {
  Start();
  TestWindow focused;
  TestWindow pointed(520, 20, 440, 300);
  ASSERT_TRUE(focused.Focus());
  const POINT c = pointed.EditCenter();
  ASSERT_TRUE(MovePointer(c.x, c.y));
  // No cell picked yet: the status text of direct output, without the full stop.
  SendKey(VK_F2);
  EXPECT_TRUE(app_->WaitStatus(main_, " 没有选中数据"));

  PickCell(1, 2, "A2");
  ASSERT_TRUE(focused.Focus());
  ASSERT_TRUE(MovePointer(c.x, c.y));
  SendKey(VK_F2);
  pointed.WaitText(L"中文Q");
  EXPECT_TEXT_EQ(focused.Text(), L"");
  app_->Kill();
}

TEST_F(OutputTest, WaitOutputTypesOnceThePointerHasRested) {
  Start("是否激活等待输出=真\r\n等待时间=300\r\n");
  TestWindow target;
  const POINT c = target.EditCenter();
  ASSERT_TRUE(target.Focus());
  ASSERT_TRUE(MovePointer(c.x, c.y));
  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  target.WaitText(L"aB3!", 5000);
  // Once per arming: the resting pointer does not type it again.
  Pause(1000);
  EXPECT_TEXT_EQ(target.Text(), L"aB3!");
  app_->Kill();
}

TEST_F(OutputTest, WaitOutputTheDirectWayPostsWhereThePointerRests) {
  Start("是否激活等待输出=真\r\n等待时间=300\r\n等待输出方式=直接输出\r\n");
  TestWindow focused;
  TestWindow pointed(520, 20, 440, 300);
  ASSERT_TRUE(focused.Focus());
  const POINT c = pointed.EditCenter();
  ASSERT_TRUE(MovePointer(c.x, c.y));
  PickCell(2, 2, "B2");
  pointed.WaitText(L"Z9", 5000);
  EXPECT_TEXT_EQ(focused.Text(), L"");
  app_->Kill();
}

TEST_F(OutputTest, TheClipboardWayCopiesEachPickedCell) {
  Start();
  ClearClipboard();
  app_->PostCommand(main_, kCmdCopyToClipboard);
  ASSERT_TRUE(app_->WaitStatus(main_, " 更改复制到剪切板成功！"));
  shell::WaitStoreValue(*box_, sec::kOutput, key::kCopyToClipboard, "真");
  grid::Click(grid_, 1, 2);
  EXPECT_TRUE(WaitUntil([] { return ClipboardUnicode() == L"中文Q"; }, 3000))
      << Utf8(ClipboardUnicode());
  grid::Click(grid_, 2, 1);
  EXPECT_TRUE(WaitUntil([] { return ClipboardUnicode() == L"x_y"; }, 3000))
      << Utf8(ClipboardUnicode());
  app_->Kill();
}

TEST_F(OutputTest, AKeyHeldByAnotherProgramIsReportedAndCanBeTakenLater) {
  ASSERT_TRUE(RegisterHotKey(nullptr, kProbeHotkeyId + 1, 0, VK_F1));
  Start("", {VK_F1});
  // Direct output on F2 registered, key output on F1 refused: no leading space.
  EXPECT_TRUE(app_->WaitStatus(main_, "热键F1注册失败！"));
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdKeyOutput));

  // The menu shows it on: the first toggle switches it off, the second tries again.
  app_->PostCommand(main_, kCmdKeyOutput);
  EXPECT_TRUE(app_->WaitStatus(main_, " 已卸载热键F1！"));
  app_->PostCommand(main_, kCmdKeyOutput);
  std::optional<MsgBox> box = app_->WaitMessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_TEXT_EQ(box->text, L"注册热键F1失败！");
  app_->Press(*box, IDOK);
  EXPECT_FALSE(shell::MenuChecked(main_, kCmdKeyOutput));
  EXPECT_EQ(box_->StoreValue(sec::kOutput, key::kKeyHotkeyOn), "假");

  // Once the other program lets go, switching on works and F1 types.
  UnregisterHotKey(nullptr, kProbeHotkeyId + 1);
  app_->PostCommand(main_, kCmdKeyOutput);
  EXPECT_TRUE(app_->WaitStatus(main_, " 注册热键F1成功！"));
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdKeyOutput));
  shell::WaitStoreValue(*box_, sec::kOutput, key::kKeyHotkeyOn, "真");
  TestWindow target;
  PickCell(1, 1, "A1");
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F1);
  target.WaitText(L"aB3!");
  app_->Kill();
}

TEST_F(OutputTest, TheSettingsWindowSwapsF1AndF2AndBothKeepWorking) {
  Start();
  HWND settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  HWND key_combo = App::Child(settings, kOsKeyCombo);
  HWND direct_combo = App::Child(settings, kOsDirectCombo);
  ASSERT_NE(key_combo, nullptr);
  ASSERT_NE(direct_combo, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(key_combo), L"F1");
  EXPECT_TEXT_EQ(App::WindowText(direct_combo), L"F2");
  EXPECT_TRUE(App::IsChecked(App::Child(settings, kOsKeyCheck)));
  EXPECT_FALSE(App::IsChecked(App::Child(settings, kOsClipboardCheck)));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(settings, kOsWaitTime)), L"800");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(settings, kOsWaitWayCombo)), L"按键输出");
  Pause(500);  // painted before the picture is taken
  Screenshot("output-settings");

  // The same key twice is refused and the window stays.
  SendMessageW(direct_combo, CB_SETCURSEL, 0, 0);
  App::Click(App::Child(settings, kOsSave));
  std::optional<MsgBox> box = app_->WaitMessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_TEXT_EQ(box->text, L"两处热键不能相同！");
  app_->Press(*box, IDOK);
  EXPECT_TRUE(IsWindowVisible(settings));

  // A click on the text of line 4 ticks its box.
  ClickAt(CentreOf(App::Child(settings, kOsClipboardLabel)));
  EXPECT_TRUE(WaitUntil([&] { return App::IsChecked(App::Child(settings, kOsClipboardCheck)); },
                        2000));

  SendMessageW(key_combo, CB_SETCURSEL, 1, 0);
  App::Click(App::Child(settings, kOsSave));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }, 5000));
  EXPECT_TRUE(app_->WaitStatus(main_, " 修改输出方式完毕！"));
  EXPECT_EQ(box_->StoreValue(sec::kOutput, key::kKeyHotkeyCode), "113");
  EXPECT_EQ(box_->StoreValue(sec::kOutput, key::kDirectHotkeyCode), "112");
  EXPECT_EQ(box_->StoreValue(sec::kOutput, key::kCopyToClipboard), "真");
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdCopyToClipboard));

  TestWindow focused;
  TestWindow pointed(520, 20, 440, 300);
  PickCell(1, 1, "A1");
  ASSERT_TRUE(focused.Focus());
  const POINT c = pointed.EditCenter();
  ASSERT_TRUE(MovePointer(c.x, c.y));
  SendKey(VK_F2);  // key output now
  focused.WaitText(L"aB3!");
  SendKey(VK_F1);  // direct output now
  pointed.WaitText(L"aB3!");
  EXPECT_TEXT_EQ(focused.Text(), L"aB3!");
  app_->Kill();
}

// Direct output asks for key output's F1, key output for an F7 that another program holds: the
// save is refused whole, so both ways keep their keys, in the menu, on disk and at the keyboard.
TEST_F(OutputTest, ASettingsSaveWithARefusedKeyChangesNothing) {
  Start();
  const std::string store_before = box_->ReadStoreBytes();
  ASSERT_TRUE(RegisterHotKey(nullptr, kProbeHotkeyId + 2, 0, VK_F7));
  HWND settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  SendMessageW(App::Child(settings, kOsDirectCombo), CB_SETCURSEL, 0, 0);
  SendMessageW(App::Child(settings, kOsKeyCombo), CB_SETCURSEL, 6, 0);
  SendMessageW(App::Child(settings, kOsClipboardCheck), BM_SETCHECK, BST_CHECKED, 0);
  App::Click(App::Child(settings, kOsSave));
  std::optional<MsgBox> box = app_->WaitMessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_TEXT_EQ(box->text, L"注册热键F7失败！");
  app_->Press(*box, IDOK);
  EXPECT_TRUE(IsWindowVisible(settings));
  UnregisterHotKey(nullptr, kProbeHotkeyId + 2);

  EXPECT_EQ(box_->ReadStoreBytes(), store_before);
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdKeyOutput));
  EXPECT_TRUE(shell::MenuChecked(main_, kCmdDirectOutput));
  EXPECT_FALSE(shell::MenuChecked(main_, kCmdCopyToClipboard));
  EXPECT_FALSE(shell::HotkeyTaken(VK_F7)) << "the refused key was left registered";

  TestWindow focused;
  TestWindow pointed(520, 20, 440, 300);
  PickCell(1, 1, "A1");
  ASSERT_TRUE(focused.Focus());
  const POINT c = pointed.EditCenter();
  ASSERT_TRUE(MovePointer(c.x, c.y));
  SendKey(VK_F1);  // still key output
  focused.WaitText(L"aB3!");
  SendKey(VK_F2);  // still direct output
  pointed.WaitText(L"aB3!");
  EXPECT_TEXT_EQ(focused.Text(), L"aB3!");
  app_->Kill();
}

}  // namespace
}  // namespace e2e
