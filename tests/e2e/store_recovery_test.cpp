#include <gtest/gtest.h>

#include <string>

#include "core/app/login.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

// Every CR LF of the demo store doubled to CR CR LF, as a tool that converts line ends twice
// leaves it.
std::string WithDoubledLineEnds(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n' && !out.empty() && out.back() == '\r') out += '\r';
    out += c;
  }
  return out;
}

// A write killed before its rename leaves its temporary file, a copy of the store. The next start
// removes it, while the file of a process that still runs (here the driver) stays; and a store
// whose line ends were converted twice still takes its password and shows its cards.
TEST(StoreRecovery, AKilledInstancesTemporaryFileGoesAtTheNextStartAndDoubledLineEndsStillLogIn) {
  CleanKowab clean;
  Sandbox box = Sandbox::WithFixture("KWB-demo.ini");
  const std::string store = WithDoubledLineEnds(box.ReadStoreBytes());
  ASSERT_NE(store.find("\r\r\n"), std::string::npos);
  box.WriteStoreBytes(store);
  CopyFileW(box.StorePath().c_str(), (box.path() / L"KWB.ini.bak").c_str(), FALSE);

  DWORD killed_pid = 0;
  {
    App first = App::Start(box);
    ASSERT_NE(first.WaitLoginWindow(), nullptr);
    killed_pid = first.pid();
    first.Kill();
  }
  auto temp_of = [&](DWORD pid) {
    return box.path() / (L"KWB.ini.~" + std::to_wstring(pid) + L".tmp");
  };
  const std::filesystem::path stale = temp_of(killed_pid);
  const std::filesystem::path live = temp_of(GetCurrentProcessId());
  for (const std::filesystem::path& file : {stale, live}) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, store.data(), static_cast<DWORD>(store.size()), &written, nullptr);
    CloseHandle(h);
  }

  App app = App::Start(box);
  HWND login = app.WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(std::filesystem::exists(stale)) << "the killed instance's copy of the store stayed";
  EXPECT_TRUE(std::filesystem::exists(live)) << "a running process's temporary file was removed";

  shell::SubmitLogin(login, L"demo");
  HWND main = app.WaitMainWindow();
  ASSERT_NE(main, nullptr) << "the right password was refused";
  EXPECT_TRUE(app.NoMessageBoxFor(1000)) << "a card read as damaged";
  HWND grid = grid::Find(main);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid::RowCount(grid), 11);
  EXPECT_EQ(grid::ColCount(grid), 9);
  EXPECT_EQ(grid::CellText(grid, 0, 1), L"1");
  EXPECT_EQ(grid::CellText(grid, 1, 0), L"A");
  // The window's position has been written meanwhile; every line it found keeps its line end.
  const std::string after = box.ReadStoreBytes();
  for (std::size_t from = 0, end; (end = store.find("\r\r\n", from)) != std::string::npos;
       from = end + 3) {
    const std::string line = store.substr(from, end - from + 3);
    EXPECT_NE(after.find(line), std::string::npos) << Utf8FromGbk(line);
  }
  std::filesystem::remove(live);
  app.Kill();
}

}  // namespace
}  // namespace e2e
