/*
 * Drives a Windows GUI program end to end from GoogleTest cases. Each Sandbox gives a test a fresh
 * folder holding a copy of the program's executable, optionally seeded with a store file. App
 * starts that copy suspended, puts it in a kill-on-close job and tracks a duplicate of its handle,
 * so the driver's end also ends the program; it then finds the program's windows, reads its status
 * bar, answers its message boxes and waits for it to exit. Free helpers pump this thread's
 * messages while polling, convert text between GBK, UTF-16 and UTF-8, and synthesize keyboard and
 * pointer input. Others handle the clipboard, the Kowab registry key, screenshots and memory
 * scans, while TestWindow supplies a local edit control to type into.
 */
#include "e2e/driver.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>

// Records a non-fatal failure at the caller's source_location, so the message points at the test
// line that asked for the wait rather than at this file.
#define FAIL_AT(where) ADD_FAILURE_AT((where).file_name(), static_cast<int>((where).line()))
// Records a fatal failure at that location; unlike ASSERT_* it does not return from the function,
// so each use is followed by its own return.
#define FATAL_AT(where)                                                          \
  GTEST_MESSAGE_AT_((where).file_name(), static_cast<int>((where).line()), "", \
                    ::testing::TestPartResult::kFatalFailure)

namespace e2e {
namespace {

// Code page of the program's narrow text and of the literals the build encodes as GBK.
constexpr UINT kGbk = 936;
// Upper bound for each cross-process SendMessageTimeoutW, so a hung target turns a query into a
// failure instead of blocking the driver.
constexpr UINT kSendTimeoutMs = 2000;

// Two passes: the first call measures the UTF-16 length, the second fills a buffer of exactly that
// size. Empty input returns early because the API rejects a zero-length source.
std::wstring ToWide(std::string_view s, UINT cp) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Same measure-then-fill pattern in the other direction; the result carries no terminator beyond
// the string's own size.
std::string FromWide(std::wstring_view w, UINT cp) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Drains every message queued for this thread without blocking, so windows this thread owns
// (TestWindow) keep working while the driver polls or pauses.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Processes started by the driver that may still run; killed when the driver ends by any road,
// because a leftover keeps the global hotkeys and holds ctest's output pipe open.
std::mutex g_live_mutex;
// Entries are duplicates made by TrackLive, so they stay valid after an App closes or moves its
// own handle.
std::vector<HANDLE> g_live;

// Runs from atexit and from the terminate handler; each process gets up to 2 s to be seen ending
// before the next is handled.
void KillAllLive() {
  std::lock_guard lock(g_live_mutex);
  for (HANDLE h : g_live) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, 2000);
  }
  g_live.clear();
}

// Also covers the roads atexit misses (a crash, TerminateProcess): the job ends with the driver.
HANDLE KillOnCloseJob() {
  // Created once on first use. If the limit cannot be set the job is closed and nullptr returned;
  // callers then skip job assignment and rely on the tracking list alone.
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
      CloseHandle(j);
      j = nullptr;
    }
    return j;
  }();
  return job;
}

// call_once keeps repeated App::Start calls from registering KillAllLive more than once. The
// terminate handler kills tracked processes, chains to the handler installed before it, then
// aborts in case that one returns; previous is static so the capture-free lambda can still reach
// it.
void InstallExitGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(KillAllLive);
    static std::terminate_handler previous = std::set_terminate([] {
      KillAllLive();
      if (previous) previous();
      std::abort();
    });
  });
}

// Kept out of line: inlined into TrackLive, GCC 12 wrongly reports the out-parameter as a
// dangling pointer once the handle is pushed into the vector.
[[gnu::noinline]] HANDLE DuplicateProcessHandle(HANDLE h) {
  // Returns nullptr when duplication fails; the caller then leaves that process untracked.
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return dup;
}

// Stores a duplicate, not the caller's handle, so the list owns what it later closes.
void TrackLive(HANDLE h) {
  HANDLE dup = DuplicateProcessHandle(h);
  if (!dup) return;
  std::lock_guard lock(g_live_mutex);
  g_live.push_back(dup);
}

// Matches by process id because stored handles are duplicates with other values; every entry with
// that id is closed and removed, so a second call for the same pid finds nothing.
void UntrackLive(DWORD pid) {
  std::lock_guard lock(g_live_mutex);
  auto it = std::remove_if(g_live.begin(), g_live.end(), [pid](HANDLE h) {
    if (GetProcessId(h) != pid) return false;
    CloseHandle(h);
    return true;
  });
  g_live.erase(it, g_live.end());
}

// Builds "Suite.Name" for the running test, or "no-test" outside one, and turns every byte other
// than ASCII letters, digits, '.', '-' and '_' into '_' so it can name a folder; e.g.
// "Login/Check.Run/2" becomes "Login_Check.Run_2".
std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return name;
}

// Quotes the UTF-8 form for failure messages, so empty text and trailing blanks stay visible.
std::string Quote(std::wstring_view w) { return "'" + Utf8(w) + "'"; }

// nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file; success is judged by the stream state after flush, which also
// reflects an open that failed.
bool WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The store's reading rules, enough to check what the program wrote: ASCII case ignored in names,
// blanks and tabs trimmed off values, one pair of matching quotes removed.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Only bytes below 0x80 fold case; any higher byte must match exactly, so "Name" equals "NAME"
  // but multibyte GBK names compare byte for byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80 ? tolower(x) != tolower(y) : x != y) return false;
  }
  return true;
}

