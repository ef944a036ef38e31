#include "core/output/output_routines.h"

#include <string>
#include <utility>

#include "core/output/coordinate_output.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

constexpr int kShiftBit = 1, kCtrlBit = 2, kAltBit = 4;

void Key(std::vector<TypingStep>& plan, std::uint16_t vk, bool up) {
  plan.push_back({TypingStep::Kind::kKey, up, vk, 0});
}

void Tap(std::vector<TypingStep>& plan, std::uint16_t vk) {
  Key(plan, vk, false);
  Key(plan, vk, true);
}

void UnicodeTap(std::vector<TypingStep>& plan, char16_t unit) {
  plan.push_back({TypingStep::Kind::kUnicode, false, static_cast<std::uint16_t>(unit), 0});
  plan.push_back({TypingStep::Kind::kUnicode, true, static_cast<std::uint16_t>(unit), 0});
}

// The keys of one character: pressed with its shift keys where the layout has a key for it that
// typing can press and that is no dead key (a dead key would wait for the next character and
// merge with it, "'a" giving "á"); sent as Unicode key events otherwise.
void PressKeyOfChar(std::vector<TypingStep>& plan, const CharKeys& keys) {
  if (keys.units.size() == 1 && PressableScan(keys.scan) && !keys.dead) {
    const int shifts = (keys.scan >> 8) & 0xFF;
    if (shifts & kShiftBit) Key(plan, vkey::kShift, false);
    if (shifts & kCtrlBit) Key(plan, vkey::kControl, false);
    if (shifts & kAltBit) Key(plan, vkey::kMenu, false);
    Tap(plan, static_cast<std::uint16_t>(keys.scan & 0xFF));
    if (shifts & kAltBit) Key(plan, vkey::kMenu, true);
    if (shifts & kCtrlBit) Key(plan, vkey::kControl, true);
    if (shifts & kShiftBit) Key(plan, vkey::kShift, true);
    return;
  }
  for (char16_t unit : keys.units) UnicodeTap(plan, unit);
}

bool DataCellCurrent(const CardGrid& grid) {
  return grid.CursorRow() > 0 && grid.CursorColumn() > 0;
}

std::string CurrentCellText(const CardGrid& grid) {
  return grid.GetCellText(grid.CursorRow(), grid.CursorColumn());
}

}  // namespace

std::vector<TypingStep> PlanTyping(std::string_view gbk, const KeyboardLayout& layout) {
  std::vector<TypingStep> plan;
  if (gbk.empty()) return plan;
  // Room for the most a character can take (three modifiers down and up around a tap, or two
  // Unicode units, and its wait) and Caps Lock twice: a growing plan would leave the steps that
  // spell the text behind in the buffers it lets go.
  plan.reserve(9 * gbk.size() + 4);
  // With Caps Lock on, Shift+B would give "b": the typing runs with it off.
  const bool caps = layout.CapsLockOn();
  if (caps) Tap(plan, vkey::kCapital);
  std::vector<std::string_view> chars;
  chars.reserve(gbk.size());
  for (std::size_t pos = 0; pos < gbk.size(); pos += chars.back().size())
    chars.push_back(gbk.substr(pos, CharLength(gbk, pos)));
  std::vector<CharKeys> keys = layout.KeysOf(chars);
  WipeOnExit<std::vector<CharKeys>> wipe(keys);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    PressKeyOfChar(plan, keys[i]);
    if (caps && i + 1 == chars.size()) Tap(plan, vkey::kCapital);
    plan.push_back({TypingStep::Kind::kDelay, false, 0,
                    kKeyStepDelayMs * static_cast<int>(chars[i].size())});
  }
  return plan;
}

