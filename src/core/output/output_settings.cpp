#include "core/output/output_settings.h"

#include <cstdint>
#include <span>
#include <string>

#include "core/output/clipboard_clear.h"
#include "core/output/hotkey_service.h"
#include "core/output/hotkey_ways.h"
#include "core/output/output_routines.h"
#include "core/store/card_store.h"
#include "core/store/key_names.h"
#include "core/text/gbk.h"

namespace tessaly {

namespace {

// The combo lists the keys from F1 on.
int ComboIndexOfCode(std::int32_t code) {
  const int index = FKeyNumber(code) - 1;
  return index >= 0 && index < static_cast<int>(std::size(kHotkeyComboItems)) ? index : -1;
}

// One hotkey line of the page: what it asks for, what was in force before the save, and the
// registration the save has made for it so far.
struct HotkeyLine {
  const HotkeyWay* way = nullptr;
  bool on = false;
  std::int32_t code = 0;
  std::string key_name;  // as the combo shows it
  bool was_live = false;  // its registration was in force when the save began
  std::int32_t old_id = 0;
  std::int32_t old_code = 0;
  int new_id = 0;  // 0 while it keeps the registration it had
};

HotkeyLine ReadHotkeyLine(const MainContext& ctx, const OutputSettingsView& view,
                          const HotkeyWay& way, int check, int combo) {
  const AppState& s = ctx.state;
  HotkeyLine line;
  line.way = &way;
  line.on = view.IsTicked(check);
  line.old_id = s.*way.id;
  line.old_code = s.*way.code;
  line.was_live = ctx.hotkeys->LiveKey(line.old_id) == line.old_code;
  // A code the combo does not offer (F12) selects no item: the way keeps that code instead of
  // registering the value of no selection.
  if (view.SelectedIndex(combo) >= 0) {
    line.code = view.SelectedValue(combo);
    line.key_name = view.Text(combo);
  } else {
    line.code = line.old_code;
    line.key_name = "F" + HotkeyNumber(line.old_code);
  }
  return line;
}

// A ticked line whose way already holds its key keeps that registration as it is.
bool NeedsRegistration(const HotkeyLine& line) {
  return line.on && !(line.was_live && line.code == line.old_code);
}

// Puts the registrations back as they were before the save: the new ones go, and an old one
// that a new one took over (a key moved between the two ways) is made again.
void RestoreRegistrations(MainContext& ctx, std::span<HotkeyLine> lines) {
  const std::uintptr_t window = ctx.view.Handle();
  for (HotkeyLine& line : lines) {
    if (line.new_id != 0) ctx.hotkeys->RemoveHotkey(window, line.new_id);
    line.new_id = 0;
  }
  for (HotkeyLine& line : lines) {
    if (!line.was_live || ctx.hotkeys->LiveKey(line.old_id) == line.old_code) continue;
    // Its id changes; should another program have taken the key in between, the way is left
    // as after a refused start-up registration: on, without a hotkey.
    ctx.state.*line.way->id = ctx.hotkeys->AddHotkey(window, 0, line.old_code,
                                                     HotkeyHandler(ctx, *line.way));
  }
}

// Registers every ticked line that needs it, or none: false when a key was refused, after the
// message box that names it. Keys that no registration of this program holds go first, so a
// refusal there changes nothing at all; a key held by the other way is taken over after that.
bool RegisterHotkeyLines(MainContext& ctx, std::span<HotkeyLine> lines) {
  const std::uintptr_t window = ctx.view.Handle();
  for (bool taking_over : {false, true}) {
    for (HotkeyLine& line : lines) {
      if (!NeedsRegistration(line) || line.new_id != 0) continue;
      if (!taking_over && ctx.hotkeys->HoldsKey(0, line.code)) continue;
      line.new_id = ctx.hotkeys->AddHotkey(window, 0, line.code, HotkeyHandler(ctx, *line.way));
      if (line.new_id == 0) {
        const std::string key_name = line.key_name;
        RestoreRegistrations(ctx, lines);
        AskWithTopSuspended(ctx, "注册热键" + key_name + "失败！", MsgButtons::kOk,
                            MsgIcon::kWarning);
        return false;
      }
    }
  }
  return true;
}

void AddHotkeyLineWrites(StoreBatch& batch, const HotkeyLine& line) {
  if (line.on) batch.Write(sec::kOutput, line.way->code_key, std::to_string(line.code));
  batch.Write(sec::kOutput, line.way->on_key, BoolText(line.on));
}

// The registrations are in place and stored: the old ones the lines no longer use are released
// and the state and the menu follow. An unticked line keeps its code, stored value and caption.
void CommitHotkeyLine(MainContext& ctx, const HotkeyLine& line) {
  AppState& s = ctx.state;
  const HotkeyWay& way = *line.way;
  if (!line.on || line.new_id != 0) ctx.hotkeys->RemoveHotkey(ctx.view.Handle(), line.old_id);
  if (line.on) {
    s.*way.code = line.code;
    if (line.new_id != 0) s.*way.id = line.new_id;
    ctx.view.SetCaption(way.menu_cmd, way.saved_caption + line.key_name);
  }
  SetMenuFlag(ctx, way.menu_cmd, line.on);
}

}  // namespace

std::span<const ComboItem> ComboItemsOf(int combo) {
  switch (combo) {
    case kOsKeyCombo:
    case kOsDirectCombo:
    case kOsCoordCombo:
      return kHotkeyComboItems;
    case kOsWaitWayCombo:
      return kWaitWayComboItems;
    default:
      return {};
  }
}

int CheckBoxOfLabel(int label) {
  switch (label) {
    case kOsKeyLabel1:
    case kOsKeyLabel2:
      return kOsKeyCheck;
    case kOsDirectLabel1:
    case kOsDirectLabel2:
      return kOsDirectCheck;
    case kOsWaitLabel1:
    case kOsWaitLabel2:
      return kOsWaitCheck;
    case kOsClipboardLabel:
      return kOsClipboardCheck;
    case kOsCoordLabel1:
    case kOsCoordLabel2:
      return kOsCoordCheck;
    default:
      return 0;
  }
}

void FillOutputSettings(const AppState& s, OutputSettingsView& view) {
  view.SetTicked(kOsDirectCheck, s.DirectHotkeyOn);
  view.SetTicked(kOsKeyCheck, s.KeyHotkeyOn);
  view.SetTicked(kOsWaitCheck, s.WaitOutputOn);
  view.SetTicked(kOsClipboardCheck, s.CopyToClipboardOn);
  view.SetText(kOsWaitTime, s.WaitTimeText);
  view.SetText(kOsClipboardSeconds, std::to_string(s.ClipboardClearSeconds));
  view.SelectIndex(kOsWaitWayCombo, s.WaitOutputMethod == kDirectWayMethod ? 0 : 1);
  view.SelectIndex(kOsDirectCombo, ComboIndexOfCode(s.DirectHotkeyCode));
  view.SelectIndex(kOsKeyCombo, ComboIndexOfCode(s.KeyHotkeyCode));
  view.SetTicked(kOsCoordCheck, s.CoordHotkeyOn);
  view.SelectIndex(kOsCoordCombo, ComboIndexOfCode(s.CoordHotkeyCode));
}

void SaveOutputSettings(MainContext& ctx, OutputSettingsView& view) {
  // Compared whether or not the ways are ticked, and also when neither combo has an item.
  const int direct_index = view.SelectedIndex(kOsDirectCombo);
  const int key_index = view.SelectedIndex(kOsKeyCombo);
  const int coord_index = view.SelectedIndex(kOsCoordCombo);
  if (direct_index == key_index || coord_index == direct_index || coord_index == key_index) {
    AskWithTopSuspended(ctx, "两处热键不能相同！", MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  // A time that is not a positive number would leave wait output ticked but never firing.
  if (view.IsTicked(kOsWaitCheck) && !WholeNumberIn(view.Text(kOsWaitTime), 1, INT32_MAX)) {
    AskWithTopSuspended(ctx, "等待时间必须是大于0的整数（毫秒）！", MsgButtons::kOk,
                        MsgIcon::kWarning);
    return;
  }
  const std::optional<int> clear_seconds =
      ParseClipboardClearSeconds(view.Text(kOsClipboardSeconds));
  if (!clear_seconds) {
    AskWithTopSuspended(ctx,
                        "剪切板清除秒数必须是 0 到 " + std::to_string(kMaxClipboardClearSeconds) +
                            " 之间的整数（0 为不清除）！",
                        MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  // The page is applied whole or not at all: every key is registered and every value stored
  // before anything of the state, the menu or the old registrations changes.
  HotkeyLine lines[] = {ReadHotkeyLine(ctx, view, kDirectWay, kOsDirectCheck, kOsDirectCombo),
                        ReadHotkeyLine(ctx, view, kKeyWay, kOsKeyCheck, kOsKeyCombo),
                        ReadHotkeyLine(ctx, view, kCoordWay, kOsCoordCheck, kOsCoordCombo)};
  if (!RegisterHotkeyLines(ctx, lines)) return;

  const bool wait = view.IsTicked(kOsWaitCheck);
  // Kept as entered (checked above), as the menu caption shows it.
  const std::string wait_time = view.Text(kOsWaitTime);
  const std::string wait_method =
      view.SelectedIndex(kOsWaitWayCombo) == 0 ? kDirectWayMethod : view.Text(kOsWaitWayCombo);
  const bool clipboard = view.IsTicked(kOsClipboardCheck);

  StoreBatch batch;
  for (const HotkeyLine& line : lines) AddHotkeyLineWrites(batch, line);
  if (wait) {
    batch.Write(sec::kOutput, key::kWaitTime, wait_time);
    batch.Write(sec::kOutput, key::kWaitOutputMethod, wait_method);
  }
  batch.Write(sec::kOutput, key::kWaitOutputOn, BoolText(wait));
  batch.Write(sec::kOutput, key::kCopyToClipboard, BoolText(clipboard));
  batch.Write(sec::kOutput, key::kClipboardClearSeconds, std::to_string(*clear_seconds));
  if (!ctx.store.Apply(batch)) {
    RestoreRegistrations(ctx, lines);
    AskWithTopSuspended(ctx, WithFaultReason("无法写入数据文件，输出方式没有修改！", ctx.store.LastFault()), MsgButtons::kOk,
                        MsgIcon::kWarning);
    return;
  }

  for (const HotkeyLine& line : lines) CommitHotkeyLine(ctx, line);
  AppState& s = ctx.state;
  if (wait) {
    s.WaitTimeText = wait_time;
    ctx.view.SetCaption(kCmdWaitOutput, "等待输出 " + s.WaitTimeText);
    s.WaitOutputMethod = wait_method;
  } else {
    // A wait output armed before the save must not fire once the way is off.
    ctx.view.SetTimerPeriod(0);
  }
  SetMenuFlag(ctx, kCmdWaitOutput, wait);
  SetMenuFlag(ctx, kCmdCopyToClipboard, clipboard);
  // Applies from the next copy; a code already on the clipboard keeps the delay it was given.
  s.ClipboardClearSeconds = *clear_seconds;

  view.Close();
  SetStatus(ctx, " 修改输出方式完毕！");
}

void OnOutputSettingsLabelUp(OutputSettingsView& view, int label) {
  const int check = CheckBoxOfLabel(label);
  if (check != 0) view.SetTicked(check, !view.IsTicked(check));
}

}  // namespace tessaly
