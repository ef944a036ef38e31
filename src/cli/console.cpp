#include "cli/console.h"

#include <algorithm>

#include "core/text/secure_wipe.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "win32/sys/system_dll.h"
#else
#include <fcntl.h>
#include <iconv.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace tessaly::cli {

namespace {

// Appends to a text that may hold a password or a code: when it must grow, its bytes go to a
// buffer twice as large and the old one is wiped, since a growing string leaves its earlier
// copies behind in freed memory.
template <typename Char>
void AppendWiping(std::basic_string<Char>& out, std::basic_string_view<Char> text) {
  if (out.size() + text.size() > out.capacity()) {
    std::basic_string<Char> bigger;
    bigger.reserve(std::max(2 * out.capacity(), out.size() + text.size()));
    bigger.append(out);
    SecureWipe(out);
    out.swap(bigger);
  }
  out.append(text);
}

}  // namespace

#ifdef _WIN32

namespace {

constexpr UINT kGbk = 936;

std::wstring GbkToWide(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int n =
      ::MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

std::string WideTo(UINT code_page, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

// Text that arrives through a pipe is taken as UTF-8 when it is valid UTF-8, as GBK otherwise.
std::string PipeTextToGbk(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  WipeOnExit<std::wstring> wipe(wide);
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), n);
  return WideTo(kGbk, wide);
}

void Write(DWORD which, std::string_view gbk) {
  const HANDLE h = ::GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::wstring wide = GbkToWide(gbk);
  WipeOnExit<std::wstring> wipe_wide(wide);
  DWORD mode = 0;
  DWORD done = 0;
  if (::GetConsoleMode(h, &mode)) {
    ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return;
  }
  std::string utf8 = WideTo(CP_UTF8, wide);
  WipeOnExit<std::string> wipe_utf8(utf8);
  ::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr);
}

std::wstring ReadConsoleLine(HANDLE in) {
  std::wstring line;
  line.reserve(256);
  wchar_t buffer[256];
  DWORD got = 0;
  while (::ReadConsoleW(in, buffer, 256, &got, nullptr) && got > 0) {
    AppendWiping(line, std::wstring_view(buffer, got));
    if (line.find(L'\n') != std::wstring::npos) break;
  }
  SecureZero(buffer, sizeof buffer);
  const std::size_t end = line.find_first_of(L"\r\n");
  if (end != std::wstring::npos) line.resize(end);
  return line;
}

}  // namespace

Arguments GetArguments(int argc, char** argv) {
  Arguments args;
  // The narrow argv has already lost every character outside the ANSI code page; the wide
  // command line has not. shell32 is loaded here rather than linked for this one function.
  using SplitFn = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  SplitFn split = nullptr;
  // From the system folder, as the program loads its DLLs: never one planted beside the exe.
  win32::RestrictDllSearchToSystemFolder();
  if (HMODULE shell = win32::LoadSystemDll(L"shell32.dll")) {
    split = reinterpret_cast<SplitFn>(
        reinterpret_cast<void*>(::GetProcAddress(shell, "CommandLineToArgvW")));
  }
  int n = 0;
  LPWSTR* wide = split ? split(::GetCommandLineW(), &n) : nullptr;
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) {
      args.gbk.emplace_back(argv[i]);
      args.as_path.emplace_back(argv[i]);
    }
    return args;
  }
  for (int i = 1; i < n; ++i) {
    args.gbk.push_back(WideTo(kGbk, wide[i]));
    args.as_path.emplace_back(std::wstring(wide[i]));
  }
  ::LocalFree(wide);
  return args;
}

void WriteOut(std::string_view gbk) { Write(STD_OUTPUT_HANDLE, gbk); }
void WriteErr(std::string_view gbk) { Write(STD_ERROR_HANDLE, gbk); }

std::optional<std::string> PromptPassword(std::string_view prompt) {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || !::GetConsoleMode(in, &mode)) {
    return std::nullopt;
  }
  WriteErr(prompt);
  ::SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  std::wstring line = ReadConsoleLine(in);
  WipeOnExit<std::wstring> wipe(line);
  ::SetConsoleMode(in, mode);
  WriteErr("\n");
  return WideTo(kGbk, line);
}

