// Output by coordinate in the real program: Wine's own notepad in front, the coordinate hotkey,
// coordinates typed into the box and Enter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/session/main_form.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/ui/coordinate_box_form.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

constexpr wchar_t kBoxClass[] = L"TessalyCoordinateBox";
constexpr wchar_t kBoxCaption[] = L"按坐标输出";

// The cards, each with columns A-D and rows 1-9; the cell in row r under column c of a card of
// prefix p holds "p<r><c>" (c as 1-4), so every code is the coordinate's own. By default one card
// "工行" of prefix "k".
struct CoordinateCard {
  std::string name;
  std::string prefix;
};

std::string CoordinateStore(const std::string& output_lines = "",
                            const std::vector<CoordinateCard>& cards = {{"工行", "k"}}) {
  std::string store = "[配置]\r\n密码=" + EncipherText("pw", config::kFixedKey) +
                      "\r\n是否总在最前=假\r\n备份提示=假\r\n升级提示=假\r\n窗口顶边=10\r\n窗口左边=10\r\n";
  const auto section = [&](const char* name, auto value_of) {
    store += std::string("[") + name + "]\r\n";
    for (const CoordinateCard& card : cards) store += card.name + "=" + value_of(card) + "\r\n";
  };
  section("序列号", [](const CoordinateCard& card) { return "S-" + card.prefix; });
  section("数据", [](const CoordinateCard& card) {
    std::string cells = ",A,B,C,D,";
    for (int r = 1; r <= 9; ++r) {
      cells += std::to_string(r) + ",";
      for (int c = 1; c <= 4; ++c)
        cells += card.prefix + std::to_string(r) + std::to_string(c) + ",";
    }
    return EncipherText(cells, "pw");
  });
  section("分隔符", [](const CoordinateCard&) { return std::string(","); });
  section("行数", [](const CoordinateCard&) { return std::string("9"); });
  section("列数", [](const CoordinateCard&) { return std::string("4"); });
  section("行高", [](const CoordinateCard&) { return std::string("18"); });
  section("列宽", [](const CoordinateCard&) { return std::string("40"); });
  return store + "[输出]\r\n" + output_lines;
}

struct FoundWindow {
  DWORD pid;
  HWND hwnd;
};

BOOL CALLBACK FindNotepadWindow(HWND hwnd, LPARAM lp) {
  auto* found = reinterpret_cast<FoundWindow*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != found->pid || !IsWindowVisible(hwnd)) return TRUE;
  found->hwnd = hwnd;
  return FALSE;
}

// Wine's own notepad, a program of its own: the keys reach it the way they reach a browser.
class Notepad {
 public:
  Notepad() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"notepad.exe";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi_))
      return;
    FoundWindow found{pi_.dwProcessId, nullptr};
    WaitUntil(
        [&] {
          found.hwnd = nullptr;
          EnumWindows(FindNotepadWindow, reinterpret_cast<LPARAM>(&found));
          return found.hwnd != nullptr;
        },
        10000);
    hwnd_ = found.hwnd;
    if (hwnd_) edit_ = FindWindowExW(hwnd_, nullptr, L"Edit", nullptr);
    if (hwnd_) MoveWindow(hwnd_, 420, 300, 480, 320, TRUE);
  }
  ~Notepad() {
    if (pi_.hProcess) {
      TerminateProcess(pi_.hProcess, 0);
      WaitForSingleObject(pi_.hProcess, 5000);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  Notepad(const Notepad&) = delete;
  Notepad& operator=(const Notepad&) = delete;

  bool ok() const { return edit_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // In front with the caret in its text, by a real click as a user would.
  bool Focus() {
    RECT r{};
    GetWindowRect(edit_, &r);
    if (!MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2)) return false;
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    return WaitUntil([&] { return GetForegroundWindow() == hwnd_; }, 5000);
  }
  std::wstring Text() const {
    wchar_t buffer[512] = {};
    DWORD_PTR got = 0;
    SendMessageTimeoutW(edit_, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, &got);
    return std::wstring(buffer, got);
  }
  bool WaitText(const std::wstring& expected) const {
    std::wstring seen;
    if (WaitUntil([&] { return (seen = Text()) == expected; }, 8000)) return true;
    ADD_FAILURE() << "notepad holds " << Utf8(seen) << " instead of " << Utf8(expected);
    return false;
  }

 private:
  PROCESS_INFORMATION pi_{};
  HWND hwnd_ = nullptr;
  HWND edit_ = nullptr;
};

// Typed as a user types: one key after the other, no Shift (lower case), a space as itself.
void TypeKeys(const std::string& keys) {
  for (char c : keys) {
    SendKey(c == ' ' ? static_cast<WORD>(VK_SPACE)
                     : static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    Pause(30);
  }
}

class CoordinateTest : public ::testing::Test {
 protected:
  void Start(const std::string& output_lines = "",
             const std::vector<CoordinateCard>& cards = {{"工行", "k"}}) {
    ASSERT_TRUE(WaitUntil([] { return !shell::HotkeyTaken(VK_F4); }, 5000));
    box_.emplace(Sandbox::WithStore(CoordinateStore(output_lines, cards)));
    app_.emplace(App::Start(*box_));
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"pw");
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(WaitUntil([] { return shell::HotkeyTaken(VK_F4); }, kDefaultTimeoutMs));
    EXPECT_TRUE(shell::MenuChecked(main_, kCmdCoordOutput));
  }

  HWND OpenBox(Notepad& pad) {
    EXPECT_TRUE(pad.Focus());
    SendKey(VK_F4);
    HWND box = app_->WaitTopWindow(kBoxCaption, kBoxClass);
    if (box) {
      EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box; }, 3000));
    }
    return box;
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
};

