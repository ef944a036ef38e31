#pragma once
// What the output routines need of the operating system: the keyboard layout of the window that
// receives typed keys, key injection, posted characters, the pointer, a wait that keeps the
// thread's windows alive, and a thread for wait output.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/output/output_turn.h"
#include "core/session/app_state.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

// Virtual-key codes the typing plan uses (the Windows values; the core stays portable).
namespace vkey {
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kTab = 0x09;
}  // namespace vkey

// One character of a text as the layout in force types it.
struct CharKeys {
  std::u16string units;  // the character in UTF-16 (GBK read as code page 936)
  // For a character of one unit, as VkKeyScanExW gives its key: low byte the virtual key, high
  // byte the shift state (1 Shift, 2 Ctrl, 4 Alt); -1 when no key of the layout types it, and
  // for a character of two units.
  std::int16_t scan = -1;
  // The key is a dead key, which types nothing itself but changes the character of the next key
  // ("'" then "a" giving "á"). Asked only of a key that PressableScan takes: asking presses it.
  bool dead = false;
};

// The characters' units and keys, each in its own storage (a short text lives inside the list's
// buffer).
inline void SecureWipe(std::vector<CharKeys>& keys) {
  for (CharKeys& k : keys) {
    SecureWipe(k.units);
    SecureZero(&k.scan, sizeof k.scan);
    SecureZero(&k.dead, sizeof k.dead);
  }
  keys.clear();
}

// A key that typing can press: one the layout has, held with no more than Shift, Ctrl and Alt
// (Hankaku and the reserved shift bits cannot be pressed).
constexpr bool PressableScan(std::int16_t scan) {
  return scan != -1 && (scan & 0xFF) != 0xFF && (((scan >> 8) & 0xFF) & ~7) == 0;
}

class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  virtual bool CapsLockOn() const = 0;
  // GBK (code page 936) to UTF-16.
  virtual std::u16string Utf16OfGbk(std::string_view gbk) const = 0;
  // Each GBK character as the layout in force types it, all asked of that one layout (the one
  // of the window that receives the keys), so a text is never typed half under another.
  virtual std::vector<CharKeys> KeysOf(std::span<const std::string_view> gbk_chars) const = 0;
};

// KeysOf of a layout that looks up one unit at a time: scan_of(char16_t) as CharKeys::scan and
// dead_of(scan) as CharKeys::dead, both under the layout the caller has taken once.
template <typename ScanOf, typename DeadOf>
std::vector<CharKeys> KeysOfEachChar(const KeyboardLayout& layout,
                                     std::span<const std::string_view> gbk_chars, ScanOf scan_of,
                                     DeadOf dead_of) {
  // Sized once: a vector that grows would leave the characters behind in the blocks it frees.
  std::vector<CharKeys> keys(gbk_chars.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    CharKeys& k = keys[i];
    k.units = layout.Utf16OfGbk(gbk_chars[i]);
    if (k.units.size() == 1) k.scan = scan_of(k.units[0]);
    k.dead = PressableScan(k.scan) && dead_of(k.scan);
  }
  return keys;
}

struct TypingStep {
  enum class Kind : std::uint8_t { kKey, kUnicode, kDelay };
  Kind kind = Kind::kKey;
  bool key_up = false;
  std::uint16_t code = 0;  // virtual key, or UTF-16 unit for kUnicode
  int delay_ms = 0;        // kDelay only
  bool operator==(const TypingStep&) const = default;
};

// What a wait output sends, taken on the GUI thread when it starts, so the thread that sends it
// never reads the grid or the settings.
struct WaitOutputJob {
  std::string text;    // GBK
  std::string method;  // WaitOutputMethod
  Point point;         // CurrentCursorPoint
};

// Where typed keys go: the window in front and, inside it, the control that had the focus.
struct FocusTarget {
  std::uintptr_t window = 0;
  std::uintptr_t control = 0;  // 0: the window itself
  bool operator==(const FocusTarget&) const = default;
};

enum class DelayUnit : int { kMilliseconds = 0, kMicroseconds, kSeconds, kMinutes, kHours, kDays };

// Every operation may be called from the wait-output thread as well as from the GUI thread.
class OutputDevice : public KeyboardLayout {
 public:
  virtual Point CursorScreenPoint() const = 0;
  // 0 when no window lies there.
  virtual std::uintptr_t WindowFromPoint(Point p) const = 0;
  // One WM_CHAR, posted.
  virtual void PostChar(std::uintptr_t window, char16_t unit) = 0;
  // Injected as one batch, so the user's own keys cannot land between a modifier and its key.
  virtual void SendKeys(std::span<const TypingStep> keys) = 0;
  // Waits while serving the calling thread's window messages. False when the wait was cut
  // short because the program is ending (WM_QUIT came): the output then stops.
  virtual bool PumpingDelay(int amount, DelayUnit unit) = 0;
  // Runs WaitOutput(job) on a new detached thread, which gives the turn back when it ends.
  virtual void StartWaitOutput(WaitOutputJob job, OutputTurn turn) = 0;

  // The window in front and its focused control; 0s when no window is in front.
  virtual FocusTarget ForegroundTarget() const = 0;
  // The title of the window's top-level window, GBK; "" for none or a window that is gone.
  virtual std::string WindowTitle(std::uintptr_t window) const = 0;
  // Brings the window to the front and gives the control the focus again; false when the window
  // no longer exists or did not come to the front (typed keys would go elsewhere).
  virtual bool RestoreFocus(const FocusTarget& target) = 0;
  // The integrity level (the RID of the mandatory label) of the process that owns the window;
  // nullopt when the process or its token could not be opened to read it.
  virtual std::optional<std::uint32_t> WindowIntegrity(std::uintptr_t window) const = 0;
  // This program's own level; nullopt on a system without integrity levels.
  virtual std::optional<std::uint32_t> OwnIntegrity() const = 0;
};

}  // namespace tessaly
