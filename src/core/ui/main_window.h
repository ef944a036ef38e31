#pragma once
// What MainWindow does at creation, first activation, moves, resizes, quitting and the
// always-on-top toggle, over MainContext.
#include <functional>

#include "core/session/main_context.h"

namespace tessaly {

// At WM_CREATE, after the controls exist: welcome text, settings, position, card list, first
// card, in-place editing off. The shell sets the caption when it creates the window.
void RunCreationSequence(MainContext& ctx);
// Menu check marks, captions and the output globals from [输出] and [配置].
void LoadMainSettings(MainContext& ctx);
// The stored position, read at the scale of the screen it belongs to (HomeScale), or the primary
// screen's centre when it is unusable.
void RestoreWindowPosition(MainContext& ctx);
// The window's top and left into [配置] as one store replacement, in 96-DPI pixels at the scale
// of the screen the window is on.
void SaveWindowPosition(MainContext& ctx);

// Places of the top row's controls for a window of this outer width.
struct TopRowLayout {
  int list_left;
  int list_width;
  int serial_width;
  int rule_width;
};
TopRowLayout LayoutTopRow(int outer_width);

// The control Tab (or Shift+Tab, backwards) moves to from the control `from` in kMainTabOrder,
// skipping those `can_focus` refuses (a disabled card list while editing in place); from a
// control outside the order, the first (or last). 0 when none can take the focus.
int NextTabStop(int from, bool backwards, const std::function<bool(int)>& can_focus);

// Once, at the first activation, after the window is visible: the backup reminder, the offer of
// the upgrade (OfferUpgrade), then the hotkeys of the output ways that are switched on.
void OnFirstActivation(MainContext& ctx);

// Whether the window may close: asks first while the card is edited in place.
bool ConfirmQuit(MainContext& ctx);
// "退出(&X)".
void ExitCommand(MainContext& ctx);
// "总在最前".
void ToggleAlwaysOnTop(MainContext& ctx);

}  // namespace tessaly