// Only space and tab are blanks; a CR is removed by the caller before trimming.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Collects the pairs of every section whose header matches, in file order, duplicates kept; inside
// is re-evaluated at each header, so a section name that appears twice contributes both blocks.
// Comment lines starting with ';' and lines without '=' are skipped.
std::vector<std::pair<std::string, std::string>> SectionLines(const std::string& file,
                                                              std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inside = false;
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    // getline leaves the CR of CRLF line ends; dropping it keeps it out of names and values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view l = TrimBlanks(line);
    if (!l.empty() && l.front() == '[') {
      size_t close = l.find(']');
      // A '[' line without ']' sets inside to false, so it still closes the section before it.
      inside = close != std::string_view::npos && EqualsNoCase(TrimBlanks(l.substr(1, close - 1)), section);
      continue;
    }
    if (!inside || l.empty() || l.front() == ';') continue;
    size_t eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view value = TrimBlanks(l.substr(eq + 1));
    // Quotes are removed after trimming, so k = ' v ' yields " v " with its inner blanks kept; a
    // lone or mismatched quote stays in the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entries.emplace_back(std::string(TrimBlanks(l.substr(0, eq))), std::string(value));
  }
  return entries;
}

// The TESSALY_EXE environment variable overrides the executable; otherwise it must sit beside the
// driver.
std::filesystem::path FindTessalyExe() {
  if (auto env = EnvPath(L"TESSALY_EXE")) return *env;
  return DriverDir() / L"Tessaly.exe";
}

// In: the process id and optional exact class and title filters (nullptr means any). Out: the
// first match and every visible top-level window of that process.
struct TopWindowQuery {
  DWORD pid;
  const wchar_t* title;
  const wchar_t* cls;
  HWND found = nullptr;
  std::vector<HWND> all;
};

// Always returns TRUE so all is complete for DescribeWindows; found keeps the first match in
// EnumWindows order and later matches are ignored.
BOOL CALLBACK CollectTopWindows(HWND hwnd, LPARAM lp) {
  auto* q = reinterpret_cast<TopWindowQuery*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != q->pid || !IsWindowVisible(hwnd)) return TRUE;
  q->all.push_back(hwnd);
  if (q->cls && App::ClassName(hwnd) != q->cls) return TRUE;
  if (q->title && App::WindowText(hwnd) != q->title) return TRUE;
  if (!q->found) q->found = hwnd;
  return TRUE;
}

// State for FindChildById: the control id sought and the first window found with it.
struct ChildQuery {
  int id;
  HWND found = nullptr;
};

// Stops the enumeration at the first descendant with the id; EnumChildWindows also visits nested
// children, which GetDlgItem alone does not reach.
BOOL CALLBACK FindChildById(HWND hwnd, LPARAM lp) {
  auto* q = reinterpret_cast<ChildQuery*>(lp);
  if (GetDlgCtrlID(hwnd) == q->id) {
    q->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Collects the control ids of visible Button children; FindMessageBox treats an empty list as a
// box still being built.
BOOL CALLBACK CollectButtons(HWND hwnd, LPARAM lp) {
  if (App::ClassName(hwnd) == L"Button" && IsWindowVisible(hwnd))
    reinterpret_cast<std::vector<int>*>(lp)->push_back(GetDlgCtrlID(hwnd));
  return TRUE;
}

// Scoped OpenClipboard: retries for up to 2 s because another process may hold the clipboard,
// closes only when opened, and must be tested with operator bool before any clipboard call.
class ClipboardLock {
 public:
  ClipboardLock() {
    // The assignment inside the condition keeps the result of the last attempt for the destructor
    // and operator bool.
    WaitUntil([this] { return (open_ = OpenClipboard(nullptr) != 0); }, 2000);
    if (!open_) ADD_FAILURE() << "could not open the clipboard within 2000 ms";
  }
  ~ClipboardLock() {
    if (open_) CloseClipboard();
  }
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

constexpr wchar_t kKowabKey[] = L"Software\\Kowab";
constexpr wchar_t kTestWindowClass[] = L"TessalyE2eTarget";

}  // namespace

// Conversions used by tests: GBK bytes to UTF-16 and UTF-16 to GBK or UTF-8.
std::wstring Wide(std::string_view gbk) { return ToWide(gbk, kGbk); }
std::string Gbk(std::wstring_view text) { return FromWide(text, kGbk); }
std::string Utf8(std::wstring_view text) { return FromWide(text, CP_UTF8); }
// Goes through UTF-16 because the API converts only between a code page and UTF-16.
std::string Utf8FromGbk(std::string_view gbk) { return Utf8(Wide(gbk)); }

// The expected side is usually a literal, which the build has turned into GBK: only its value is
// shown.
::testing::AssertionResult SameText(const char* actual_expr, const char*, const AnyText& actual,
                                    const AnyText& expected) {
  // Compares the UTF-16 forms held in w, so both sides are judged the same whichever encoding they
  // were built from.
  if (actual.w == expected.w) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual_expr << " is " << Quote(actual.w) << "\n  expected " << Quote(expected.w);
}

// Sleeps while still dispatching messages: MsgWaitForMultipleObjects wakes early on input, the
// loop pumps it and waits out the remainder. A negative ms counts as zero but still pumps once.
void Pause(int ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(ms, 0));
  for (;;) {
    PumpPending();
    ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

// Order per round: pump, test cond, check the deadline, then wait up to 15 ms or until input
// arrives. cond is tested at least once, so a zero timeout is a single check.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0));
  for (;;) {
    PumpPending();
    if (cond()) return true;
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 15, QS_ALLINPUT);
  }
}

// Text not starting with '/' is read as a Windows path in UTF-8; a '/' path is a host path seen
// from inside Wine and needs translating to a drive path.
std::filesystem::path FromHostPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::filesystem::path(ToWide(path, CP_UTF8));
  // Wine's own mapping knows the prefix's drives; Z: is the usual fallback for the root.
  using ToDos = WCHAR*(CDECL*)(const char*);
  // Looked up once; where kernel32 has no such export the pointer is nullptr and the Z: fallback
  // below is used. The returned string is copied into p before its buffer is freed on the process
  // heap.
  static auto to_dos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (to_dos) {
    if (WCHAR* dos = to_dos(path.c_str())) {
      std::filesystem::path p(dos);
      HeapFree(GetProcessHeap(), 0, dos);
      return p;
    }
  }
  // Fallback mapping, e.g. "/tmp/x" becomes "Z:\tmp\x".
  std::wstring w = L"Z:" + ToWide(path, CP_UTF8);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return std::filesystem::path(w);
}

