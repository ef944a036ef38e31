// The released zip as a user gets it: test.sh unpacks it into two folders whose paths hold spaces
// and Chinese characters and names them in TESSALY_UNPACKED_1 and TESSALY_UNPACKED_2. Run by that
// stage only (the e2e run of ctest leaves these tests out).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app/login.h"
#include "core/session/main_form.h"
#include "core/ui/editor_form.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

struct Outcome {
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;  // bytes as written: UTF-8 into a pipe
};

// Runs a console program with a command line, standard input and captured standard output.
Outcome RunConsole(const std::filesystem::path& exe, const std::wstring& args,
                   const std::string& input) {
  Outcome r;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, in_read = nullptr, in_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&in_read, &in_write, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe failed, error " << GetLastError();
    return r;
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read;
  si.hStdOutput = out_write;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe.wstring() + L"\" " + args;
  const BOOL started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, exe.parent_path().c_str(), &si, &pi);
  CloseHandle(out_write);
  CloseHandle(in_read);
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe.string() << ", error " << GetLastError();
    CloseHandle(out_read);
    CloseHandle(in_write);
    return r;
  }
  DWORD written = 0;
  WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(in_write);
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(out_read, buf, sizeof(buf), &got, nullptr) && got > 0) r.out.append(buf, got);
  CloseHandle(out_read);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << exe.string() << " did not end";
    TerminateProcess(pi.hProcess, 1);
  }
  GetExitCodeProcess(pi.hProcess, &r.exit_code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return r;
}

std::filesystem::path UnpackedFolder(const wchar_t* variable) {
  const std::optional<std::filesystem::path> dir = EnvPath(variable);
  if (!dir) {
    ADD_FAILURE() << Utf8(variable) << " is not set: this test runs in test.sh's package stage";
    return {};
  }
  // The folder proves what the test claims only when its path holds a space and a character
  // outside ASCII.
  const std::wstring text = dir->wstring();
  EXPECT_NE(text.find(L' '), std::wstring::npos) << dir->string();
  EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0x7F; }))
      << "no character outside ASCII in " << Utf8(text);
  return *dir;
}

// status: what the main window says after the first login (a second copy finds F1, F2
// and F4 taken by the first and says so instead of the welcome).
HWND StartFreshAndLogIn(App& app, const Sandbox& box, const std::wstring& status) {
  HWND login = app.WaitLoginWindow();
  if (!login) return nullptr;
  EXPECT_TEXT_EQ(App::WindowText(App::Child(login, kCtlLoginLabel2)),
                 L"温馨提示：初次登录密码为空，请登陆后修改。");
  shell::SubmitLogin(login, L"");
  HWND main = app.WaitMainWindow();
  if (!main) return nullptr;
  EXPECT_TRUE(WaitUntil([&] { return app.StatusText(main) == status; }, 5000))
      << Utf8(app.StatusText(main)) << " instead of " << Utf8(status);
  EXPECT_TRUE(WaitUntil([&] { return box.StoreExists(); }, 5000))
      << "no KWB.ini beside " << box.ExePath().string();
  return main;
}

