#include "core/output/output_settings.h"

#include <string>

#include "core/app/store_keys.h"
#include "core/output/hotkey_service.h"
#include "core/output/hotkey_ways.h"
#include "core/output/output_routines.h"
#include "core/store/card_store.h"

namespace tessaly {

namespace {

constexpr int kFirstComboCode = 112;

int ComboIndexOfCode(std::int32_t code) {
  const int index = code - kFirstComboCode;
  return index >= 0 && index < static_cast<int>(std::size(kHotkeyComboItems)) ? index : -1;
}

// False when the hotkey was refused; the message box has then been shown.
bool ApplyHotkeyLine(MainContext& ctx, OutputSettingsView& view, const HotkeyWay& way,
                     int check, int combo) {
  AppState& s = ctx.state;
  const std::uintptr_t window = ctx.view.Handle();
  if (view.IsTicked(check)) {
    std::string key_name = view.Text(combo);
    // A code the combo does not offer (F12) selects no item: the way keeps that code instead
    // of registering the value of no selection.
    if (view.SelectedIndex(combo) >= 0) {
      s.*way.code = view.SelectedValue(combo);
    } else {
      key_name = "F" + HotkeyNumber(s.*way.code);
    }
    const int id = ctx.hotkeys->AddHotkey(window, 0, s.*way.code, HotkeyHandler(ctx, way));
    if (id == 0) {
      AskWithTopSuspended(ctx, "注册热键" + key_name + "失败！", MsgButtons::kOk,
                          MsgIcon::kWarning);
      return false;
    }
    ctx.hotkeys->RemoveHotkey(window, s.*way.id);
    s.*way.id = id;
    ctx.store.Apply(StoreBatch()
                        .Write(sec::kOutput, way.code_key, std::to_string(s.*way.code))
                        .Write(sec::kOutput, way.on_key, kTrue));
    ctx.view.SetCaption(way.menu_cmd, way.saved_caption + key_name);
    s.*way.on = true;
  } else {
    // The code, its stored value and the caption stay; the combo's choice is dropped.
    ctx.hotkeys->RemoveHotkey(window, s.*way.id);
    s.*way.on = false;
    ctx.store.WriteStoreValue(sec::kOutput, way.on_key, kFalse);
  }
  ctx.view.SetChecked(way.menu_cmd, s.*way.on);
  return true;
}

}  // namespace

std::span<const ComboItem> ComboItemsOf(int combo) {
  switch (combo) {
    case kOsKeyCombo:
    case kOsDirectCombo:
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
  view.SelectIndex(kOsWaitWayCombo, s.WaitOutputMethod == kDirectWayMethod ? 0 : 1);
  view.SelectIndex(kOsDirectCombo, ComboIndexOfCode(s.DirectHotkeyCode));
  view.SelectIndex(kOsKeyCombo, ComboIndexOfCode(s.KeyHotkeyCode));
}

void SaveOutputSettings(MainContext& ctx, OutputSettingsView& view) {
  // Compared whether or not the ways are ticked, and also when neither combo has an item.
  if (view.SelectedIndex(kOsDirectCombo) == view.SelectedIndex(kOsKeyCombo)) {
    AskWithTopSuspended(ctx, "两处热键不能相同！", MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  if (!ApplyHotkeyLine(ctx, view, kDirectWay, kOsDirectCheck, kOsDirectCombo)) return;
  if (!ApplyHotkeyLine(ctx, view, kKeyWay, kOsKeyCheck, kOsKeyCombo)) return;

  AppState& s = ctx.state;
  const bool wait = view.IsTicked(kOsWaitCheck);
  if (wait) {
    // Taken as entered: a time that is not a number is stored, and wait output never fires.
    s.WaitTimeText = view.Text(kOsWaitTime);
    ctx.store.WriteStoreValue(sec::kOutput, key::kWaitTime, s.WaitTimeText);
    ctx.view.SetCaption(kCmdWaitOutput, "等待输出 " + s.WaitTimeText);
    s.WaitOutputMethod =
        view.SelectedIndex(kOsWaitWayCombo) == 0 ? kDirectWayMethod : view.Text(kOsWaitWayCombo);
    ctx.store.WriteStoreValue(sec::kOutput, key::kWaitOutputMethod, s.WaitOutputMethod);
  }
  s.WaitOutputOn = wait;
  ctx.store.WriteStoreValue(sec::kOutput, key::kWaitOutputOn, BoolText(wait));
  ctx.view.SetChecked(kCmdWaitOutput, wait);

  const bool clipboard = view.IsTicked(kOsClipboardCheck);
  s.CopyToClipboardOn = clipboard;
  ctx.store.WriteStoreValue(sec::kOutput, key::kCopyToClipboard, BoolText(clipboard));
  ctx.view.SetChecked(kCmdCopyToClipboard, clipboard);

  view.Close();
  SetStatus(ctx, " 修改输出方式完毕！");
}

void OnOutputSettingsLabelUp(OutputSettingsView& view, int label) {
  const int check = CheckBoxOfLabel(label);
  if (check != 0) view.SetTicked(check, !view.IsTicked(check));
}

}  // namespace tessaly
