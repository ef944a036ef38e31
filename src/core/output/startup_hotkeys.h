#pragma once
// The hotkeys of the ways that are switched on, registered once at the main window's first
// activation.
#include "core/session/main_context.h"

namespace tessaly {

// A way that is off gets the id -1; a refused key keeps its switch and menu check mark, and is
// reported with a beep on the status bar only.
void RegisterStartupHotkeys(MainContext& ctx);

}  // namespace tessaly