// The first call returns the size needed including the terminator, the second the length without
// it, which the resize keeps. An unset or empty variable gives nullopt; the value then goes
// through FromHostPath, so '/' paths are mapped too.
std::optional<std::filesystem::path> EnvPath(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring v(n, L'\0');
  v.resize(GetEnvironmentVariableW(name, v.data(), n));
  if (v.empty()) return std::nullopt;
  return FromHostPath(Utf8(v));
}

// GetModuleFileNameW fills the whole buffer when it truncates, so the buffer doubles (260, 520,
// 1040, ...) until the path fits with room to spare.
std::filesystem::path DriverDir() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return std::filesystem::path(buf).parent_path();
}

// Each test gets DriverDir()/e2e-run/<Suite.Name>[-tag], emptied, recreated and holding a fresh
// copy of the executable; every failure here is non-fatal, so the test goes on and later steps
// report what is missing.
Sandbox::Sandbox(std::string_view tag) {
  std::string name = CurrentTestName();
  if (!tag.empty()) name += "-" + std::string(tag);
  dir_ = DriverDir() / L"e2e-run" / std::filesystem::path(name);
  std::error_code ec;
  // A program of an earlier run may still be letting go of its files.
  WaitUntil([&] { std::filesystem::remove_all(dir_, ec); return !ec; }, 3000);
  if (ec) ADD_FAILURE() << "cannot clear sandbox " << dir_.string() << ": " << ec.message();
  std::filesystem::create_directories(dir_, ec);
  const auto exe = FindTessalyExe();
  // overwrite_existing matters when clearing failed and an old copy is still there.
  if (!std::filesystem::copy_file(exe, ExePath(), std::filesystem::copy_options::overwrite_existing, ec))
    ADD_FAILURE() << "cannot copy " << exe.string() << " into the sandbox: " << ec.message();
}

// An unreadable fixture fails the test but still returns a sandbox with no store written.
Sandbox Sandbox::WithFixture(std::string_view file_name, std::string_view tag) {
  Sandbox box(tag);
  const auto src = TestDataDir() / std::filesystem::path(std::string(file_name));
  auto bytes = ReadFileBytes(src);
  if (!bytes)
    ADD_FAILURE() << "fixture " << src.string() << " cannot be read";
  else
    box.WriteStoreBytes(*bytes);
  return box;
}

Sandbox Sandbox::WithStore(const std::string& bytes, std::string_view tag) {
  Sandbox box(tag);
  box.WriteStoreBytes(bytes);
  return box;
}

Sandbox Sandbox::InFolder(const std::filesystem::path& dir) { return Sandbox(dir, true); }

// Store queries reread the file on every call, so they see what the program wrote most recently.
bool Sandbox::StoreExists() const { return std::filesystem::exists(StorePath()); }

std::string Sandbox::ReadStoreBytes() const { return ReadFileBytes(StorePath()).value_or(""); }

void Sandbox::WriteStoreBytes(const std::string& bytes) const {
  if (!WriteFileBytes(StorePath(), bytes)) ADD_FAILURE() << "cannot write " << StorePath().string();
}

// Returns the first matching key's value, cut to at most 10239 bytes; a missing file, section or
// key gives "", the same as an empty value.
std::string Sandbox::StoreValue(std::string_view section, std::string_view key) const {
  for (const auto& [k, v] : SectionLines(ReadStoreBytes(), section))
    if (EqualsNoCase(k, key)) return v.substr(0, 10239);
  return {};
}

// Tells an absent key apart from one whose value is empty, which StoreValue cannot.
bool Sandbox::StoreHasKey(std::string_view section, std::string_view key) const {
  for (const auto& entry : SectionLines(ReadStoreBytes(), section))
    if (EqualsNoCase(entry.first, key)) return true;
  return false;
}

// Keys of that section in file order, duplicates kept; the section name is non-ASCII, so its
// header must match byte for byte.
std::vector<std::string> Sandbox::StoreCardNames() const {
  std::vector<std::string> names;
  for (auto& entry : SectionLines(ReadStoreBytes(), "数据")) names.push_back(std::move(entry.first));
  return names;
}

