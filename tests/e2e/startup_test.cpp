#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "build_config.h"
#include "core/app/startup.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "e2e/driver.h"
#include "e2e/main_client.h"
#include "unit/foreign_store.h"

namespace e2e {
namespace {

using namespace tessaly;
using shell::MenuChecked;
using shell::MenuEnabled;

// A backup beside the store keeps the first activation's reminder quiet.
Sandbox WithQuietReminder(Sandbox box) {
  CopyFileW(box.StorePath().c_str(), (box.path() / L"KWB.ini.bak").c_str(), FALSE);
  return box;
}

using shell::kCentredLeft;
using shell::kCentredTop;

TEST(Startup, FirstStartLogsInWithTheEmptyPasswordToACentredWelcome) {
  CleanKowab clean;
  Sandbox box;
  App app = App::Start(box);
  HWND login = app.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(login), L"Tessaly V5.2");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(login, kCtlLoginLabel2)),
                 L"温馨提示：初次登录密码为空，请登陆后修改。");
  EXPECT_FALSE(App::IsChecked(App::Child(login, kCtlAutoLoginCheck)));
  const RECT lr = shell::WindowRectOf(login);
  EXPECT_EQ(lr.left, kLoginLeft);
  EXPECT_EQ(lr.top, kLoginTop);

  App::Click(App::Child(login, kCtlLoginButton));
  HWND main = app.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !app.FindTopWindow(nullptr, L"TessalyLogin"); }, 3000))
      << "the login window is still shown";
  EXPECT_TEXT_EQ(app.StatusText(main), L" 欢迎使用本软件！");
  EXPECT_TRUE(app.NoMessageBoxFor(1500)) << "a first start has no backup to remind of";
  Screenshot("startup-first-main");

  const RECT r = shell::WindowRectOf(main);
  EXPECT_EQ(r.left, kCentredLeft);
  EXPECT_EQ(r.top, kCentredTop);
  EXPECT_EQ(r.right - r.left, kMainWidth);
  EXPECT_EQ(r.bottom - r.top, kMainHeight);
  EXPECT_TRUE(shell::IsTopmost(main));

  EXPECT_EQ(shell::MenuState(main, kCmdBackupReminder), kMenuExists | kMenuEnabled);
  EXPECT_TRUE(MenuChecked(main, kCmdAlwaysOnTop));
  EXPECT_FALSE(MenuChecked(main, kCmdAutoLogin));
  EXPECT_TRUE(MenuChecked(main, kCmdKeyOutput));
  EXPECT_TRUE(MenuChecked(main, kCmdDirectOutput));
  EXPECT_FALSE(MenuChecked(main, kCmdAllCellsVisible));
  EXPECT_TRUE(MenuChecked(main, kCmdSelectedCellVisible));
  EXPECT_FALSE(MenuEnabled(main, kCmdSave));
  EXPECT_FALSE(MenuEnabled(main, kCmdDiscard));
  EXPECT_EQ(shell::MenuState(main, 4242), 0);

  // The position is the only thing the first run writes; automatic login stays off.
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowTop, std::to_string(kCentredTop));
  shell::WaitStoreValue(box, sec::kConfig, key::kWindowLeft, std::to_string(kCentredLeft));
  EXPECT_FALSE(box.StoreHasKey(sec::kConfig, key::kAutoLogin));
  EXPECT_FALSE(ReadKowabValue().has_value());

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitExit(5000), 0);
}

TEST(Startup, WrongPasswordIsRefusedByButtonAndByEnter) {
  CleanKowab clean;
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  const std::string before = box.ReadStoreBytes();
  App app = App::Start(box);
  HWND login = app.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  HWND password = App::Child(login, kCtlPasswordBox);

  shell::SubmitLogin(login, L"Demo");
  std::optional<MsgBox> refusal = app.WaitMessageBox();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_TEXT_EQ(refusal->text, L"密码错误！");
  EXPECT_TRUE(refusal->HasButton(IDOK));
  EXPECT_FALSE(refusal->HasButton(IDCANCEL));
  app.Press(*refusal, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return shell::TextLength(password) == 0; }, 2000))
      << "the password box was not emptied";

  App::SetEditText(password, L"dem");
  ASSERT_EQ(shell::TextLength(password), 3);
  PostMessageW(password, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(password, WM_KEYUP, VK_RETURN, 0);
  refusal = app.WaitMessageBox();
  ASSERT_TRUE(refusal.has_value()) << "Enter in the password box did not try to log in";
  EXPECT_TEXT_EQ(refusal->text, L"密码错误！");
  app.Press(*refusal, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return shell::TextLength(password) == 0; }, 2000));
  EXPECT_EQ(app.FindTopWindow(nullptr, L"TessalyMain"), nullptr);
  EXPECT_EQ(box.ReadStoreBytes(), before) << "a refused login changed the store";

  App::SetEditText(password, L"demo");
  PostMessageW(password, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(password, WM_KEYUP, VK_RETURN, 0);
  HWND main = app.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(MenuChecked(main, kCmdAutoLogin));
  EXPECT_FALSE(ReadKowabValue().has_value());
  EXPECT_FALSE(box.StoreHasKey(sec::kConfig, key::kAutoLogin));

  app.Kill();
}

