#pragma once
// Everything a main-window handler works on. The handlers are free functions over this context,
// one per menu item, button and control event.
#include <string>
#include <string_view>
#include <vector>

#include "core/grid/card_grid.h"
#include "core/platform/platform.h"
#include "core/session/app_state.h"
#include "core/session/main_view.h"
#include "core/store/card_store.h"

namespace tessaly {

class HotkeyService;
class OutputDevice;
class OutputTurns;
class ModelessWindows;
class LockShell;
class CoordinateBox;

struct MainContext {
  AppState& state;
  CardStore& store;
  MainView& view;
  Platform& platform;
  AutoLoginValueStore& auto_login;
  CardGrid& grid;
  HotkeyService* hotkeys = nullptr;  // set once the output engine is wired
  OutputDevice* output = nullptr;
  OutputTurns* turns = nullptr;  // one output at a time; wired with the output device
  ModelessWindows* windows = nullptr;  // opens the owned modeless windows
  LockShell* lock = nullptr;           // hides and shows the windows for the lock
  CoordinateBox* coordinate_box = nullptr;  // shows the box of output by coordinate
};

// The flag of AppState that the check mark of the menu item cmd shows; nullptr for an item
// without a check mark.
bool AppState::*MenuFlagOf(int cmd);
// Sets the flag of the checkable menu item cmd and shows it as the item's check mark.
void SetMenuFlag(MainContext& ctx, int cmd, bool on);

// Fills the card list with names and selects index, clamped into the list (nothing when the
// list is empty): the state keeps them and the view shows them. Does not show the card.
void ShowCardList(MainContext& ctx, std::vector<std::string> names, int index);
// Selects the card at index of the list (-1 or out of the list: none); does not show the card.
void SelectListedCard(MainContext& ctx, int index);
// Selects the card named name, added at the end of the list when the list lacks it.
void SelectOrAppendCard(MainContext& ctx, const std::string& name);
// The card the user picked in the list: the control's selection, read once, becomes the state's.
void TakePickedCard(MainContext& ctx);
// The name selected in the card list; empty when none.
inline std::string SelectedCardName(const MainContext& ctx) {
  return ctx.state.Cards.SelectedName();
}

// The shown card's serial: the grid model keeps it and the serial box shows it.
void ShowSerial(MainContext& ctx, std::string_view serial);

// Shows a message box; while the main window is always on top that state is switched off for
// the box and on again afterwards, so the box never hides behind the window. A question whose
// "是" loses what the user cannot get back opens on its second button.
MsgAnswer AskWithTopSuspended(MainContext& ctx, std::string_view text, MsgButtons buttons,
                              MsgIcon icon, MsgDefault default_button = MsgDefault::kFirst);

// Switches always-on-top off while it lives (when it was on) and back on when it ends, for the
// cases that restore it only after their status text is written.
class TopSuspender {
 public:
  explicit TopSuspender(MainView& view) : view_(view), was_on_top_(view.IsAlwaysOnTop()) {
    if (was_on_top_) view_.SetAlwaysOnTop(false);
  }
  ~TopSuspender() { Restore(); }
  TopSuspender(const TopSuspender&) = delete;
  TopSuspender& operator=(const TopSuspender&) = delete;
  void Restore() {
    if (was_on_top_) view_.SetAlwaysOnTop(true);
    was_on_top_ = false;
  }
  bool WasOnTop() const { return was_on_top_; }

 private:
  MainView& view_;
  bool was_on_top_;
};

// Status texts begin with one space by convention; callers pass them whole.
inline void SetStatus(MainContext& ctx, const std::string& text) { ctx.view.SetStatusText(text); }
// A copy or export that failed: status on the status bar as before, and, when the system said
// why (a full disk, a read-only folder, a file in use), that in a message.
void TellFileFailure(MainContext& ctx, const std::string& status, const fileio::Fault& fault);

}  // namespace tessaly