bool MsgBox::HasButton(int id) const {
  return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

// A program killed while it typed may have left a modifier down (it presses Shift for capitals
// and releases it after the character): a later test's F1 would then arrive as Shift+F1, which
// is no hotkey. Every start begins with the modifiers up.
void ReleaseStuckModifiers() {
  // Only keys whose high bit is set in GetAsyncKeyState get a key-up, so nothing is sent when no
  // modifier is down.
  for (const WORD vk : {WORD{VK_LSHIFT}, WORD{VK_RSHIFT}, WORD{VK_LCONTROL}, WORD{VK_RCONTROL},
                        WORD{VK_LMENU}, WORD{VK_RMENU}, WORD{VK_LWIN}, WORD{VK_RWIN}}) {
    if ((GetAsyncKeyState(vk) & 0x8000) == 0) continue;
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = vk;
    up.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &up, sizeof(INPUT));
  }
}

// The process starts suspended so it joins the job before it runs any code, then resumes in the
// sandbox folder. On failure the returned App holds no process, Running() is false and waits fail
// fast.
App App::Start(const Sandbox& sandbox) {
  InstallExitGuard();
  ReleaseStuckModifiers();
  App app;
  std::wstring cmd = L"\"" + sandbox.ExePath().wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // The command line is passed through a writable buffer (cmd.data()) because CreateProcessW may
  // modify it; the quoted path becomes argv[0].
  if (!CreateProcessW(sandbox.ExePath().c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED, nullptr, sandbox.path().c_str(), &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW " << sandbox.ExePath().string() << " failed, error "
                  << GetLastError();
    return app;
  }
  // If the job is unavailable or assignment fails, the process still runs, guarded only by the
  // tracking list.
  if (HANDLE job = KillOnCloseJob()) AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  app.process_ = pi.hProcess;
  app.pid_ = pi.dwProcessId;
  app.exe_ = sandbox.ExePath();
  TrackLive(pi.hProcess);
  return app;
}

// Finds a live process, other than this App's own pid, with the same image name and full path,
// such as the program restarting itself. The new App gets its own handle, job membership and
// tracking; this App keeps its old process.
App App::WaitRestarted(int timeout_ms, std::source_location where) {
  App next;
  auto find = [&] {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // The loop stops as soon as a match is stored; handles to non-matching processes are closed.
    for (BOOL more = Process32FirstW(snap, &entry); more && !next.process_;
         more = Process32NextW(snap, &entry)) {
      if (entry.th32ProcessID == pid_ || lstrcmpiW(entry.szExeFile, L"Tessaly.exe") != 0) continue;
      HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
      if (!h) continue;
      wchar_t image[MAX_PATH * 2] = {};
      DWORD size = MAX_PATH * 2;
      // The full-path comparison ignores copies running from other sandboxes, and a zero wait
      // rejects a process that has already exited.
      if (QueryFullProcessImageNameW(h, 0, image, &size) && lstrcmpiW(image, exe_.c_str()) == 0 &&
          WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
        next.process_ = h;
        next.pid_ = entry.th32ProcessID;
        next.exe_ = exe_;
      } else {
        CloseHandle(h);
      }
    }
    CloseHandle(snap);
    return next.process_ != nullptr;
  };
  if (!WaitUntil(find, timeout_ms)) {
    FAIL_AT(where) << "no new instance of " << exe_.string() << " within " << timeout_ms << " ms";
    return next;
  }
  if (HANDLE job = KillOnCloseJob()) AssignProcessToJobObject(job, next.process_);
  TrackLive(next.process_);
  return next;
}

// The moved-from App is left empty, so its destructor does not touch the process.
App::App(App&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      pid_(std::exchange(other.pid_, 0)),
      exe_(std::move(other.exe_)),
      last_main_(std::exchange(other.last_main_, nullptr)) {}

// Release first ends and closes whatever this App held before taking over the other's process.
App& App::operator=(App&& other) noexcept {
  if (this != &other) {
    Release();
    process_ = std::exchange(other.process_, nullptr);
    pid_ = std::exchange(other.pid_, 0);
    exe_ = std::move(other.exe_);
    last_main_ = std::exchange(other.last_main_, nullptr);
  }
  return *this;
}

App::~App() { Release(); }

// Kills a still-running process, drops its tracking entry and closes the handle, so an App going
// out of scope ends the program.
void App::Release() {
  if (!process_) return;
  if (Running()) Kill();
  UntrackLive(pid_);
  CloseHandle(process_);
  process_ = nullptr;
}

// false for an empty App and for a process that has exited.
bool App::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// Filters compare whole strings exactly; nullptr for either means any.
HWND App::FindTopWindow(const wchar_t* title_or_null, const wchar_t* class_or_null) const {
  TopWindowQuery q{pid_, title_or_null, class_or_null, nullptr, {}};
  EnumWindows(CollectTopWindows, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Lists class and title of every visible top-level window of the process, for failure messages.
std::string App::DescribeWindows() const {
  TopWindowQuery q{pid_, nullptr, nullptr, nullptr, {}};
  EnumWindows(CollectTopWindows, reinterpret_cast<LPARAM>(&q));
  if (q.all.empty()) return "no visible windows";
  std::string s = "visible windows:";
  for (HWND h : q.all) s += " [" + Utf8(ClassName(h)) + " " + Quote(WindowText(h)) + "]";
  return s;
}

// The status text comes from the main window remembered by WaitMainWindow, if it still exists.
std::string App::DescribeState() const {
  std::string s = Running() ? "running" : "exited";
  if (last_main_ && IsWindow(last_main_)) s += "; status was " + Quote(StatusText(last_main_));
  return s + "; " + DescribeWindows();
}

// The wait also ends when the process exits, so a crash fails at once instead of using up the
// timeout; DescribeState then says "exited".
HWND App::WaitTopWindow(const wchar_t* title_or_null, const wchar_t* class_or_null, int timeout_ms,
                        std::source_location where) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(title_or_null, class_or_null)) != nullptr || !Running(); },
            timeout_ms);
  if (!found)
    FAIL_AT(where) << "no window" << (class_or_null ? " of class " + Quote(class_or_null) : "")
                  << (title_or_null ? " titled " + Quote(title_or_null) : "") << " within "
                  << timeout_ms << " ms; Tessaly " << DescribeState();
  return found;
}