// From the unzipped folder: the first start makes KWB.ini beside the exe, a card is saved and
// shown, a second start there brings the first forward, a copy unzipped elsewhere runs beside it
// on its own store, and tessaly-cli.exe from the zip reads the card back.
TEST(FromPackage, RunsFromAFolderWithSpacesAndChineseInItsPathWithItsStoreBesideIt) {
  CleanKowab clean;
  const std::filesystem::path first_dir = UnpackedFolder(L"TESSALY_UNPACKED_1");
  const std::filesystem::path second_dir = UnpackedFolder(L"TESSALY_UNPACKED_2");
  ASSERT_FALSE(first_dir.empty());
  ASSERT_FALSE(second_dir.empty());
  const Sandbox first = Sandbox::InFolder(first_dir);
  const Sandbox second = Sandbox::InFolder(second_dir);
  for (const Sandbox* box : {&first, &second}) {
    ASSERT_TRUE(std::filesystem::exists(box->ExePath())) << box->ExePath().string();
    ASSERT_TRUE(std::filesystem::exists(box->path() / L"tessaly-cli.exe"));
    ASSERT_FALSE(box->StoreExists()) << "the zip must not carry a KWB.ini";
  }

  App app = App::Start(first);
  HWND main = StartFreshAndLogIn(app, first, L" 欢迎使用本软件！");
  ASSERT_NE(main, nullptr);

  // A card from the template: rows A-J, columns 1-8, cell (k, c) holds k*100 + c.
  app.PostCommand(main, kCmdNew);
  HWND editor = app.WaitTopWindow(L"新建", L"TessalyEditor");
  ASSERT_NE(editor, nullptr);
  App::Click(App::Child(editor, kEdCardTemplate));
  ASSERT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(editor, kEdRows)) == L"10"; }, 3000));
  for (int k = 1; k <= 10; ++k) {
    std::wstring line;
    for (int c = 1; c <= 8; ++c) line += (c > 1 ? L"," : L"") + std::to_wstring(k * 100 + c);
    App::SetEditText(App::Child(editor, RowBoxId(k)), line);
  }
  App::SetEditText(App::Child(editor, kEdName), L"网银 卡");
  App::SetEditText(App::Child(editor, kEdSerial), L"ZIP-01");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(WaitUntil([&] { return app.StatusText(main) == L" 已保存密保卡：网银 卡"; }, 5000))
      << Utf8(app.StatusText(main));
  HWND grid_window = grid::Find(main);
  ASSERT_NE(grid_window, nullptr);
  EXPECT_TEXT_EQ(grid::TypedCode(grid_window, 2, 3), L"203");
  EXPECT_EQ(first.StoreCardNames(), std::vector<std::string>{"网银 卡"});

  // A second start in the same folder hands over to the first and ends.
  TestWindow elsewhere;
  ASSERT_TRUE(elsewhere.Focus());
  App again = App::Start(first);
  EXPECT_EQ(again.WaitExit(10000), 0);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 5000))
      << "the running program was not brought forward";

  // The copy in the other folder is a program of its own, on a store of its own.
  App other = App::Start(second);
  HWND other_main = StartFreshAndLogIn(other, second, L" 热键F2、热键F1和热键F4注册失败！");
  ASSERT_NE(other_main, nullptr);
  EXPECT_TRUE(app.Running());
  EXPECT_TRUE(other.Running());
  EXPECT_TRUE(second.StoreCardNames().empty());
  EXPECT_EQ(first.StoreCardNames(), std::vector<std::string>{"网银 卡"});

  // tessaly-cli.exe from the zip reads the store it was unpacked beside, and names the version
  // that both exes' version resources carry.
  const std::filesystem::path cli = first.path() / L"tessaly-cli.exe";
  const Outcome get = RunConsole(cli, L"--password-stdin get \"网银 卡\" B3", "\n");
  EXPECT_EQ(get.exit_code, 0u);
  EXPECT_EQ(get.out, "203\n");
  const Outcome cards = RunConsole(cli, L"--password-stdin list", "\n");
  EXPECT_EQ(cards.exit_code, 0u);
  EXPECT_EQ(cards.out, Utf8(L"网银 卡") + "\n");
  const std::wstring version = VersionResourceText(first.ExePath(), L"ProductVersion");
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(VersionResourceText(cli, L"ProductVersion"), version);
  EXPECT_EQ(VersionResourceText(first.ExePath(), L"OriginalFilename"), L"Tessaly.exe");
  EXPECT_EQ(VersionResourceText(cli, L"OriginalFilename"), L"tessaly-cli.exe");
  const Outcome printed = RunConsole(cli, L"--version", "");
  EXPECT_EQ(printed.exit_code, 0u);
  EXPECT_EQ(printed.out, "tessaly-cli " + Utf8(version) + "\n");

  PostMessageW(other_main, WM_CLOSE, 0, 0);
  EXPECT_EQ(other.WaitExit(5000), 0);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitExit(5000), 0);
}

}  // namespace
}  // namespace e2e
