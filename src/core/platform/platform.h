#pragma once
// What the window logic needs from the operating system, beyond its own windows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class MsgButtons { kOk, kOkCancel, kYesNo };
enum class MsgIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MsgAnswer { kOk, kCancel, kYes, kNo };
// The button that has the focus when the box opens, the one Enter presses: the first (确定, 是)
// or the second (取消, 否). A question whose "是" loses something the user cannot get back
// opens on "否".
enum class MsgDefault { kFirst, kSecond };
enum class ClipboardClear { kCleared, kChanged, kBusy };

struct FileDialogRequest {
  bool save = true;                   // save dialog, else open dialog
  std::filesystem::path initial_dir;  // empty: the dialog's own choice
  std::string file_name;              // GBK, initial file name
  std::string filter_ext;             // "bak", "txt": offers *.ext and adds it when none is typed
  bool overwrite_prompt = false;
  bool path_must_exist = false;
  bool file_must_exist = false;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// One screen of the desktop: its place in the desktop's pixels (the screen's own pixels, as a
// per-monitor DPI aware program sees them) and its scale.
struct Screen {
  Rect pixels;
  int dpi = 96;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Caption "信息：", no owner, task-modal. Texts are GBK.
  virtual MsgAnswer ShowMessage(std::string_view text, MsgButtons buttons, MsgIcon icon,
                                MsgDefault default_button) = 0;
  // The box that opens on its first button, as most do.
  MsgAnswer ShowMessage(std::string_view text, MsgButtons buttons, MsgIcon icon) {
    return ShowMessage(text, buttons, icon, MsgDefault::kFirst);
  }
  // Modal input box; nullopt when cancelled. An empty title means the default "请输入：".
  virtual std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                              std::string_view initial, bool password) = 0;
  // nullopt when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFile(const FileDialogRequest& request) = 0;

  // Plain text for ANSI and Unicode readers, kept out of clipboard history and cloud sync.
  virtual bool SetClipboardText(std::string_view gbk) = 0;
  // The clipboard's change count (every change moves it, whoever makes it).
  virtual std::uint32_t ClipboardSequence() const = 0;
  // Empties the clipboard if its change count still reads `sequence`. kBusy: another program
  // kept the clipboard open, nothing was looked at.
  virtual ClipboardClear ClearClipboardIfUnchanged(std::uint32_t sequence) = 0;
  // One timer for the clipboard: `due` runs once, on this thread, after ms. A new call replaces
  // the pending one; ms <= 0 only stops it.
  virtual void SetClipboardTimer(int ms, std::function<void()> due) = 0;
  virtual void Beep() = 0;

  // Every screen of the desktop, the primary screen first.
  virtual std::vector<Screen> Screens() const = 0;

  // The shell: open a web page, a file with its associated program, a folder in the explorer.
  virtual void OpenUrl(std::string_view url) = 0;
  virtual void OpenWithShell(const std::filesystem::path& file) = 0;
  virtual void OpenFolder(const std::filesystem::path& folder) = 0;
  // The user's desktop folder, empty when the shell gives none.
  virtual std::filesystem::path DesktopFolder() const = 0;
  // A path as a message shows it (GBK; a character GBK cannot hold becomes "?").
  virtual std::string PathText(const std::filesystem::path& path) const = 0;
  // Starts the program's own executable again, without arguments and without waiting.
  virtual bool StartOwnExecutable() = 0;
  // Ends the program with this exit code after the current handler returns.
  virtual void EndProgram(int exit_code) = 0;
};

// What the per-user value gives: the password's cipher text under the fixed key.
struct AutoLoginText {
  std::string cipher_text;  // "" when missing or unreadable
  // The value holds the cipher text itself, as earlier versions of the program stored it,
  // without the protection this one adds when it writes.
  bool classic = false;
};

// The per-user value that remembers the password for automatic login.
class AutoLoginValueStore {
 public:
  virtual ~AutoLoginValueStore() = default;
  virtual AutoLoginText Read() = 0;
  virtual bool Write(std::string_view value) = 0;
  virtual bool Delete() = 0;
};

}  // namespace tessaly
