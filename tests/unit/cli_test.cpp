#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "build_config.h"
#include "core/app/store_upgrade.h"
#include "core/session/app_state.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "unit/foreign_store.h"
#include "unit/test_data.h"
#include "unit/test_folder.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The command line speaks UTF-8 on its pipes; these literals stay UTF-8 whatever the
// execution character set.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string PathArg(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

#ifdef _WIN32

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::wstring Quote(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::string Drain(HANDLE h) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

Outcome RunCli(const std::vector<std::string>& args, const std::string& input) {
  std::wstring command = Quote(testing::CliPath().make_preferred().wstring());
  for (const std::string& arg : args) command += L" " + Quote(Widen(arg));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  CreatePipe(&in_read, &in_write, &inherit, 0);
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  for (HANDLE own : {in_write, out_read, err_read})
    SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read;
  si.hStdOutput = out_write;
  si.hStdError = err_write;
  PROCESS_INFORMATION pi{};
  Outcome outcome;
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  for (HANDLE child : {in_read, out_write, err_write}) CloseHandle(child);
  if (started) {
    DWORD written = 0;
    WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(in_write);
    outcome.out = Drain(out_read);
    outcome.err = Drain(err_read);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    outcome.exit_code = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  } else {
    CloseHandle(in_write);
  }
  CloseHandle(out_read);
  CloseHandle(err_read);
  return outcome;
}

#else

std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

Outcome RunCli(const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  std::string cli = testing::CliPath().string();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the password can only come from standard input
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv{cli.data()};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(cli.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that fails early closes its end first; the write must not kill the test then.
  std::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);
  Outcome outcome;
  outcome.out = Drain(out[0]);
  outcome.err = Drain(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

#endif

fs::path FreshFolder() { return testing::FreshTestFolder("cli"); }

// One entry of the file set by hand, as an editor would: the program's own writes of a
// protected store's cards need its key.
void EditByHand(const fs::path& path, const char* section, const std::string& key,
                const std::string& value) {
  ProfileDocument doc(fileio::ReadAll(path).value_or(""));
  doc.Write(section, key, value);
  ASSERT_TRUE(fileio::ReplaceAtomically(path, doc.Serialize()));
}

struct CliCase {
  const char* name;
  std::vector<std::string> args;  // after --store PATH
  std::string input;
  int exit_code;
  std::optional<std::string> out;  // exact, when given
  std::string err_part;            // must appear in standard error; "": it stays empty
};

const std::string kMailGrid =
    U8(u8"序号  帐号   密码\n"
       u8"1     user0  Pw!0\n"
       u8"2     user1  Pw!1\n"
       u8"3     user2  Pw!2\n"
       u8"4     user3  Pw!3\n"
       u8"5     user4  Pw!4\n"
       u8"6     user5  Pw!5\n"
       u8"7     user6  Pw!6\n"
       u8"8     user7  Pw!7\n");

TEST(CliProcess, ReadsTheDemoStoreAndNeverWritesIt) {
  const fs::path store = testing::CopyDemoStore(FreshFolder());
  const std::optional<std::string> before = fileio::ReadAll(store);
  const std::optional<fileio::Stamp> stamp = fileio::GetStamp(store);
  const std::string bank = U8(u8"工行");
  const std::string mail = U8(u8"邮箱帐号");
  const CliCase cases[] = {
      {"list", {"--password-stdin", "list"}, "demo\n", 0, U8(u8"工行\n邮箱帐号\n"), ""},
      {"show aligns by display width",
       {"--password-stdin", "show", mail},
       "demo\r\n",
       0,
       kMailGrid,
       ""},
      {"get with the letter first",
       {"--password-stdin", "get", bank, "B3"},
       "demo",
       0,
       "129\n",
       ""},
      {"get ignores ASCII case", {"get", bank, "j8", "--password-stdin"}, "demo\n", 0, "970\n", ""},
      {"get with a number row label puts the column first",
       {"--password-stdin", "get", mail, U8(u8"帐号3")},
       "demo\n",
       0,
       "user2\n",
       ""},
      {"check", {"--password-stdin", "check"}, "demo\n", 0, U8(u8"ok   工行\nok   邮箱帐号\n"), ""},
      {"a coordinate the card lacks",
       {"--password-stdin", "get", bank, "K1"},
       "demo\n",
       1,
       "",
       "no cell K1"},
      {"a card the store lacks",
       {"--password-stdin", "show", U8(u8"建行")},
       "demo\n",
       1,
       "",
       U8(u8"no card named \"建行\"")},
      {"a wrong password", {"--password-stdin", "list"}, "Demo\n", 4, "", "wrong password"},
      {"no terminal and no --password-stdin", {"list"}, "demo\n", 2, "", "--password-stdin"},
      {"no command", {"--password-stdin"}, "demo\n", 2, "", "usage:"},
      {"an operand short", {"--password-stdin", "get", bank}, "demo\n", 2, "", "usage:"},
      {"an unknown option", {"--password-stdin", "--force", "list"}, "demo\n", 2, "", "usage:"},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--store", PathArg(store)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = RunCli(args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.out) {
      EXPECT_EQ(r.out, *c.out);
    }
    if (c.err_part.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(fileio::ReadAll(store), before);
  EXPECT_EQ(fileio::GetStamp(store), stamp);
}

// One version: what --version prints is the build's version, whose major.minor is the title's;
// --version takes no store and nothing else beside it.
TEST(CliProcess, VersionIsTheBuildsAndStandsAlone) {
  const Outcome version = RunCli({"--version"}, "");
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, std::string("tessaly-cli ") + config::kVersion + "\n");
  EXPECT_EQ(version.err, "");
  const std::string title = config::kProgramTitle;
  ASSERT_EQ(title.rfind("Tessaly V", 0), 0u);
  EXPECT_EQ(std::string(config::kVersion).rfind(title.substr(9) + ".", 0), 0u)
      << config::kVersion << " is not version " << title.substr(9) << ".x";

  const Outcome with_command = RunCli({"--version", "list"}, "");
  EXPECT_EQ(with_command.exit_code, 2);
  EXPECT_NE(with_command.err.find("usage:"), std::string::npos) << with_command.err;
}

TEST(CliProcess, CheckNamesADamagedCardAndFails) {
  const fs::path store = testing::CopyDemoStore(FreshFolder());
  ASSERT_TRUE(CardStore(store).WriteStoreValue(sec::kRows, "工行", "9"));
  const Outcome check = RunCli({"--store", PathArg(store), "--password-stdin", "check"}, "demo\n");
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find(U8(u8"BAD  工行: ")), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(U8(u8"ok   邮箱帐号")), std::string::npos) << check.out;

  const Outcome show =
      RunCli({"--store", PathArg(store), "--password-stdin", "show", U8(u8"工行")}, "demo\n");
  EXPECT_EQ(show.exit_code, 1);
  EXPECT_EQ(show.out, "");
  EXPECT_NE(show.err.find("damaged: 99 cells"), std::string::npos) << show.err;
}

// The demo store made protected under password "demo" by the program's own upgrade.
fs::path ProtectedDemoStore(const fs::path& dir) {
  const fs::path path = testing::CopyDemoStore(dir);
  CardStore store(path);
  AppState state;
  state.Vault.BeginClassic("demo");
  EXPECT_EQ(UpgradeStore(store, state, "demo", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  return path;
}

TEST(CliProcess, ReadsAProtectedStoreLikeTheClassicOneAndNeverWritesIt) {
  const fs::path dir = FreshFolder();
  const fs::path store = ProtectedDemoStore(dir);
  const std::string bank = U8(u8"工行");
  const std::optional<std::string> before = fileio::ReadAll(store);
  const Outcome list = RunCli({"--store", PathArg(store), "--password-stdin", "list"}, "demo\n");
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out, U8(u8"工行\n邮箱帐号\n"));
  const Outcome get =
      RunCli({"--store", PathArg(store), "--password-stdin", "get", bank, "B3"}, "demo\n");
  fs::create_directories(dir / "classic");
  const fs::path classic = testing::CopyDemoStore(dir / "classic");
  const Outcome classic_get =
      RunCli({"--store", PathArg(classic), "--password-stdin", "get", bank, "B3"}, "demo\n");
  EXPECT_EQ(get.exit_code, 0) << get.err;
  EXPECT_NE(get.out, "");
  EXPECT_EQ(get.out, classic_get.out);
  EXPECT_EQ(RunCli({"--store", PathArg(store), "--password-stdin", "check"}, "demo\n").out,
            U8(u8"ok   工行\nok   邮箱帐号\n"));

  const Outcome wrong = RunCli({"--store", PathArg(store), "--password-stdin", "list"}, "Demo\n");
  EXPECT_EQ(wrong.exit_code, 4);
  EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;

  EXPECT_EQ(fileio::ReadAll(store), before);

  // The cells of one card moved under the other's name: refused, never shown.
  EditByHand(store, sec::kData, "邮箱帐号", CardStore(store).ReadStoreValue(sec::kData, "工行"));
  const Outcome check = RunCli({"--store", PathArg(store), "--password-stdin", "check"}, "demo\n");
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find("do not open"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(U8(u8"ok   工行")), std::string::npos) << check.out;
}

// The program refuses a card whose serial does not open; check names such a card too, and a
// card set changed outside the program, instead of saying "ok".
TEST(CliProcess, CheckNamesACardWhoseSerialWasChangedAndACardSetChangedByHand) {
  const fs::path dir = FreshFolder();
  const fs::path store = ProtectedDemoStore(dir);
  const std::string good = *fileio::ReadAll(store);
  const CardStore reader(store);
  const std::string serial = reader.ReadStoreValue(sec::kSerial, "工行");
  const std::string cells = reader.ReadStoreValue(sec::kData, "工行");
  std::string flipped = serial;
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    const char* section;
    const char* key;
    std::string value;
    bool serial_damaged;
  } cases[] = {
      {"the serial emptied", sec::kSerial, "工行", "", true},
      {"the other card's serial", sec::kSerial, "工行",
       reader.ReadStoreValue(sec::kSerial, "邮箱帐号"), true},
      {"a changed character in the serial", sec::kSerial, "工行", flipped, true},
      {"a setting", sec::kConfig, "是否总在最前", "真", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fileio::ReplaceAtomically(store, good));
    EditByHand(store, c.section, c.key, c.value);
    const Outcome check = RunCli({"--store", PathArg(store), "--password-stdin", "check"}, "demo\n");
    if (c.serial_damaged) {
      EXPECT_EQ(check.exit_code, 1);
      EXPECT_NE(check.out.find(U8(u8"BAD  工行: card \"工行\" is damaged: its sealed serial")),
                std::string::npos)
          << check.out;
      EXPECT_NE(check.out.find("BAD  the card set: changed outside the program"),
                std::string::npos)
          << check.out;
    } else {
      EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    }
    EXPECT_NE(check.out.find(U8(u8"ok   邮箱帐号")), std::string::npos) << check.out;
  }
  // The cells put back to an older value of the same card: every card opens, the set does not.
  ASSERT_TRUE(fileio::ReplaceAtomically(store, good));
  AppState state;
  CardStore writer(store);
  ASSERT_EQ(state.Vault.BeginProtected(writer, "demo"), OpenResult::kOk);
  const std::optional<std::string> plain = state.Vault.OpenCells(writer, "工行");
  ASSERT_TRUE(plain);
  const sealed::CardLayout layout = CardVault::LayoutOf(writer, "工行");
  ASSERT_EQ(state.Vault.Change(writer,
                               [&](CardChange& change) {
                                 change.PutCard("工行", layout, *plain,
                                                *state.Vault.OpenSerial(writer, "工行"));
                                 return true;
                               }),
            ChangeResult::kWritten);
  EditByHand(store, sec::kData, "工行", cells);
  const Outcome check = RunCli({"--store", PathArg(store), "--password-stdin", "check"}, "demo\n");
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out, U8(u8"BAD  the card set: changed outside the program (cards removed, "
                          u8"renamed, reordered or reshaped, or a value put back or emptied)\n"
                          u8"ok   工行\nok   邮箱帐号\n"));
}

TEST(CliProcess, PasswordRules) {
  const fs::path dir = FreshFolder();
  EXPECT_EQ(
      RunCli({"--store", PathArg(dir / "none.ini"), "--password-stdin", "list"}, "").exit_code, 3);

  // A store without [配置] 密码 has the empty password.
  const fs::path open_store = dir / "open.ini";
  CardStore open(open_store);
  ASSERT_TRUE(open.WriteStoreValue(sec::kData, "卡", EncipherText("a,", "")));
  const Outcome empty = RunCli({"--store", PathArg(open_store), "--password-stdin", "list"}, "\n");
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, U8(u8"卡\n"));

  // A Chinese password typed in UTF-8 is compared as GBK.
  const fs::path chinese_store = dir / "chinese.ini";
  CardStore chinese(chinese_store);
  ASSERT_TRUE(
      chinese.Apply(StoreBatch()
                        .Write(sec::kConfig, "密码", EncipherText("口令", config::kFixedKey))
                        .Write(sec::kData, "卡", EncipherText("x,y,z,w,", "口令"))
                        .Write(sec::kRows, "卡", "1")
                        .Write(sec::kCols, "卡", "1")));
  const Outcome right =
      RunCli({"--store", PathArg(chinese_store), "--password-stdin", "get", U8(u8"卡"), "zy"},
             U8(u8"口令\n"));
  EXPECT_EQ(right.exit_code, 0) << right.err;
  EXPECT_EQ(right.out, "w\n");
}

