#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "e2e/driver.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

struct ClassQuery {
  const wchar_t* cls;
  std::vector<HWND> found;
};

// A named procedure: a lambda has no stdcall conversion in the i686 build.
BOOL CALLBACK CollectOfClass(HWND w, LPARAM p) {
  auto* query = reinterpret_cast<ClassQuery*>(p);
  if (IsWindowVisible(w) && App::ClassName(w) == query->cls) query->found.push_back(w);
  return TRUE;
}

// Visible top-level windows of the class, of any process.
std::vector<HWND> TopWindowsOfClass(const wchar_t* cls) {
  ClassQuery q{cls, {}};
  EnumWindows(CollectOfClass, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

bool IsForeground(HWND w) {
  return WaitUntil([&] { return GetForegroundWindow() == w && !IsIconic(w); }, 5000);
}

// A second start on the same KWB.ini, while the first shows its login window, again while its
// main window is minimised behind another program and again while it is locked, ends with 0 and brings the first forward; the
// store is not touched by it.
TEST(SingleInstance, ASecondStartOfTheSameStoreBringsTheFirstForwardAndEnds) {
  CleanKowab clean;
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  CopyFileW(box.StorePath().c_str(), (box.path() / L"KWB.ini.bak").c_str(), FALSE);
  TestWindow elsewhere;

  App first = App::Start(box);
  HWND login = first.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(elsewhere.Focus());
  const std::string before = box.ReadStoreBytes();

  App second = App::Start(box);
  EXPECT_EQ(second.WaitExit(10000), 0);
  EXPECT_TRUE(IsForeground(login)) << "the first instance's login window is not in front";
  EXPECT_EQ(TopWindowsOfClass(L"TessalyLogin"), std::vector<HWND>{login});
  EXPECT_EQ(box.ReadStoreBytes(), before);
  EXPECT_FALSE(std::filesystem::exists(box.path() / L"KWB.ini.lock"))
      << "the second start made the store's lock file, so it went for a write";

  shell::SubmitLogin(login, L"demo");
  HWND main = first.WaitMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(first.NoMessageBoxFor(500));
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }, 3000));
  ASSERT_TRUE(elsewhere.Focus());

  App third = App::Start(box);
  EXPECT_EQ(third.WaitExit(10000), 0);
  EXPECT_TRUE(IsForeground(main)) << "the minimised main window was not restored to the front";
  EXPECT_EQ(TopWindowsOfClass(L"TessalyMain"), std::vector<HWND>{main});
  EXPECT_TRUE(TopWindowsOfClass(L"TessalyLogin").empty());
  EXPECT_TRUE(first.Running());

  // Locked, the first shows its login window again: that window is the one brought forward.
  first.PostCommand(main, tessaly::kCmdLock);
  HWND unlock = first.WaitLoginWindow();
  ASSERT_NE(unlock, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }, 5000));
  ASSERT_TRUE(elsewhere.Focus());
  App fourth = App::Start(box);
  EXPECT_EQ(fourth.WaitExit(10000), 0);
  EXPECT_TRUE(IsForeground(unlock)) << "the locked instance's login window is not in front";
  EXPECT_EQ(TopWindowsOfClass(L"TessalyLogin"), std::vector<HWND>{unlock});
  shell::SubmitLogin(unlock, L"demo");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, 5000));

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitExit(5000), 0);
}

// Copies in two folders keep two stores, so they run side by side.
TEST(SingleInstance, CopiesInTwoFoldersRunSideBySide) {
  CleanKowab clean;
  Sandbox one = Sandbox::WithFixture("KWB-demo.ini", "one");
  Sandbox two = Sandbox::WithFixture("KWB-demo.ini", "two");

  App first = App::Start(one);
  HWND first_login = first.WaitLoginWindow();
  ASSERT_NE(first_login, nullptr);
  App second = App::Start(two);
  HWND second_login = second.WaitLoginWindow();
  ASSERT_NE(second_login, nullptr);
  EXPECT_NE(first_login, second_login);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(second.Running());

  shell::SubmitLogin(second_login, L"demo");
  EXPECT_NE(second.WaitMainWindow(), nullptr);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(TopWindowsOfClass(L"TessalyLogin"), std::vector<HWND>{first_login});
}

}  // namespace
}  // namespace e2e