// Requires the status bar child too, so a main window still being built is not returned; the match
// is remembered for DescribeState.
HWND App::WaitMainWindow(int timeout_ms, std::source_location where) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        HWND w = FindTopWindow(nullptr, L"TessalyMain");
        if (w && FindWindowExW(w, nullptr, STATUSCLASSNAMEW, nullptr)) found = w;
        return found != nullptr || !Running();
      },
      timeout_ms);
  if (!found)
    FAIL_AT(where) << "no main window (TessalyMain with its status bar) within " << timeout_ms
                  << " ms; Tessaly " << DescribeState();
  else
    last_main_ = found;
  return found;
}

HWND App::WaitLoginWindow(int timeout_ms, std::source_location where) {
  return WaitTopWindow(nullptr, L"TessalyLogin", timeout_ms, where);
}

// The status bar belongs to another process, so SB_GETTEXTW must write into that process: a buffer
// is allocated there, filled by the bar, copied back with ReadProcessMemory and freed. Failures
// return bracketed placeholder text, which simply mismatches in WaitStatus.
std::wstring App::StatusText(HWND main) const {
  HWND bar = FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr);
  if (!bar || !process_) return L"<no status bar>";
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len))
    return L"<status bar not answering>";
  // The length is in the low word of the reply; one more for the terminator, e.g. 12 characters
  // need 13 wchar_t, 26 bytes.
  const size_t chars = LOWORD(len) + 1;
  void* remote = VirtualAllocEx(process_, nullptr, chars * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (!remote) return L"<cannot allocate in Tessaly>";
  std::wstring text(chars, L'\0');
  DWORD_PTR ignored = 0;
  SIZE_T got = 0;
  if (SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                          kSendTimeoutMs, &ignored) &&
      ReadProcessMemory(process_, remote, text.data(), chars * sizeof(wchar_t), &got)) {
    // Cut at the first NUL, since the buffer holds the terminator and zero padding.
    text.resize(wcsnlen(text.c_str(), chars));
  } else {
    text = L"<status bar not readable>";
  }
  VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
  return text;
}

// Posted, not sent, so a command that opens a modal dialog cannot block the driver; only a failed
// post is reported.
void App::PostCommand(HWND window, int id) const {
  if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0))
    ADD_FAILURE() << "cannot post command " << id << ", error " << GetLastError();
}

// Looks for a dialog (#32770) with the expected title and returns nullopt until its text control
// and at least one visible button exist, so callers only see a finished box.
std::optional<MsgBox> App::FindMessageBox() const {
  HWND h = FindTopWindow(L"信息：", L"#32770");
  if (!h) return std::nullopt;
  HWND text = GetDlgItem(h, 0xFFFF);
  if (!text) return std::nullopt;  // still being built
  MsgBox box{h, WindowText(h), WindowText(text), {}};
  EnumChildWindows(h, CollectButtons, reinterpret_cast<LPARAM>(&box.buttons));
  if (box.buttons.empty()) return std::nullopt;
  return box;
}

// seen keeps the last text read for the failure message.
bool App::WaitStatus(HWND main, const AnyText& expected, int timeout_ms,
                     std::source_location where) {
  std::wstring seen;
  if (WaitUntil([&] { return (seen = StatusText(main)) == expected.w; }, timeout_ms)) return true;
  FAIL_AT(where) << "status " << Quote(seen) << " instead of " << Quote(expected.w);
  return false;
}

// Also ends when the process exits, reporting its state instead of waiting out the timeout.
std::optional<MsgBox> App::WaitMessageBox(int timeout_ms, std::source_location where) {
  std::optional<MsgBox> box;
  WaitUntil([&] { return (box = FindMessageBox()).has_value() || !Running(); }, timeout_ms);
  if (!box)
    FAIL_AT(where) << "no message box within " << timeout_ms << " ms; Tessaly " << DescribeState();
  return box;
}

// After the click, waits up to 3 s for the box to be destroyed or hidden before reporting it still
// open.
void App::Press(const MsgBox& box, int button_id, std::source_location where) {
  HWND button = GetDlgItem(box.hwnd, button_id);
  if (!button) {
    FAIL_AT(where) << "message box " << Quote(box.text) << " has no button " << button_id;
    return;
  }
  Click(button);
  if (!WaitUntil([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, 3000))
    FAIL_AT(where) << "message box " << Quote(box.text) << " still open 3000 ms after pressing "
                  << button_id;
}

// A missing box is fatal for the test. A wrong text or missing buttons are only non-fatal, and the
// chosen button is still pressed, so the program is not left blocked on a modal box.
void App::Answer(const AnyText& text, const std::vector<int>& buttons, int press, int timeout_ms,
                 std::source_location where) {
  const std::optional<MsgBox> box = WaitMessageBox(timeout_ms, where);
  if (!box) {
    FATAL_AT(where) << "no message box " << Quote(text.w);
    return;
  }
  if (box->text != text.w)
    FAIL_AT(where) << "message box " << Quote(box->text) << " instead of " << Quote(text.w);
  for (int id : buttons)
    if (!box->HasButton(id))
      FAIL_AT(where) << "message box " << Quote(box->text) << " has no button " << id;
  Press(*box, press, where);
}

// Polls for the whole period unless a box appears; returns true when none showed up.
bool App::NoMessageBoxFor(int ms, std::source_location where) {
  std::optional<MsgBox> box;
  WaitUntil([&] { return (box = FindMessageBox()).has_value(); }, ms);
  if (box) FAIL_AT(where) << "unexpected message box " << Quote(box->text);
  return !box;
}

// Both sends are bounded by kSendTimeoutMs; a hung or missing window gives empty text.
std::wstring App::WindowText(HWND window) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len))
    return {};
  std::wstring text(len + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &got))
    return {};
  // Keeps the smaller of the copied and measured counts, dropping the terminator and anything past
  // the first measurement.
  text.resize(std::min<size_t>(got, len));
  return text;
}

