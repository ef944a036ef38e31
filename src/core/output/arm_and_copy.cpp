#include "core/output/output_modes.h"
#include "core/output/clipboard_clear.h"
#include "core/session/main_form.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

void ArmWaitOutput(MainContext& ctx) {
  if (ctx.state.WaitOutputOn && !ctx.grid.InPlaceEditing())
    ctx.view.SetTimerPeriod(TextToInt(ctx.state.WaitTimeText));
}

// The editing switch is deliberately not looked at: a cell typed in place can be copied too.
void CopyCellToClipboard(MainContext& ctx) {
  if (!ctx.state.CopyToClipboardOn) return;
  std::string code = ctx.grid.GetCellText(ctx.grid.CursorRow(), ctx.grid.CursorColumn());
  WipeOnExit<std::string> wipe(code);
  CopyCodeToClipboard(ctx.state, ctx.platform, code);
}

}  // namespace tessaly
