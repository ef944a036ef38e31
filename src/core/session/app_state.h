#pragma once
// State that several windows share for the whole run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/card_vault.h"

namespace tessaly {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// The card list 组合框1 as the core filled it: the names in list order and the one selected.
struct CardList {
  std::vector<std::string> names;
  int selected = -1;  // -1: none
  std::string SelectedName() const {
    return selected < 0 ? std::string() : names[static_cast<std::size_t>(selected)];
  }
};

struct AppState {
  // The session's password and, for a protected store, its key: every card read and write goes
  // through it.
  CardVault Vault;
  bool FirstStartFlag = false;
  bool AutoLoginFlag = false;
  // What the main window's card list shows; the list control itself is never read for it.
  CardList Cards;
  bool EditorDirtyFlag = false;
  bool EditorSavedFlag = false;

  // The switches that menu items show as check marks (MenuFlagOf in main_context.h): the core
  // reads these, never the marks. Before the settings are loaded they hold what the form shows.
  bool AllCellsVisible = true;
  bool SelectedCellVisible = true;
  bool HighlightOn = false;
  bool AlwaysOnTop = true;
  bool BackupReminderOn = false;
  bool DirectHotkeyOn = false;
  bool KeyHotkeyOn = false;
  bool WaitOutputOn = false;
  bool CopyToClipboardOn = false;
  std::string WaitTimeText;
  std::string WaitOutputMethod;
  std::int32_t DirectHotkeyCode = 0;
  std::int32_t KeyHotkeyCode = 0;
  std::int32_t DirectHotkeyId = 0;
  std::int32_t KeyHotkeyId = 0;
  // Output by coordinate: its hotkey, and whether a Tab key goes between the codes it types.
  bool CoordHotkeyOn = false;
  std::int32_t CoordHotkeyCode = 0;
  std::int32_t CoordHotkeyId = 0;
  bool CoordTabBetween = false;
  // Seconds until a code put on the clipboard is taken off again; 0: never.
  std::int32_t ClipboardClearSeconds = 12;
  // The clipboard's change count right after this program last put a code there; none once
  // the code is cleared or replaced.
  std::optional<std::uint32_t> ClipboardSequence;

  Point PreviousCursorPoint;
  Point CurrentCursorPoint;

  // Minutes without keyboard or mouse input after which the program locks itself; 0: never.
  std::int32_t IdleLockMinutes = 0;
  // While locked the password is wiped (CardVault::Lock keeps only what tells it again), and the
  // card whose cells were wiped is kept, to show it again after the right password.
  bool Locked = false;
  // A lock asked for while a modal box was open; it happens once the box has gone.
  bool LockPending = false;
  std::string LockedCard;
  bool LockWipedCells = false;
};

}  // namespace tessaly