TEST(Startup, ExitOnTheLoginWindowEndsWithCodeZeroAndWritesNothing) {
  CleanKowab clean;
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  const std::string before = box.ReadStoreBytes();
  for (bool by_close_box : {false, true}) {
    App app = App::Start(box);
    HWND login = app.WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    App::SetEditText(App::Child(login, kCtlPasswordBox), L"demo");
    if (by_close_box) {
      PostMessageW(login, WM_CLOSE, 0, 0);
    } else {
      App::Click(App::Child(login, kCtlLoginExit));
    }
    EXPECT_EQ(app.WaitExit(5000), 0) << (by_close_box ? "close box" : "退出");
  }
  EXPECT_EQ(box.ReadStoreBytes(), before);
  EXPECT_FALSE(ReadKowabValue().has_value());
}

// Ctrl+A in the main window asks for the password in a box that says what it is for; the right
// password turns automatic login on, and the next start logs in by itself.
TEST(Startup, CtrlAAsksForThePasswordSayingWhatItIsForAndTurnsAutomaticLoginOn) {
  CleanKowab clean;
  Sandbox box = WithQuietReminder(Sandbox::WithFixture("KWB-demo.ini"));
  {
    App app = App::Start(box);
    HWND login = app.WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"demo");
    HWND main = app.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(MenuChecked(main, kCmdAutoLogin));
    ASSERT_TRUE(WaitUntil(
        [&] { return SetForegroundWindow(main) && GetForegroundWindow() == main; }, 3000));
    SendKeyWith(VK_CONTROL, 'A');
    HWND input = app.WaitTopWindow(L"请输入密码", L"TessalyInput");
    ASSERT_NE(input, nullptr);
    HWND prompt = FindWindowExW(input, nullptr, L"Static", nullptr);
    ASSERT_NE(prompt, nullptr);
    EXPECT_TEXT_EQ(App::WindowText(prompt),
                   "请输入密码\r\n密码正确即设置自动登陆，以后启动时不再询问密码。");
    Screenshot("auto-login-password-box");
    HWND edit = FindWindowExW(input, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    App::SetEditText(edit, L"demo");
    App::Click(App::Child(input, IDOK));
    ASSERT_TRUE(app.WaitStatus(main, " 已设置自动登陆。"));
    EXPECT_TRUE(MenuChecked(main, kCmdAutoLogin));
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(app.WaitExit(5000), 0);
  }
  App again = App::Start(box);
  HWND main = again.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(again.FindTopWindow(nullptr, L"TessalyLogin"), nullptr);
  again.Kill();
}

// Automatic login ticked at the login is honoured at the next start; the registry holds the
// value protected for this user, never the cipher text that the store's fixed key would open.
TEST(Startup, AutomaticLoginFromTheLoginWindowIsHonouredAtTheNextStart) {
  CleanKowab clean;
  Sandbox box = WithQuietReminder(Sandbox::WithFixture("KWB-demo.ini"));
  {
    App app = App::Start(box);
    HWND login = app.WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"demo", /*tick_auto_login=*/true);
    HWND main = app.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(MenuChecked(main, kCmdAutoLogin));
    shell::WaitStoreValue(box, sec::kConfig, key::kAutoLogin, "真");
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(app.WaitExit(5000), 0);
  }

  const std::optional<std::wstring> stored = ReadKowabValue();
  ASSERT_TRUE(stored.has_value()) << "no automatic-login value in HKCU\\Software\\Kowab";
  const std::wstring plain_cipher = Wide(EncipherText("demo", config::kFixedKey));
  EXPECT_EQ(stored->find(plain_cipher), std::wstring::npos) << Utf8(*stored);
  EXPECT_EQ(stored->find(L','), std::wstring::npos) << Utf8(*stored);
  EXPECT_GT(stored->size(), 2 * plain_cipher.size());

  App again = App::Start(box);
  HWND main = again.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(again.FindTopWindow(nullptr, L"TessalyLogin"), nullptr);
  EXPECT_TRUE(MenuChecked(main, kCmdAutoLogin));
  EXPECT_TRUE(again.NoMessageBoxFor(1000));
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kAutoLogin), "真");
  Screenshot("startup-auto-login");
  again.Kill();
}

