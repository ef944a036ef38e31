#pragma once
// The four ways of output and the two steps a move of the grid's current cell runs.
#include "core/ui/main_context.h"

namespace tessaly {

// Starts the wait-output timer with the wait time when wait output is on and the grid is not
// being edited in place.
void ArmWaitOutput(MainContext& ctx);
// Puts the current cell's text on the clipboard when "复制到剪切板" is checked.
void CopyCellToClipboard(MainContext& ctx);

}  // namespace tessaly
