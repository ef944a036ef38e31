#pragma once
// Everything a main-window handler works on. The handlers are free functions over this context,
// one per menu item, button and control event.
#include <string_view>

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

// Shows a message box; while the main window is always on top that state is switched off for
// the box and on again afterwards, so the box never hides behind the window.
MsgAnswer AskWithTopSuspended(MainContext& ctx, std::string_view text, MsgButtons buttons,
                              MsgIcon icon);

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

}  // namespace tessaly