TEST_F(CoordinateTest, TheHotkeyTheCoordinatesAndEnterTypeExactlyTheirCodesIntoNotepad) {
  Start();
  Notepad pad;
  ASSERT_TRUE(pad.ok());
  HWND box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindowEnabled(App::Child(box, kCbOutput)));
  TypeKeys("b3 d7");
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(box, kCbPreview)) ==
                                     Wide("B3 ●●●  D7 ●●●"); },
                        3000));
  EXPECT_TRUE(IsWindowEnabled(App::Child(box, kCbOutput)));
  SendKey(VK_RETURN);
  EXPECT_TRUE(pad.WaitText(L"k32k74"));
  EXPECT_TRUE(app_->WaitStatus(main_, " 已按坐标输出：B3 D7", 8000));
  EXPECT_EQ(app_->FindTopWindow(kBoxCaption, kBoxClass), nullptr);
  EXPECT_EQ(GetForegroundWindow(), pad.hwnd());
}

// "工行" shown first; "邮箱" of codes "m<r><c>" second.
const std::vector<CoordinateCard> kBankAndMail = {{"工行", "k"}, {"邮箱", "m"}};

TEST_F(CoordinateTest, OverAWindowWhoseTitleNamesACardTheBoxTypesThatCardsCodes) {
  Start("", kBankAndMail);
  Notepad pad;
  ASSERT_TRUE(pad.ok());
  ASSERT_TRUE(SetWindowTextW(pad.hwnd(), L"邮箱帐号 - 登录"));
  HWND box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(App::WindowText(App::Child(box, kCbCard)), L"邮箱");
  EXPECT_EQ(App::WindowText(App::Child(box, kCbPreview)), L"已选“邮箱”：窗口标题含有卡名");
  EXPECT_TRUE(app_->WaitStatus(main_, " 已选“邮箱”：窗口标题含有卡名", 3000));
  TypeKeys("b3");
  SendKey(VK_RETURN);
  EXPECT_TRUE(pad.WaitText(L"m32"));
  EXPECT_TRUE(app_->WaitStatus(main_, " 已按坐标输出：B3", 8000));
}

