#include "core/output/startup_hotkeys.h"

#include <string>
#include <vector>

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
  // A store written before output by coordinate existed may give its key (F4) to key or direct
  // output: they keep it, and the coordinate key counts as refused.
  const bool coord_clashes =
      (s.DirectHotkeyOn && s.CoordHotkeyCode == s.DirectHotkeyCode) ||
      (s.KeyHotkeyOn && s.CoordHotkeyCode == s.KeyHotkeyCode);
  s.CoordHotkeyId = s.CoordHotkeyOn && coord_clashes ? 0 : RegisterIfOn(ctx, kCoordWay);
  const bool direct_failed = s.DirectHotkeyId == 0;
  const bool key_failed = s.KeyHotkeyId == 0;
  const bool coord_failed = s.CoordHotkeyId == 0;
  if (!direct_failed && !key_failed && !coord_failed) return;
  ctx.platform.Beep();
  std::vector<std::string> keys;
  if (direct_failed) keys.push_back("热键F" + HotkeyNumber(s.DirectHotkeyCode));
  if (key_failed) keys.push_back("热键F" + HotkeyNumber(s.KeyHotkeyCode));
  if (coord_failed) keys.push_back("热键F" + HotkeyNumber(s.CoordHotkeyCode));
  std::string names = keys.front();
  for (std::size_t i = 1; i < keys.size(); ++i)
    names += (i + 1 == keys.size() ? "和" : "、") + keys[i];
  // Key output refused alone is told without the leading space, as the program has always shown it.
  const bool key_alone = key_failed && !direct_failed && !coord_failed;
  SetStatus(ctx, std::string(key_alone ? "" : " ") + names + "注册失败！");
}

}  // namespace tessaly