std::string ReadStdinLine() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  if (::GetConsoleMode(in, &mode)) {
    std::wstring wide = ReadConsoleLine(in);
    WipeOnExit<std::wstring> wipe(wide);
    return WideTo(kGbk, wide);
  }
  std::string line;
  WipeOnExit<std::string> wipe(line);
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    AppendWiping(line, std::string_view(&c, 1));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return PipeTextToGbk(line);
}

std::string PathToGbk(const std::filesystem::path& path) { return WideTo(kGbk, path.wstring()); }

#else

namespace {

// Converts with iconv into out; a byte sequence that does not convert becomes replacement and
// the conversion goes on one byte later. Returns false instead when strict, out wiped. The texts
// may be passwords or codes: out is reserved for the longest result (a byte becomes at most
// three), so it never moves, and the buffer between is wiped.
bool Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
             bool strict, std::string& out) {
  out.clear();
  out.reserve(in.size() * 3 + 4);
  iconv_t cd = ::iconv_open(to, from);
  // (iconv_t)-1 is how iconv_open reports a failure; the cast cannot be avoided.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.append(in);
    return true;
  }
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buffer[1024];
  bool converted = true;
  while (src_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    AppendWiping(out, std::string_view(buffer, static_cast<std::size_t>(dst - buffer)));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (strict) {
        SecureWipe(out);
        converted = false;
        break;
      }
      AppendWiping(out, replacement);
      ++src;
      --src_left;
    }
  }
  SecureZero(buffer, sizeof buffer);
  ::iconv_close(cd);
  return converted;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string utf8;
  Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", false, utf8);
  return utf8;
}

// Terminal text is UTF-8; bytes that are not valid UTF-8 are taken as GBK already.
void TerminalTextToGbk(std::string_view text, std::string& gbk) {
  if (!Convert("GBK", "UTF-8", text, "", true, gbk)) gbk.append(text);
}

std::string TerminalTextToGbk(std::string_view text) {
  std::string gbk;
  TerminalTextToGbk(text, gbk);
  return gbk;
}

void WriteFd(int fd, std::string_view gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  WipeOnExit<std::string> wipe(utf8);
  const char* p = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string ReadLine(int fd) {
  std::string line;
  line.reserve(256);
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    AppendWiping(line, std::string_view(&c, 1));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// An interrupt while echo is off must not leave the terminal silent.
int g_tty = -1;
termios g_saved_tty{};

// Inside the handler nothing could be done about a failure, so results are ignored on purpose.
void RestoreTerminalAndDie(int sig) {
  ::tcsetattr(g_tty, TCSAFLUSH, &g_saved_tty);
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
}

}  // namespace

Arguments GetArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    args.gbk.push_back(TerminalTextToGbk(argv[i]));
    args.as_path.emplace_back(argv[i]);
  }
  return args;
}

void WriteOut(std::string_view gbk) { WriteFd(STDOUT_FILENO, gbk); }
void WriteErr(std::string_view gbk) { WriteFd(STDERR_FILENO, gbk); }

std::optional<std::string> PromptPassword(std::string_view prompt) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  if (::tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return std::nullopt;
  }
  WriteFd(tty, prompt);
  termios silent = saved;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  silent.c_lflag |= ECHONL;
  g_tty = tty;
  g_saved_tty = saved;
  auto old_int = std::signal(SIGINT, RestoreTerminalAndDie);
  auto old_term = std::signal(SIGTERM, RestoreTerminalAndDie);
  ::tcsetattr(tty, TCSAFLUSH, &silent);
  std::string line = ReadLine(tty);
  WipeOnExit<std::string> wipe(line);
  ::tcsetattr(tty, TCSAFLUSH, &saved);
  // Putting back handlers that were in place a moment ago cannot fail.
  (void)std::signal(SIGINT, old_int);
  (void)std::signal(SIGTERM, old_term);
  ::close(tty);
  std::optional<std::string> typed(std::in_place);
  TerminalTextToGbk(line, *typed);
  return typed;
}

std::string ReadStdinLine() {
  std::string line = ReadLine(STDIN_FILENO);
  WipeOnExit<std::string> wipe(line);
  std::string typed;
  TerminalTextToGbk(line, typed);
  return typed;
}

std::string PathToGbk(const std::filesystem::path& path) {
  return TerminalTextToGbk(path.native());
}

#endif

}  // namespace tessaly::cli