TEST_F(CoordinateTest, ACardChosenForAWindowIsPickedForItNextTimeAndTheStoreHoldsNoTitle) {
  Start("", kBankAndMail);
  HWND list = App::Child(main_, kCtlCardList);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, CB_SETCURSEL, 1, 0);
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(kCtlCardList, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
  ASSERT_TRUE(app_->WaitStatus(main_, " 当前密保卡：邮箱", 8000));

  Notepad pad;
  ASSERT_TRUE(pad.ok());
  ASSERT_TRUE(SetWindowTextW(pad.hwnd(), L"网上银行登录"));
  HWND box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  HWND cards = App::Child(box, kCbCard);
  EXPECT_EQ(App::WindowText(cards), L"邮箱");  // nothing known yet: the shown card
  // The user picks the first card in the box's list, types a coordinate and Enter.
  SendMessageW(cards, CB_SETCURSEL, 0, 0);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(kCbCard, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(cards));
  TypeKeys("b3");
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(box, kCbPreview)) ==
                                     Wide("B3 ●●●"); },
                        3000));
  SendKey(VK_RETURN);
  EXPECT_TRUE(pad.WaitText(L"k32"));
  EXPECT_TRUE(app_->WaitStatus(main_, " 已按坐标输出：B3", 8000));

  box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(App::WindowText(App::Child(box, kCbCard)), L"工行");
  EXPECT_EQ(App::WindowText(App::Child(box, kCbPreview)), L"已选“工行”：上次在此窗口使用");
  EXPECT_TRUE(app_->WaitStatus(main_, " 已选“工行”：上次在此窗口使用", 3000));
  SendKey(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return app_->FindTopWindow(kBoxCaption, kBoxClass) == nullptr; },
                        3000));

  const std::string bytes = box_->ReadStoreBytes();
  EXPECT_NE(bytes.find("[窗口卡片]"), std::string::npos);
  EXPECT_EQ(box_->StoreValue("配置", "窗口标题密钥").size(), 64u);
  for (const char* title : {"网上银行登录", "网上银行", "邮箱帐号"}) {
    EXPECT_EQ(bytes.find(title), std::string::npos) << "KWB.ini holds a window's title";
  }
}

TEST_F(CoordinateTest, WithTheTabBoxTickedATabGoesBetweenTheCodes) {
  Start("坐标输出之间按Tab=真\r\n");
  Notepad pad;
  ASSERT_TRUE(pad.ok());
  HWND box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(App::IsChecked(App::Child(box, kCbTab)));
  TypeKeys("a1c9");
  SendKey(VK_RETURN);
  EXPECT_TRUE(pad.WaitText(L"k11\tk93"));
}

TEST_F(CoordinateTest, EscTypesNothingAndAMissingCoordinateGreysOutput) {
  Start();
  Notepad pad;
  ASSERT_TRUE(pad.ok());
  HWND box = OpenBox(pad);
  ASSERT_NE(box, nullptr);
  TypeKeys("b3 e1");
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(box, kCbPreview)) ==
                                     Wide("没有坐标 E1"); },
                        3000));
  EXPECT_FALSE(IsWindowEnabled(App::Child(box, kCbOutput)));
  SendKey(VK_RETURN);
  Pause(500);
  EXPECT_NE(app_->FindTopWindow(kBoxCaption, kBoxClass), nullptr);
  SendKey(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return app_->FindTopWindow(kBoxCaption, kBoxClass) == nullptr; },
                        3000));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == pad.hwnd(); }, 3000));
  Pause(500);
  EXPECT_EQ(pad.Text(), L"");
}

TEST_F(CoordinateTest, WhileLockedTheHotkeyOpensNothing) {
  Start();
  Notepad pad;
  ASSERT_TRUE(pad.ok());
  app_->PostCommand(main_, kCmdLock);
  ASSERT_NE(app_->WaitLoginWindow(), nullptr);
  ASSERT_TRUE(pad.Focus());
  SendKey(VK_F4);
  Pause(1000);
  EXPECT_EQ(app_->FindTopWindow(kBoxCaption, kBoxClass), nullptr);
  TypeKeys("b3");
  SendKey(VK_RETURN);
  Pause(500);
  // Only what the user typed into notepad itself.
  EXPECT_EQ(pad.Text(), L"b3\r\n");
}

TEST_F(CoordinateTest, TheGridMovesToACoordinateTypedIntoIt) {
  Start();
  HWND grid = grid::Find(main_);
  ASSERT_NE(grid, nullptr);
  grid::Click(grid, 1, 1);
  ASSERT_TRUE(app_->WaitStatus(main_, " 当前选中坐标：A1", 8000));
  for (wchar_t ch : std::wstring(L"c7")) PostMessageW(grid, WM_CHAR, ch, 1);
  EXPECT_TRUE(app_->WaitStatus(main_, " 当前选中坐标：C7", 8000));
  const grid::CellPos at = grid::Cursor(grid);
  EXPECT_EQ(at.row, 7);
  EXPECT_EQ(at.col, 3);
  EXPECT_FALSE(grid::Masked(grid, 7, 3));
}

}  // namespace
}  // namespace e2e
