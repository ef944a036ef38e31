#pragma once
// The four ways of output and the two steps a move of the grid's current cell runs.
#include "core/session/main_context.h"

namespace tessaly {

// Starts the wait-output timer with the wait time when wait output is on and the grid is not
// being edited in place.
void ArmWaitOutput(MainContext& ctx);
// Puts the current cell's text on the clipboard when "复制到剪切板" is checked.
void CopyCellToClipboard(MainContext& ctx);

// The menu "输出(&O)": each switches its way on or off, with its check mark, caption, store value
// and status text. A hotkey that cannot be registered leaves its way off behind a message box.
void ToggleKeyOutput(MainContext& ctx);
void ToggleDirectOutput(MainContext& ctx);
void ToggleCoordOutput(MainContext& ctx);
void ToggleWaitOutput(MainContext& ctx);
void ToggleCopyToClipboard(MainContext& ctx);
// Every period of 时钟1: a pointer on the same pixel at two ticks running, with a data cell
// current, starts one wait output and stops the timer.
void WaitOutputTick(MainContext& ctx);

}  // namespace tessaly
