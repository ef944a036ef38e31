#include "core/session/main_context.h"

#include <algorithm>
#include <utility>

#include "core/session/main_form.h"

namespace tessaly {

bool AppState::*MenuFlagOf(int cmd) {
  switch (cmd) {
    case kCmdAutoLogin: return &AppState::AutoLoginFlag;
    case kCmdAllCellsVisible: return &AppState::AllCellsVisible;
    case kCmdSelectedCellVisible: return &AppState::SelectedCellVisible;
    case kCmdHighlight: return &AppState::HighlightOn;
    case kCmdAlwaysOnTop: return &AppState::AlwaysOnTop;
    case kCmdBackupReminder: return &AppState::BackupReminderOn;
    case kCmdKeyOutput: return &AppState::KeyHotkeyOn;
    case kCmdDirectOutput: return &AppState::DirectHotkeyOn;
    case kCmdCoordOutput: return &AppState::CoordHotkeyOn;
    case kCmdWaitOutput: return &AppState::WaitOutputOn;
    case kCmdCopyToClipboard: return &AppState::CopyToClipboardOn;
    default: return nullptr;
  }
}

void TellFileFailure(MainContext& ctx, const std::string& status, const fileio::Fault& fault) {
  SetStatus(ctx, status);
  const std::string reason = fileio::FaultReason(fault);
  if (!reason.empty()) AskWithTopSuspended(ctx, reason, MsgButtons::kOk, MsgIcon::kWarning);
}

void SetMenuFlag(MainContext& ctx, int cmd, bool on) {
  if (bool AppState::*flag = MenuFlagOf(cmd)) ctx.state.*flag = on;
  ctx.view.SetChecked(cmd, on);
}

void ShowCardList(MainContext& ctx, std::vector<std::string> names, int index) {
  ctx.state.Cards.names = std::move(names);
  ctx.state.Cards.selected = -1;
  ctx.view.ClearCards();
  for (const std::string& name : ctx.state.Cards.names) ctx.view.AppendCard(name);
  const int count = static_cast<int>(ctx.state.Cards.names.size());
  if (count > 0) SelectListedCard(ctx, std::clamp(index, 0, count - 1));
}

void SelectListedCard(MainContext& ctx, int index) {
  const bool listed = index >= 0 && index < static_cast<int>(ctx.state.Cards.names.size());
  ctx.state.Cards.selected = listed ? index : -1;
  ctx.view.SelectCard(ctx.state.Cards.selected);
}

void SelectOrAppendCard(MainContext& ctx, const std::string& name) {
  std::vector<std::string>& names = ctx.state.Cards.names;
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) {
    names.push_back(name);
    ctx.view.AppendCard(name);
    it = names.end() - 1;
  }
  SelectListedCard(ctx, static_cast<int>(it - names.begin()));
}

void TakePickedCard(MainContext& ctx) {
  const int picked = ctx.view.CardIndex();
  const bool listed = picked >= 0 && picked < static_cast<int>(ctx.state.Cards.names.size());
  ctx.state.Cards.selected = listed ? picked : -1;
}

void ShowSerial(MainContext& ctx, std::string_view serial) {
  ctx.grid.SetSerial(serial);
  ctx.view.SetSerialText(ctx.grid.Serial());
}

MsgAnswer AskWithTopSuspended(MainContext& ctx, std::string_view text, MsgButtons buttons,
                              MsgIcon icon, MsgDefault default_button) {
  const bool was_on_top = ctx.view.IsAlwaysOnTop();
  if (was_on_top) ctx.view.SetAlwaysOnTop(false);
  MsgAnswer answer = ctx.platform.ShowMessage(text, buttons, icon, default_button);
  if (was_on_top) ctx.view.SetAlwaysOnTop(true);
  return answer;
}

}  // namespace tessaly
