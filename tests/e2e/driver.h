#pragma once
// Drives the real Tessaly.exe from another Win32 process under Wine: sandboxes with their own
// KWB.ini, windows and message boxes of the program, its status bar, the clipboard, the registry
// value of automatic login, the pointer and injected keys, and a target window that receives what
// the program types.
//
// Every wait polls with a timeout while pumping this thread's messages (the TestWindow lives on
// it), and a timeout is reported as a gtest failure that says what was seen instead, at the line
// of the test that waited (the trailing source_location parameters are for that, never passed).
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

inline constexpr int kDefaultTimeoutMs = 10000;

// Texts: wide for Win32, GBK bytes for the store and narrow literals (the build compiles narrow
// literals to GBK), UTF-8 for what gtest prints.
std::wstring Wide(std::string_view gbk);
std::string Gbk(std::wstring_view text);
std::string Utf8(std::wstring_view text);
std::string Utf8FromGbk(std::string_view gbk);

// Either kind of literal, so EXPECT_TEXT_EQ(app.StatusText(w), " 已复制。") and L"..." both work.
struct AnyText {
  AnyText(std::wstring s) : w(std::move(s)) {}
  AnyText(const wchar_t* s) : w(s ? s : L"") {}
  AnyText(std::string_view gbk) : w(Wide(gbk)) {}
  AnyText(const std::string& gbk) : w(Wide(gbk)) {}
  AnyText(const char* gbk) : w(Wide(gbk ? gbk : "")) {}
  std::wstring w;
};
::testing::AssertionResult SameText(const char* actual_expr, const char* expected_expr,
                                    const AnyText& actual, const AnyText& expected);
#define EXPECT_TEXT_EQ(actual, expected) EXPECT_PRED_FORMAT2(::e2e::SameText, actual, expected)
#define ASSERT_TEXT_EQ(actual, expected) ASSERT_PRED_FORMAT2(::e2e::SameText, actual, expected)

// Serves this thread's messages for ms milliseconds (never a bare Sleep).
void Pause(int ms);
// Polls cond every few milliseconds, pumping messages, until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms);

// Unix paths (from the build or the environment) as Windows paths in this Wine prefix.
std::filesystem::path FromHostPath(const std::string& path);
// The environment variable as a path (Unix or Windows form), or nullopt when unset.
std::optional<std::filesystem::path> EnvPath(const wchar_t* name);
// The folder of the driver executable.
std::filesystem::path DriverDir();
// tests/data: the environment's TESSALY_TEST_DATA, else the folder the build named.
std::filesystem::path TestDataDir();

// A fresh folder <driver dir>/e2e-run/<Suite.Test>[-tag] holding a copy of Tessaly.exe, and
// optionally a KWB.ini. The folder stays for a look after a failure; the next run clears it.
class Sandbox {
 public:
  explicit Sandbox(std::string_view tag = {});
  // KWB.ini copied from tests/data (env TESSALY_TEST_DATA overrides the built-in path).
  static Sandbox WithFixture(std::string_view file_name, std::string_view tag = {});
  static Sandbox WithStore(const std::string& bytes, std::string_view tag = {});
  // A folder as someone else left it (a release unpacked there): nothing copied or cleared.
  static Sandbox InFolder(const std::filesystem::path& dir);

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path ExePath() const { return dir_ / L"Tessaly.exe"; }
  std::filesystem::path StorePath() const { return dir_ / L"KWB.ini"; }
  bool StoreExists() const;
  // The file's bytes; empty when it does not exist.
  std::string ReadStoreBytes() const;
  void WriteStoreBytes(const std::string& bytes) const;
  // A value as the program reads it (GBK), "" when missing; the list of cards ([数据] keys).
  std::string StoreValue(std::string_view section, std::string_view key) const;
  bool StoreHasKey(std::string_view section, std::string_view key) const;
  std::vector<std::string> StoreCardNames() const;

 private:
  Sandbox(const std::filesystem::path& dir, bool) : dir_(dir) {}
  std::filesystem::path dir_;
};

struct MsgBox {
  HWND hwnd = nullptr;
  std::wstring title;
  std::wstring text;
  std::vector<int> buttons;  // control ids of its buttons (IDOK, IDYES, ...)
  bool HasButton(int id) const;
};