// A store saved by an editor as UTF-16 or UTF-8 is not opened with the empty password as if it
// were empty: the program says what is wrong and ends without writing a byte.
TEST(Startup, AStoreThatIsNotGbkIsToldAndLeftAsItWas) {
  CleanKowab clean;
  for (const std::size_t which : {0u, 3u}) {
    const tessaly::testing::ForeignStore& foreign = tessaly::testing::ForeignStores()[which];
    SCOPED_TRACE(foreign.name);
    Sandbox box = Sandbox::WithStore(foreign.bytes, which == 0 ? "utf16" : "utf8");
    App app = App::Start(box);
    std::optional<MsgBox> told = app.WaitMessageBox(kDefaultTimeoutMs);
    ASSERT_TRUE(told.has_value());
    EXPECT_TEXT_EQ(told->text, kStoreNotGbkMessage);
    EXPECT_TRUE(told->HasButton(IDOK));
    EXPECT_EQ(app.FindTopWindow(nullptr, L"TessalyLogin"), nullptr);
    EXPECT_EQ(app.FindTopWindow(nullptr, L"TessalyMain"), nullptr);
    app.Press(*told, IDOK);
    EXPECT_EQ(app.WaitExit(5000), 1);
    EXPECT_EQ(box.ReadStoreBytes(), foreign.bytes);
  }
}

// Earlier versions stored the cipher text of the password itself. Such a value still logs in
// when it deciphers to the stored password, and is then written again protected.
TEST(Startup, AClassicAutomaticLoginValueLogsInAndIsWrittenAgainProtected) {
  CleanKowab clean;
  Sandbox box = WithQuietReminder(Sandbox::WithFixture("KWB-demo.ini"));
  std::string bytes = box.ReadStoreBytes();
  const std::string on_top = "是否总在最前=假\r\n";
  ASSERT_NE(bytes.find(on_top), std::string::npos);
  bytes.insert(bytes.find(on_top) + on_top.size(), "自动登陆=真\r\n");
  box.WriteStoreBytes(bytes);
  ASSERT_EQ(box.StoreValue(sec::kConfig, key::kAutoLogin), "真");
  const std::wstring classic = Wide(EncipherText("demo", config::kFixedKey));
  WriteKowabValue(classic);

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    App app = App::Start(box);
    HWND main = app.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(app.FindTopWindow(nullptr, L"TessalyLogin"), nullptr);
    EXPECT_TRUE(app.NoMessageBoxFor(1000));
    EXPECT_TRUE(MenuChecked(main, kCmdAutoLogin));
    EXPECT_EQ(box.StoreValue(sec::kConfig, key::kAutoLogin), "真");
    const std::optional<std::wstring> stored = ReadKowabValue();
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(*stored, classic);
    EXPECT_EQ(stored->find(L','), std::wstring::npos) << Utf8(*stored);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.WaitExit(5000), 0);
  }
}

struct RefusedValue {
  const char* name;
  std::wstring (*make)(const std::wstring& protected_value);
};

class StartupRefusesAutoLogin : public ::testing::TestWithParam<RefusedValue> {};

// A value that does not unprotect reads as empty, which is not the password "demo": the start-up
// says "密码错误", switches automatic login off and asks for the password.
TEST_P(StartupRefusesAutoLogin, WhenTheRegistryValueDoesNotUnprotect) {
  CleanKowab clean;
  Sandbox box = WithQuietReminder(Sandbox::WithFixture("KWB-demo.ini"));
  {
    App app = App::Start(box);
    HWND login = app.WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"demo", /*tick_auto_login=*/true);
    ASSERT_NE(app.WaitMainWindow(), nullptr);
    shell::WaitStoreValue(box, sec::kConfig, key::kAutoLogin, "真");
    app.Kill();
  }
  const std::optional<std::wstring> good = ReadKowabValue();
  ASSERT_TRUE(good.has_value());
  WriteKowabValue(GetParam().make(*good));

  App app = App::Start(box);
  std::optional<MsgBox> refusal = app.WaitMessageBox(kDefaultTimeoutMs);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_TEXT_EQ(refusal->text, L"密码错误");
  EXPECT_TRUE(refusal->HasButton(IDOK));
  EXPECT_FALSE(refusal->HasButton(IDCANCEL));
  app.Press(*refusal, IDOK);
  HWND login = app.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(box.StoreValue(sec::kConfig, key::kAutoLogin), "假");
  EXPECT_EQ(app.FindTopWindow(nullptr, L"TessalyMain"), nullptr);

  shell::SubmitLogin(login, L"demo");
  HWND main = app.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(MenuChecked(main, kCmdAutoLogin)) << "the tick was left off this time";
  app.Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Values, StartupRefusesAutoLogin,
    ::testing::Values(
        // A digit of the signature at the blob's end: Wine, unlike Windows, ignores changes to
        // the blob's header (which leave the plain text as it was).
        RefusedValue{"OneDigitChanged",
                     [](const std::wstring& v) {
                       std::wstring changed = v;
                       wchar_t& digit = changed[changed.size() - 10];
                       digit = digit == L'0' ? L'1' : L'0';
                       return changed;
                     }},
        RefusedValue{"ClassicValueOfAnotherPassword",
                     [](const std::wstring&) {
                       return Wide(tessaly::EncipherText("older", tessaly::config::kFixedKey));
                     }},
        RefusedValue{"Cut",
                     [](const std::wstring& v) { return v.substr(0, v.size() - 8); }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
