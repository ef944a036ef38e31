#pragma once
// What the output routines need of the operating system: the keyboard layout of the window that
// receives typed keys, key injection, posted characters, the pointer, a wait that keeps the
// thread's windows alive, and a thread for wait output.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/output/output_turn.h"
#include "core/session/app_state.h"

namespace tessaly {

// Virtual-key codes the typing plan uses (the Windows values; the core stays portable).
namespace vkey {
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kTab = 0x09;
}  // namespace vkey

class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  // As VkKeyScanExW: low byte the virtual key, high byte the shift state (1 Shift, 2 Ctrl,
  // 4 Alt); -1 when no key of the layout types the character.
  virtual std::int16_t KeyScan(char16_t ch) const = 0;
  virtual bool CapsLockOn() const = 0;
  // Whether the key of this KeyScan result (key and shift state) is a dead key, which types
  // nothing itself but changes the character of the next key ("'" then "a" giving "á").
  virtual bool IsDeadKey(std::int16_t scan) const = 0;
  // GBK (code page 936) to UTF-16.
  virtual std::u16string Utf16OfGbk(std::string_view gbk) const = 0;
};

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