// A deciphered cell may hold any byte. The grid keeps one line a row and passes no control
// character to the terminal; get gives the value itself.
TEST(CliProcess, ShowWritesControlCharactersOfACellAsEscapes) {
  const fs::path path = FreshFolder() / "KWB.ini";
  CardStore store(path);
  ASSERT_TRUE(store.Apply(StoreBatch()
                              .Write(sec::kData, "卡", EncipherText("x,y,z,a\nb\x1B[2J\x7F,", ""))
                              .Write(sec::kRows, "卡", "1")
                              .Write(sec::kCols, "卡", "1")));
  const Outcome show = RunCli({"--store", PathArg(path), "--password-stdin", "show", U8(u8"卡")}, "\n");
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_EQ(show.out, "x  y\nz  a\\x0Ab\\x1B[2J\\x7F\n");
  const Outcome get =
      RunCli({"--store", PathArg(path), "--password-stdin", "get", U8(u8"卡"), "zy"}, "\n");
  EXPECT_EQ(get.exit_code, 0) << get.err;
  EXPECT_EQ(get.out, "a\nb\x1B[2J\x7F\n");
}

TEST(CliProcess, AStoreThatIsNotGbkTextIsReportedAsUnusable) {
  const fs::path dir = FreshFolder();
  for (const testing::ForeignStore& foreign : testing::ForeignStores()) {
    SCOPED_TRACE(foreign.name);
    const fs::path store = dir / "KWB.ini";
    {
      std::ofstream out(store, std::ios::binary | std::ios::trunc);
      out << foreign.bytes;
    }
    const Outcome r = RunCli({"--store", PathArg(store), "--password-stdin", "list"}, "\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("not GBK text"), std::string::npos) << r.err;
    EXPECT_EQ(fileio::ReadAll(store), foreign.bytes);
  }
}

}  // namespace
}  // namespace tessaly