// Names longer than 255 characters come back truncated.
std::wstring App::ClassName(HWND window) {
  wchar_t buf[256] = {};
  GetClassNameW(window, buf, 256);
  return buf;
}

// Direct children are tried first; the enumeration then searches nested children.
HWND App::Child(HWND parent, int ctrl_id) {
  if (HWND direct = GetDlgItem(parent, ctrl_id)) return direct;
  ChildQuery q{ctrl_id};
  EnumChildWindows(parent, FindChildById, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Sent, not posted, so the text is in place when this returns unless the target does not answer in
// time.
void App::SetEditText(HWND edit, const std::wstring& text) {
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored))
    ADD_FAILURE() << "cannot set the text of " << Utf8(ClassName(edit)) << " to " << Quote(text);
}

// Posted so a click that opens a modal dialog cannot block the driver; a null button is a failure.
void App::Click(HWND button) {
  if (!button || !PostMessageW(button, BM_CLICK, 0, 0)) ADD_FAILURE() << "cannot click button " << button;
}

// A failed send leaves state 0 and reads as unchecked; the indeterminate state is also false.
bool App::IsChecked(HWND button) {
  DWORD_PTR state = 0;
  SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &state);
  return state == BST_CHECKED;
}

// Returns -1 for an empty App or on timeout, otherwise the exit code; the handle stays open until
// Release.
int App::WaitExit(int timeout_ms, std::source_location where) {
  if (!process_) return -1;
  if (!WaitUntil([&] { return !Running(); }, timeout_ms)) {
    FAIL_AT(where) << "Tessaly still running " << timeout_ms << " ms later; " << DescribeState();
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  UntrackLive(pid_);
  return static_cast<int>(code);
}

// Waits up to 5 s for termination to take effect before dropping the tracking entry; the exit code
// is 1.
void App::Kill() {
  if (!Running()) return;
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, 5000);
  UntrackLive(pid_);
}

// Saves the primary screen as a 24-bit BMP in TESSALY_SCREENSHOT_DIR or DriverDir()/screenshots;
// any failure gives an empty path.
std::filesystem::path Screenshot(const std::string& name) {
  std::filesystem::path dir = EnvPath(L"TESSALY_SCREENSHOT_DIR").value_or(DriverDir() / L"screenshots");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto file = dir / std::filesystem::path(name + ".bmp");

  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  // The bitmap is deselected first because GetDIBits needs a bitmap that is not selected into a
  // device context.
  SelectObject(mem, old);

  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof(bih);
  bih.biWidth = w;
  bih.biHeight = h;  // bottom-up, as BMP files store rows
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: a width of 1366 needs 4098 bytes per row, rounded up to 4100.
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  std::string pixels(static_cast<size_t>(stride) * h, '\0');
  const int rows = GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih),
                             DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  if (rows != h) {
    ADD_FAILURE() << "screenshot " << name << ": GetDIBits gave " << rows << " of " << h << " rows";
    return {};
  }

  BITMAPFILEHEADER bfh{};
  bfh.bfType = 0x4D42;
  // The pixels follow the two headers directly; 24-bit data needs no color table.
  bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
  bfh.bfSize = bfh.bfOffBits + static_cast<DWORD>(pixels.size());
  bih.biSizeImage = static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&bfh), sizeof(bfh));
  bytes.append(reinterpret_cast<const char*>(&bih), sizeof(bih));
  bytes += pixels;
  if (!WriteFileBytes(file, bytes)) {
    ADD_FAILURE() << "cannot write " << file.string();
    return {};
  }
  return file;
}

// The length is capped by the block's size, so data without a terminator cannot be read past its
// end; empty when the clipboard cannot be opened or holds no such text.
std::wstring ClipboardUnicode() {
  ClipboardLock lock;
  if (!lock) return {};
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return {};
  std::wstring text;
  if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
    text.assign(p, wcsnlen(p, GlobalSize(data) / sizeof(wchar_t)));
    GlobalUnlock(data);
  }
  return text;
}

