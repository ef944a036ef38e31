#include <gtest/gtest.h>

#include "core/app/login.h"
#include "e2e/driver.h"

namespace e2e {
namespace {

TEST(Smoke, MainWindowShowsWelcomeAndClosesCleanly) {
  Sandbox box;
  App app = App::Start(box);
  // A first start logs in with the empty password.
  HWND login = app.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  App::Click(App::Child(login, tessaly::kCtlLoginButton));
  HWND main = app.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(main), L"Tessaly V5.2");
  EXPECT_TEXT_EQ(app.StatusText(main), L" 欢迎使用本软件！");
  Screenshot("smoke-main");

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitExit(5000), 0);
}

// The rest of the suite relies on these paths of Wine; a broken prefix shows up here first.
TEST(Harness, InjectedKeysReachTheFocusedTestWindow) {
  TestWindow target;
  ASSERT_TRUE(target.Focus());
  const POINT c = target.EditCenter();
  ASSERT_TRUE(MovePointer(c.x, c.y));
  EXPECT_EQ(WindowFromPoint(c), target.edit());
  for (WORD vk : {WORD{'A'}, WORD{'3'}, WORD{VK_SPACE}, WORD{'Z'}}) SendKey(vk);
  target.WaitText(L"a3 z");
}

TEST(Harness, ClipboardAndRegistryRoundTrip) {
  SetClipboardUnicode(L"工行 A1");
  EXPECT_TEXT_EQ(ClipboardUnicode(), L"工行 A1");
  EXPECT_TEXT_EQ(ClipboardAnsi(), "工行 A1");

  CleanKowab clean;
  EXPECT_FALSE(ReadKowabValue().has_value());
  WriteKowabValue(L"56,85,81,7E,");
  EXPECT_EQ(ReadKowabValue(), std::optional<std::wstring>(L"56,85,81,7E,"));
  DeleteKowabKey();
  EXPECT_FALSE(ReadKowabValue().has_value());
}

}  // namespace
}  // namespace e2e