bool RunTypingPlan(const std::vector<TypingStep>& plan, OutputDevice& device, OutputTurn turn) {
  std::size_t last_key = 0;
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (plan[i].kind != TypingStep::Kind::kDelay) last_key = i + 1;
  std::size_t batch_start = 0;
  bool caps_toggled = false;
  const auto restore_caps = [&] {
    if (!caps_toggled) return;
    std::vector<TypingStep> caps;
    Tap(caps, vkey::kCapital);
    device.SendKeys(caps);
  };
  for (std::size_t i = 0; i <= plan.size(); ++i) {
    if (i < plan.size() && plan[i].kind != TypingStep::Kind::kDelay) continue;
    const std::span<const TypingStep> batch(plan.data() + batch_start, i - batch_start);
    // Locked in the middle of the typing (served by one of its waits): the rest is not sent.
    if (turn.Cancelled()) {
      restore_caps();
      return false;
    }
    if (!batch.empty()) device.SendKeys(batch);
    for (const TypingStep& step : batch)
      if (step.kind == TypingStep::Kind::kKey && step.code == vkey::kCapital && !step.key_up)
        caps_toggled = !caps_toggled;
    batch_start = i + 1;
    // Everything is typed: a hotkey pressed during the closing wait may start the next output,
    // which can no longer mix with this one.
    if (i >= last_key) turn.Release();
    if (i == plan.size() || device.PumpingDelay(plan[i].delay_ms, DelayUnit::kMilliseconds))
      continue;
    // The program is ending: the rest is not typed, but Caps Lock is left as it was found.
    // Each batch releases every key it presses, so nothing else stays held.
    restore_caps();
    return false;
  }
  return true;
}

void PostTextChars(OutputDevice& device, std::uintptr_t window, std::string_view gbk) {
  // A post to no window would land in the posting thread's own queue.
  if (window == 0) return;
  std::u16string units = device.Utf16OfGbk(gbk);
  WipeOnExit<std::u16string> wipe(units);
  for (char16_t unit : units) device.PostChar(window, unit);
}

void KeyOutput(MainContext& ctx) {
  if (ctx.grid.InPlaceEditing()) return;
  // A hotkey pressed while an output runs (served by that output's waits) is dropped whole.
  OutputTurn turn = ctx.turns->Take();
  if (!turn) return;
  if (!DataCellCurrent(ctx.grid)) {
    ctx.platform.Beep();
    SetStatus(ctx, " 没有选中数据。");
    return;
  }
  if (RefuseElevatedTarget(ctx, ctx.output->ForegroundTarget().window)) return;
  // The text is taken once: a click on another cell during the typing does not splice the two.
  std::string text = CurrentCellText(ctx.grid);
  WipeOnExit<std::string> wipe_text(text);
  std::vector<TypingStep> plan = PlanTyping(text, *ctx.output);
  WipeOnExit<std::vector<TypingStep>> wipe_plan(plan);
  RunTypingPlan(plan, *ctx.output, std::move(turn));
}

void DirectOutput(MainContext& ctx) {
  if (ctx.grid.InPlaceEditing()) return;
  // Posted into the middle of a typed output the characters would mix with its keys.
  const OutputTurn turn = ctx.turns->Take();
  if (!turn) return;
  if (!DataCellCurrent(ctx.grid)) {
    ctx.platform.Beep();
    SetStatus(ctx, " 没有选中数据");
    return;
  }
  const std::uintptr_t target = ctx.output->WindowFromPoint(ctx.output->CursorScreenPoint());
  if (RefuseElevatedTarget(ctx, target)) return;
  std::string text = CurrentCellText(ctx.grid);
  WipeOnExit<std::string> wipe(text);
  PostTextChars(*ctx.output, target, text);
}

void WaitOutput(const WaitOutputJob& job, OutputDevice& device, OutputTurn turn) {
  if (job.method == kDirectWayMethod) {
    PostTextChars(device, device.WindowFromPoint(job.point), job.text);
  } else {
    std::vector<TypingStep> plan = PlanTyping(job.text, device);
    WipeOnExit<std::vector<TypingStep>> wipe(plan);
    RunTypingPlan(plan, device, std::move(turn));
  }
}

}  // namespace tessaly