// Same as ClipboardUnicode for CF_TEXT, capped at GlobalSize bytes.
std::string ClipboardAnsi() {
  ClipboardLock lock;
  if (!lock) return {};
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return {};
  std::string text;
  if (auto* p = static_cast<const char*>(GlobalLock(data))) {
    text.assign(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
  }
  return text;
}

// EmptyClipboard first, because SetClipboardData needs this process to own the clipboard. The copy
// includes the terminator.
void SetClipboardUnicode(const std::wstring& text) {
  ClipboardLock lock;
  if (!lock) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (!mem) return;
  std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  // On success the clipboard owns the memory; it is freed here only when handing it over fails.
  if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
}

void ClearClipboard() {
  ClipboardLock lock;
  if (lock) EmptyClipboard();
}

// Reads the default (unnamed) value; nullopt when the key or value is missing or is not a string
// type.
std::optional<std::wstring> ReadKowabValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKowabKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> value;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One extra wchar_t guarantees a terminator even when the stored string lacks one; the resize
    // then stops at the first NUL.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size) ==
        ERROR_SUCCESS) {
      buf.resize(wcsnlen(buf.c_str(), size / sizeof(wchar_t)));
      value = buf;
    }
  }
  RegCloseKey(key);
  return value;
}

// Creates the key when needed and writes the default value, with the terminator counted in the
// size.
void WriteKowabValue(const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKowabKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot create HKCU\\Software\\Kowab";
    return;
  }
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A key that is already gone is not a failure, so clean-up can run whether or not a test created
// it.
void DeleteKowabKey() {
  LSTATUS rc = RegDeleteKeyW(HKEY_CURRENT_USER, kKowabKey);
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    ADD_FAILURE() << "cannot delete HKCU\\Software\\Kowab, error " << rc;
}

// Settled means at (x, y) with the same window under it for 150 ms, or at (x, y) for a full
// second. If something moves the pointer away it is put back and both timers restart.
bool MovePointer(int x, int y, std::source_location where) {
  // Moving away first makes Wine report a real motion even when the pointer is already there.
  SetCursorPos(x + 1, y + 1);
  SetCursorPos(x, y);
  ULONGLONG stable_since = 0;
  ULONGLONG there_since = 0;
  HWND last = nullptr;
  const bool settled = WaitUntil(
      [&] {
        POINT p{};
        GetCursorPos(&p);
        if (p.x != x || p.y != y) {
          SetCursorPos(x, y);
          stable_since = there_since = 0;
          return false;
        }
        const ULONGLONG now = GetTickCount64();
        // Example: at the target from t=0 while the window under it changes at t=400 and t=900,
        // the call returns true at t=1000 through the one-second rule.
        if (!there_since) there_since = now;
        HWND under = WindowFromPoint(p);
        if (!stable_since || under != last) {
          stable_since = now;
          last = under;
          // A pointer held in place for a whole second has settled, even while Wine, loaded by
          // other checks, is slow to agree on the window under it.
          return now - there_since >= 1000;
        }
        return now - stable_since >= 150;
      },
      // The whole default wait: while other checks load the machine, Wine's pointer can take
      // seconds to hold still for 150 ms, and a settled pointer ends the wait at once.
      kDefaultTimeoutMs);
  if (!settled) {
    POINT p{};
    GetCursorPos(&p);
    FAIL_AT(where) << "pointer did not settle at (" << x << ", " << y << "); it is at (" << p.x
                  << ", " << p.y << ")";
  }
  return settled;
}

// Press and release go in one SendInput call, so no other input can come between them.
void SendKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (SendInput(2, in, sizeof(INPUT)) != 2) ADD_FAILURE() << "SendInput of key " << vk << " failed";
}

// Fills the array from both ends: i=0 puts the modifier in in[0] and in[3], i=1 the key in in[1]
// and in[2], giving modifier down, key down, key up, modifier up.
void SendKeyWith(WORD modifier, WORD vk) {
  INPUT in[4] = {};
  const WORD keys[] = {modifier, vk};
  for (int i = 0; i < 2; ++i) {
    in[i].type = in[3 - i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = in[3 - i].ki.wVk = keys[i];
    in[i].ki.wScan = in[3 - i].ki.wScan =
        static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
    in[3 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  if (SendInput(4, in, sizeof(INPUT)) != 4)
    ADD_FAILURE() << "SendInput of key " << vk << " with " << modifier << " failed";
}

// Returns the focus of the thread that owns window, which may be another window of that thread;
// nullptr when the query fails.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// The class is registered once per driver run; the multiline edit, control id 1, fills the client
// area.
TestWindow::TestWindow(int x, int y, int width, int height) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  static const bool registered = [inst] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = inst;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kTestWindowClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) ADD_FAILURE() << "cannot register the test window class";
  hwnd_ = CreateWindowExW(0, kTestWindowClass, L"Tessaly e2e target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          x, y, width, height, nullptr, nullptr, inst, nullptr);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                          0, 0, rc.right, rc.bottom, hwnd_, reinterpret_cast<HMENU>(1), inst, nullptr);
  if (!hwnd_ || !edit_) ADD_FAILURE() << "cannot create the test window, error " << GetLastError();
  // Lets the creation and activation messages run before the test uses the window.
  Pause(50);
}

// Pumping after DestroyWindow lets the destruction messages run before the next test.
TestWindow::~TestWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  PumpPending();
}

// Asks for the foreground and the edit's focus each round until both hold, for up to 3 s, because
// either request can be refused or undone.
bool TestWindow::Focus(std::source_location where) {
  const bool ok = WaitUntil(
      [&] {
        if (GetForegroundWindow() != hwnd_) SetForegroundWindow(hwnd_);
        if (GetFocus() != edit_) SetFocus(edit_);
        return GetForegroundWindow() == hwnd_ && GetFocus() == edit_;
      },
      3000);
  if (!ok)
    FAIL_AT(where) << "test window did not get the focus; foreground is "
                  << Quote(App::WindowText(GetForegroundWindow()));
  return ok;
}

// Pumps first so input already sent reaches the edit before it is read.
std::wstring TestWindow::Text() const {
  PumpPending();
  const int len = GetWindowTextLengthW(edit_);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit_, text.data(), len + 1)));
  return text;
}

