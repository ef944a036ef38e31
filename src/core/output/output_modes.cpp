#include "core/output/output_modes.h"

#include <string>
#include <utility>

#include "core/output/coordinate_output.h"
#include "core/output/hotkey_service.h"
#include "core/output/hotkey_ways.h"
#include "core/output/output_turn.h"
#include "core/store/card_store.h"
#include "core/store/key_names.h"

namespace tessaly {

namespace {

void WriteOutput(MainContext& ctx, const char* key, std::string_view value) {
  ctx.store.WriteStoreValue(sec::kOutput, key, value);
}

void ToggleHotkeyWay(MainContext& ctx, const HotkeyWay& way) {
  AppState& s = ctx.state;
  const std::string n = HotkeyNumber(s.*way.code);
  const std::uintptr_t window = ctx.view.Handle();
  if (s.*way.on) {
    SetMenuFlag(ctx, way.menu_cmd, false);
    ctx.hotkeys->RemoveHotkey(window, s.*way.id);
    WriteOutput(ctx, way.on_key, kFalse);
    SetStatus(ctx, " 已卸载热键F" + n + "！");
    return;
  }
  s.*way.id = ctx.hotkeys->AddHotkey(window, 0, s.*way.code, HotkeyHandler(ctx, way));
  if (s.*way.id == 0) {
    AskWithTopSuspended(ctx, "注册热键F" + n + "失败！", MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  SetMenuFlag(ctx, way.menu_cmd, true);
  ctx.view.SetCaption(way.menu_cmd, way.toggled_caption + n);
  WriteOutput(ctx, way.on_key, kTrue);
  SetStatus(ctx, " 注册热键F" + n + "成功！");
}

}  // namespace

void ToggleKeyOutput(MainContext& ctx) { ToggleHotkeyWay(ctx, kKeyWay); }

void ToggleDirectOutput(MainContext& ctx) { ToggleHotkeyWay(ctx, kDirectWay); }

void ToggleCoordOutput(MainContext& ctx) { ToggleHotkeyWay(ctx, kCoordWay); }

// Switching on leaves the timer to the next move of the current cell; switching off stops one
// that already ticks, so nothing is sent after the way is off.
void ToggleWaitOutput(MainContext& ctx) {
  AppState& s = ctx.state;
  if (s.WaitOutputOn) {
    SetMenuFlag(ctx, kCmdWaitOutput, false);
    ctx.view.SetTimerPeriod(0);
    WriteOutput(ctx, key::kWaitOutputOn, kFalse);
    SetStatus(ctx, " 已取消等待输出！");
    return;
  }
  SetMenuFlag(ctx, kCmdWaitOutput, true);
  WriteOutput(ctx, key::kWaitOutputOn, kTrue);
  ctx.view.SetCaption(kCmdWaitOutput, "等待输出 " + s.WaitTimeText);
  SetStatus(ctx, " 更改等待输出成功！");
}

void ToggleCopyToClipboard(MainContext& ctx) {
  const bool on = !ctx.state.CopyToClipboardOn;
  SetMenuFlag(ctx, kCmdCopyToClipboard, on);
  WriteOutput(ctx, key::kCopyToClipboard, BoolText(on));
  SetStatus(ctx, on ? " 更改复制到剪切板成功！" : " 已取消复制到剪切板！");
}

void WaitOutputTick(MainContext& ctx) {
  AppState& s = ctx.state;
  // Switching off and in-place editing stop the timer; a tick already queued still arrives.
  if (!s.WaitOutputOn || ctx.grid.InPlaceEditing()) {
    ctx.view.SetTimerPeriod(0);
    return;
  }
  s.PreviousCursorPoint = s.CurrentCursorPoint;
  s.CurrentCursorPoint = ctx.output->CursorScreenPoint();
  const int row = ctx.grid.CursorRow();
  const int col = ctx.grid.CursorColumn();
  if (s.PreviousCursorPoint != s.CurrentCursorPoint || row <= 0 || col <= 0) return;
  // The timer stops either way: a rest seen while another output runs is dropped, not sent
  // once that output has ended.
  ctx.view.SetTimerPeriod(0);
  OutputTurn turn = ctx.turns->Take();
  if (!turn) return;
  const std::uintptr_t target = s.WaitOutputMethod == kDirectWayMethod
                                    ? ctx.output->WindowFromPoint(s.CurrentCursorPoint)
                                    : ctx.output->ForegroundTarget().window;
  if (RefuseElevatedTarget(ctx, target)) return;
  ctx.output->StartWaitOutput(
      {ctx.grid.GetCellText(row, col), s.WaitOutputMethod, s.CurrentCursorPoint},
      std::move(turn));
}

}  // namespace tessaly
