#pragma once
// Routes the main window's menu commands and control events to their handlers.
#include "core/session/main_context.h"

namespace tessaly {

// A menu item or its shortcut (a MainCmd id). An id without a handler does nothing.
void DispatchMainCommand(MainContext& ctx, int id);

// Notifications of the child controls, translated by the shell from the Win32 codes.
enum class ControlEvent { kClicked, kSelectionChanged, kFocusGained, kFocusLost };
void DispatchMainControlEvent(MainContext& ctx, int ctrl_id, ControlEvent event);

}  // namespace tessaly