class App {
 public:
  static App Start(const Sandbox& sandbox);
  App(App&& other) noexcept;
  App& operator=(App&& other) noexcept;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_; }
  bool Running() const;

  // Visible top-level windows of this process; null matches anything.
  HWND FindTopWindow(const wchar_t* title_or_null, const wchar_t* class_or_null) const;
  HWND WaitTopWindow(const wchar_t* title_or_null, const wchar_t* class_or_null,
                     int timeout_ms = kDefaultTimeoutMs, std::source_location where = std::source_location::current());
  // Class TessalyMain, visible, with its status bar created (WM_CREATE runs before the children
  // exist, so visibility alone is too early).
  HWND WaitMainWindow(int timeout_ms = kDefaultTimeoutMs, std::source_location where = std::source_location::current());
  HWND WaitLoginWindow(int timeout_ms = kDefaultTimeoutMs, std::source_location where = std::source_location::current());
  // Pane 0 of the status bar; read through memory in the target, a local buffer is not marshalled.
  std::wstring StatusText(HWND main) const;
  // Polls pane 0 until it reads expected; false, with a failure that says what it read
  // instead, when it does not within the time.
  bool WaitStatus(HWND main, const AnyText& expected, int timeout_ms = 5000,
                  std::source_location where = std::source_location::current());
  // Posted, never sent, so a modal box opened by the command cannot block the driver.
  void PostCommand(HWND window, int id) const;

  // A visible message box (#32770) of this process titled "信息：".
  std::optional<MsgBox> WaitMessageBox(int timeout_ms = 3000, std::source_location where = std::source_location::current());
  std::optional<MsgBox> FindMessageBox() const;
  // Clicks the button and waits until the box has gone.
  void Press(const MsgBox& box, int button_id, std::source_location where = std::source_location::current());
  bool NoMessageBoxFor(int ms, std::source_location where = std::source_location::current());
  // Answers the message box that must come now: checks its text and that it has these buttons,
  // then presses one of them. No box within the time is a fatal failure.
  void Answer(const AnyText& text, const std::vector<int>& buttons, int press,
              int timeout_ms = 3000, std::source_location where = std::source_location::current());

  // Window text through WM_GETTEXT (GetWindowText does not ask another process's controls).
  static std::wstring WindowText(HWND window);
  static std::wstring ClassName(HWND window);
  // A descendant with this control id (direct children first), or null.
  static HWND Child(HWND parent, int ctrl_id);
  static void SetEditText(HWND edit, const std::wstring& text);
  // Posts BM_CLICK: a handler that opens a modal box must not block the driver.
  static void Click(HWND button);
  static bool IsChecked(HWND button);

  // The new instance started from the same exe when this one restarts itself (after a restore):
  // waits for it, takes it over (it is killed with the driver like any other) and returns it.
  App WaitRestarted(int timeout_ms = kDefaultTimeoutMs,
                    std::source_location where = std::source_location::current());

  // Exit code, or -1 (and a failure) when still running after timeout_ms.
  int WaitExit(int timeout_ms = kDefaultTimeoutMs, std::source_location where = std::source_location::current());
  void Kill();

 private:
  App() = default;
  void Release();
  std::string DescribeWindows() const;
  std::string DescribeState() const;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  std::filesystem::path exe_;
  HWND last_main_ = nullptr;
};

// The whole screen as a 24-bit BMP named <name>.bmp in TESSALY_SCREENSHOT_DIR (set by test.sh),
// else in <driver dir>/screenshots. Returns the file written, empty on failure.
std::filesystem::path Screenshot(const std::string& name);

// How often each needle occurs in the memory of another process: every committed region it can
// read (heap, stacks, images, mappings), page by page where a region does not read whole, as a
// program with PROCESS_VM_READ | PROCESS_QUERY_INFORMATION can. The needles are raw bytes: GBK
// text, or UTF-16 through Utf16Bytes.
std::vector<std::size_t> CountInProcessMemory(HANDLE process,
                                              const std::vector<std::string>& needles);
// The UTF-16 (little-endian) bytes of a text, as the W functions hold it.
std::string Utf16Bytes(std::wstring_view text);

// A string of the exe's version resource (block 080404b0: "ProductVersion", "FileDescription",
// ...); empty when the file has no such value.
std::wstring VersionResourceText(const std::filesystem::path& exe, const wchar_t* name);

// Clipboard as text, opened with retries (the program may hold it for a moment).
std::wstring ClipboardUnicode();
std::string ClipboardAnsi();
void SetClipboardUnicode(const std::wstring& text);
void ClearClipboard();

// The automatic-login value: the default value of HKCU\Software\Kowab.
std::optional<std::wstring> ReadKowabValue();
void WriteKowabValue(const std::wstring& value);
// Deletes the value and the key, as a test must leave them.
void DeleteKowabKey();
// Deletes the key when created and when destroyed, so a test starts and ends without it.
struct CleanKowab {
  CleanKowab() { DeleteKowabKey(); }
  ~CleanKowab() { DeleteKowabKey(); }
  CleanKowab(const CleanKowab&) = delete;
  CleanKowab& operator=(const CleanKowab&) = delete;
};

// Moves the pointer and waits until Wine has settled it there (it can snap back otherwise).
bool MovePointer(int x, int y, std::source_location where = std::source_location::current());
// Press and release through SendInput; reaches global hotkeys and the focused window.
void SendKey(WORD vk);
// The same with a modifier (VK_SHIFT, VK_CONTROL, ...) held down around it.
void SendKeyWith(WORD modifier, WORD vk);
// The control that has the keyboard focus in the thread of this window (another process's too),
// null when that thread has none.
HWND FocusOf(HWND window);

// A top-level window of the driver with a multi-line Unicode edit box: the place where the
// program types when a hotkey fires.
class TestWindow {
 public:
  explicit TestWindow(int x = 520, int y = 380, int width = 440, int height = 300);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND edit() const { return edit_; }
  // Foreground window and keyboard focus on the edit box, both checked.
  bool Focus(std::source_location where = std::source_location::current());
  std::wstring Text() const;
  void Clear();
  // Waits until the edit box holds exactly this text; fails with what it holds instead.
  bool WaitText(const AnyText& expected, int timeout_ms = 5000, std::source_location where = std::source_location::current());
  // The centre of the edit box in screen coordinates.
  POINT EditCenter() const;

 private:
  HWND hwnd_ = nullptr;
  HWND edit_ = nullptr;
};

}  // namespace e2e
