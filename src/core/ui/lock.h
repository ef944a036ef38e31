#pragma once
// The lock: the menu item "锁定", the idle lock and the lock of the Windows session hide every
// window of the program, wipe the password and the shown card's codes, close the outputs, and
// ask for the password again in the login window; the right password brings everything back as
// it was.
#include <cstdint>
#include <string_view>

#include "core/session/main_context.h"

namespace tessaly {

// Longest idle time that can be set: a day.
inline constexpr int kMaxIdleLockMinutes = 1440;
// How often the shell looks at the time since the last input.
inline constexpr int kIdleCheckMs = 15000;

// [配置] 自动锁定分钟数: TextToInt of the text; 0 (off) for missing, blank, not a number or
// negative; at most kMaxIdleLockMinutes.
int ParseIdleLockMinutes(std::string_view text);
// Whether this much time without input (milliseconds) reaches the idle lock; never for 0.
bool IdleLockDue(int minutes, std::uint32_t idle_ms);

// What the lock needs of the windows, beyond MainView.
class LockShell {
 public:
  virtual ~LockShell() = default;
  // A message box, the input box or a file dialog is open: the lock waits until it has gone,
  // since the handler that opened it goes on afterwards over the state the lock would wipe.
  virtual bool ModalOpen() const = 0;
  // Hides the main window and every window it owns, keeping their contents (an editor's unsaved
  // boxes stay); a window that holds a typed password is emptied and closed instead. Then shows
  // the login window.
  virtual void HideForLock() = 0;
  // Shows the main window and the owned windows that HideForLock hid.
  virtual void ShowAfterUnlock() = 0;
};

// Locks at once, or once the open modal box has gone (LockPending). Nothing while locked.
void RequestLock(MainContext& ctx);
// A lock that waited for a modal box; nothing when none is pending or a box is still open.
void LockIfPending(MainContext& ctx);
// The idle timer: locks after IdleLockMinutes without input; while a modal box is open the lock
// waits for the box to go, as RequestLock's does.
void IdleLockTick(MainContext& ctx, std::uint32_t idle_ms);
// The lock itself: the wait-output timer stopped, the outputs closed, our code taken off the
// clipboard, the shown card's cells and serial wiped (not while the card is edited in place:
// unsaved cells are kept, hidden), the password replaced by its check (a protected store keeps
// only the session's key settings), the windows hidden.
void LockNow(MainContext& ctx);

// After the right password (the session already back in the vault): the wiped card's cells and serial
// from the store again, the outputs opened, the windows shown as they were.
void Unlock(MainContext& ctx);

}  // namespace tessaly
