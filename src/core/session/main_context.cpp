#include "core/session/main_context.h"

namespace tessaly {

MsgAnswer AskWithTopSuspended(MainContext& ctx, std::string_view text, MsgButtons buttons,
                              MsgIcon icon) {
  const bool was_on_top = ctx.view.IsAlwaysOnTop();
  if (was_on_top) ctx.view.SetAlwaysOnTop(false);
  MsgAnswer answer = ctx.platform.ShowMessage(text, buttons, icon);
  if (was_on_top) ctx.view.SetAlwaysOnTop(true);
  return answer;
}

}  // namespace tessaly