void TestWindow::Clear() {
  SetWindowTextW(edit_, L"");
  PumpPending();
}

bool TestWindow::WaitText(const AnyText& expected, int timeout_ms, std::source_location where) {
  if (WaitUntil([&] { return Text() == expected.w; }, timeout_ms)) return true;
  FAIL_AT(where) << "test window holds " << Quote(Text()) << " after " << timeout_ms
                << " ms, expected " << Quote(expected.w);
  return false;
}

POINT TestWindow::EditCenter() const {
  RECT rc{};
  GetWindowRect(edit_, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Little-endian UTF-16 bytes with no terminator or byte order mark: L"A" gives 'A' then a zero
// byte.
std::string Utf16Bytes(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
  }
  return bytes;
}

// Counts every occurrence, overlaps included, of each needle in the target's committed readable
// memory. Identical needles each get the full count; empty needles stay at 0.
std::vector<std::size_t> CountInProcessMemory(HANDLE process,
                                              const std::vector<std::string>& needles) {
  std::vector<std::size_t> counts(needles.size(), 0);
  // Candidates are found by their first byte, then looked up whole for each length in use.
  std::unordered_map<std::string_view, std::vector<std::size_t>> index;
  std::vector<std::size_t> lengths;
  bool first_byte[256] = {};
  std::size_t longest = 0;
  for (std::size_t i = 0; i < needles.size(); ++i) {
    if (needles[i].empty()) continue;
    // Keyed by content, so identical needles share one lookup and all their slots are incremented.
    index[needles[i]].push_back(i);
    if (std::find(lengths.begin(), lengths.end(), needles[i].size()) == lengths.end())
      lengths.push_back(needles[i].size());
    first_byte[static_cast<unsigned char>(needles[i][0])] = true;
    longest = std::max(longest, needles[i].size());
  }
  if (longest == 0) return counts;

  // Scans the bytes read; a match counts where it starts before limit (the rest is overlap).
  const auto scan = [&](const std::string& bytes, std::size_t limit) {
    const std::string_view all(bytes);
    // Every start below limit is tried, so overlapping matches all count.
    for (std::size_t at = 0; at < limit && at < all.size(); ++at) {
      if (!first_byte[static_cast<unsigned char>(all[at])]) continue;
      for (std::size_t len : lengths) {
        if (at + len > all.size()) continue;
        const auto hit = index.find(all.substr(at, len));
        if (hit == index.end()) continue;
        for (std::size_t k : hit->second) ++counts[k];
      }
    }
  };
  // Reads [from, from + size) of the target into bytes; pages that do not read are skipped as
  // zeros, so one unreadable page does not hide the rest of a region.
  const auto read = [&](const char* from, std::size_t size, std::string& bytes) {
    // Fast path: the whole range reads at once; otherwise the range is reread one 4096-byte page
    // at a time.
    bytes.assign(size, '\0');
    SIZE_T got = 0;
    if (ReadProcessMemory(process, from, bytes.data(), size, &got) && got == size) return;
    constexpr std::size_t kPage = 4096;
    for (std::size_t off = 0; off < size; off += kPage) {
      const std::size_t n = std::min(kPage, size - off);
      if (!ReadProcessMemory(process, from + off, bytes.data() + off, n, &got))
        std::fill_n(bytes.data() + off, n, '\0');
    }
  };

  // Each step reads 1 MiB plus longest - 1 bytes but only counts starts below 1 MiB, so a match
  // crossing a chunk boundary is counted once; with longest 8, each read holds 1 MiB + 7 bytes.
  constexpr std::size_t kChunk = 1 << 20;
  std::string bytes;
  MEMORY_BASIC_INFORMATION info{};
  const char* address = nullptr;
  // Walks the regions upward from address zero until VirtualQueryEx fails past the last one.
  while (VirtualQueryEx(process, address, &info, sizeof(info)) == sizeof(info)) {
    const char* base = static_cast<const char*>(info.BaseAddress);
    const std::size_t size = info.RegionSize;
    // Skips reserved and free regions and pages marked no-access or guard.
    const bool readable = info.State == MEM_COMMIT && info.Protect != 0 &&
                          (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
    if (readable) {
      for (std::size_t off = 0; off < size; off += kChunk) {
        const std::size_t limit = std::min(kChunk, size - off);
        read(base + off, std::min(size - off, limit + longest - 1), bytes);
        scan(bytes, limit);
      }
    }
    const char* next = base + size;
    // Stops if the next address would not move forward, which also ends the walk when base + size
    // wraps around.
    if (next <= address || size == 0) break;
    address = next;
  }
  return counts;
}

// Reads one named string from the version resource's string table in the fixed block named in the
// query; any failure gives empty text.
std::wstring VersionResourceText(const std::filesystem::path& exe, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) return {};
  const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  void* value = nullptr;
  UINT chars = 0;
  // chars may count the terminator, which is why trailing NULs are trimmed below.
  if (!VerQueryValueW(data.data(), query.c_str(), &value, &chars) || !value || chars == 0) return {};
  std::wstring text(static_cast<const wchar_t*>(value), chars);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace e2e

// The build links with -municode, whose start-up code calls wmain; gtest_main only offers main.
int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The exit status is RUN_ALL_TESTS's: 0 only when every test passed.
  return RUN_ALL_TESTS();
}
