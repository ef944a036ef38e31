#include "core/output/startup_hotkeys.h"

#include <string>

#include "core/output/hotkey_service.h"
#include "core/output/hotkey_ways.h"

namespace tessaly {

namespace {

std::int32_t RegisterIfOn(MainContext& ctx, const HotkeyWay& way) {
  if (!(ctx.state.*way.on)) return -1;
  return ctx.hotkeys->AddHotkey(ctx.view.Handle(), 0, ctx.state.*way.code,
                                HotkeyHandler(ctx, way));
}

}  // namespace

void RegisterStartupHotkeys(MainContext& ctx) {
  AppState& s = ctx.state;
  s.DirectHotkeyId = RegisterIfOn(ctx, kDirectWay);
  s.KeyHotkeyId = RegisterIfOn(ctx, kKeyWay);
  const std::string d = HotkeyNumber(s.DirectHotkeyCode);
  const std::string k = HotkeyNumber(s.KeyHotkeyCode);
  const bool direct_failed = s.DirectHotkeyId == 0;
  const bool key_failed = s.KeyHotkeyId == 0;
  if (!direct_failed && !key_failed) return;
  ctx.platform.Beep();
  if (direct_failed && key_failed) {
    SetStatus(ctx, " 热键F" + d + "和热键F" + k + "注册失败！");
  } else if (direct_failed) {
    SetStatus(ctx, " 热键F" + d + "注册失败！");
  } else {
    // Without the leading space, as the program has always shown it.
    SetStatus(ctx, "热键F" + k + "注册失败！");
  }
}

}  // namespace tessaly
