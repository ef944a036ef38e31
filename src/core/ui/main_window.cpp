#include "core/ui/main_window.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/app/store_upgrade.h"
#include "core/output/clipboard_clear.h"
#include "core/output/hotkey_ways.h"
#include "core/output/startup_hotkeys.h"
#include "core/platform/dpi_scale.h"
#include "core/platform/int_range.h"
#include "core/session/main_form.h"
#include "core/store/card_vault.h"
#include "core/store/key_names.h"
#include "core/text/gbk.h"
#include "core/ui/about.h"
#include "core/ui/backup_reminder.h"
#include "core/ui/card_view.h"
#include "core/ui/lock.h"

namespace tessaly {

namespace {

constexpr int kSerialButtonWidth = 55;
constexpr int kSerialBoxLeft = 64;

std::int32_t HotkeyCode(const CardStore& store, const HotkeyWay& way) {
  const std::int32_t code = TextToInt(
      store.ReadStoreValue(sec::kOutput, way.code_key, std::to_string(way.default_code)));
  return code < kF1Code || code > kF12Code ? way.default_code : code;
}

// Appending, not operator+: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + string.
std::string Joined(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

bool ReadFlag(const CardStore& store, const char* section, const char* key_name,
              const char* fallback) {
  return IsTrueText(store.ReadStoreValue(section, key_name, fallback));
}

}  // namespace

void RunCreationSequence(MainContext& ctx) {
  SetStatus(ctx, " 欢迎使用本软件！");
  LoadMainSettings(ctx);
  RestoreWindowPosition(ctx);
  ShowCardList(ctx, ctx.store.ListCardNames(), 0);
  if (!ctx.state.Cards.names.empty()) ShowCard(ctx, SelectedCardName(ctx));
  ctx.grid.SetInPlaceEditing(false);
}

void LoadMainSettings(MainContext& ctx) {
  const CardStore& store = ctx.store;
  AppState& s = ctx.state;
  MainView& v = ctx.view;

  for (const HotkeyWay* way : kHotkeyWays) {
    s.*way->code = HotkeyCode(store, *way);
    v.SetCaption(way->menu_cmd, Joined(way->toggled_caption, HotkeyNumber(s.*way->code)));
    SetMenuFlag(ctx, way->menu_cmd, ReadFlag(store, sec::kOutput, way->on_key, kTrue));
  }
  s.CoordTabBetween = ReadFlag(store, sec::kOutput, key::kCoordTab, kFalse);

  s.WaitTimeText = store.ReadStoreValue(sec::kOutput, key::kWaitTime, "800");
  s.WaitOutputMethod = store.ReadStoreValue(sec::kOutput, key::kWaitOutputMethod, "按键输出");
  v.SetCaption(kCmdWaitOutput, Joined("等待输出 ", s.WaitTimeText));
  SetMenuFlag(ctx, kCmdWaitOutput, ReadFlag(store, sec::kOutput, key::kWaitOutputOn, kFalse));
  SetMenuFlag(ctx, kCmdCopyToClipboard,
              ReadFlag(store, sec::kOutput, key::kCopyToClipboard, kFalse));
  s.ClipboardClearSeconds =
      ParseClipboardClearSeconds(store.ReadStoreValue(sec::kOutput, key::kClipboardClearSeconds, ""))
          .value_or(kDefaultClipboardClearSeconds);

  SetMenuFlag(ctx, kCmdAllCellsVisible,
              ReadFlag(store, sec::kConfig, key::kAllCellsVisible, kFalse));
  SetMenuFlag(ctx, kCmdSelectedCellVisible,
              ReadFlag(store, sec::kConfig, key::kSelectedCellVisible, kTrue));
  SetMenuFlag(ctx, kCmdHighlight, ReadFlag(store, sec::kConfig, key::kHighlight, kTrue));
  const bool on_top = ReadFlag(store, sec::kConfig, key::kAlwaysOnTop, kTrue);
  v.SetAlwaysOnTop(on_top);
  SetMenuFlag(ctx, kCmdAlwaysOnTop, on_top);
  SetMenuFlag(ctx, kCmdAutoLogin, s.AutoLoginFlag);
  v.SetEnabled(kCmdUpgradeStore, !CardVault::IsProtectedStore(store));
  s.IdleLockMinutes =
      ParseIdleLockMinutes(store.ReadStoreValue(sec::kConfig, key::kIdleLockMinutes, "0"));
}

void RestoreWindowPosition(MainContext& ctx) {
  const std::vector<Screen> screens = ctx.platform.Screens();
  // A desktop without screens has nowhere better than where the window was made.
  if (screens.empty()) return;
  const Screen& primary = screens.front();
  const int screen_width = ScaleFromDpi(primary.pixels.width, primary.dpi);
  const int screen_height = ScaleFromDpi(primary.pixels.height, primary.dpi);
  const Rect now = ctx.view.WindowRect();
  int top = TextToInt(ctx.store.ReadStoreValue(sec::kConfig, key::kWindowTop, "-1"));
  int left = TextToInt(ctx.store.ReadStoreValue(sec::kConfig, key::kWindowLeft, "-1"));

  const bool top_invalid = top < 0 || top > screen_height;
  const bool left_invalid = left < 0 || left > screen_width;
  // One invalid value alone is applied as stored, which keeps a window on a monitor left of or
  // above the primary one; a place that no monitor shows any more is centred all the same, or the
  // window could not be reached without editing the store.
  std::optional<int> dpi;
  if (!(top_invalid && left_invalid)) dpi = HomeScale(screens, {left, top, now.width, now.height});
  if (!dpi) {
    top = static_cast<int>(screen_height / 2.0 - now.height / 2.0);
    left = static_cast<int>(screen_width / 2.0 - now.width / 2.0);
    dpi = primary.dpi;
  }
  ctx.view.MoveWindowTo(left, top, *dpi);
}

void SaveWindowPosition(MainContext& ctx) {
  const Rect r = ctx.view.WindowRect();
  // One replacement for both keys; the store skips it when the bytes would not change, as for the
  // repeated moves of the creation.
  StoreBatch batch;
  batch.Write(sec::kConfig, key::kWindowTop, std::to_string(r.top))
      .Write(sec::kConfig, key::kWindowLeft, std::to_string(r.left));
  ctx.store.Apply(batch);
}

TopRowLayout LayoutTopRow(int outer_width) {
  const double w = outer_width;
  TopRowLayout l{};
  l.list_width = SaturatedInt(w * 0.26842);
  l.serial_width = SaturatedInt(w - kSerialButtonWidth - l.list_width - 31);
  l.list_left = SaturatedInt(static_cast<double>(kSerialBoxLeft) + l.serial_width + 8);
  l.rule_width = SaturatedInt(w + 20);
  return l;
}

void OnFirstActivation(MainContext& ctx) {
  RemindBackup(ctx);
  OfferUpgrade(ctx);
  ShowStoreFormat(ctx);
  // The shell wires the hotkey service only where it can register system hotkeys.
  if (ctx.hotkeys) RegisterStartupHotkeys(ctx);
}

bool ConfirmQuit(MainContext& ctx) {
  if (!ctx.grid.InPlaceEditing()) return true;
  return AskWithTopSuspended(ctx, "还未保存，真的要退出？", MsgButtons::kOkCancel,
                             MsgIcon::kQuestion) == MsgAnswer::kOk;
}

void ExitCommand(MainContext& ctx) {
  if (ConfirmQuit(ctx)) ctx.platform.EndProgram(0);
}

void ToggleAlwaysOnTop(MainContext& ctx) {
  const bool on = !ctx.state.AlwaysOnTop;
  ctx.view.SetAlwaysOnTop(on);
  SetMenuFlag(ctx, kCmdAlwaysOnTop, on);
  ctx.store.WriteStoreValue(sec::kConfig, key::kAlwaysOnTop, BoolText(on));
}

int NextTabStop(int from, bool backwards, const std::function<bool(int)>& can_focus) {
  constexpr int n = static_cast<int>(std::size(kMainTabOrder));
  int at = backwards ? 0 : n - 1;
  for (int i = 0; i < n; ++i)
    if (kMainTabOrder[i] == from) at = i;
  for (int step = 1; step <= n; ++step) {
    const int id = kMainTabOrder[(at + (backwards ? n - step : step)) % n];
    if (can_focus(id)) return id;
  }
  return 0;
}

}  // namespace tessaly
