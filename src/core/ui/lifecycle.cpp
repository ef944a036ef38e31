#include "core/ui/lifecycle.h"

#include <string>

#include "core/session/main_form.h"
#include "core/store/card_store.h"
#include "core/store/card_vault.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"
#include "core/ui/editor_form.h"
#include "core/ui/modeless_windows.h"

namespace tessaly {

namespace {

bool NoCardShown(MainContext& ctx, const char* status) {
  if (!SelectedCardName(ctx).empty()) return false;
  ctx.platform.Beep();
  SetStatus(ctx, status);
  return true;
}

std::string DeleteQuestion(const std::string& card_name) {
  return "您确定要删除当前密保卡？\r\n密保卡：“" + card_name + "”";
}

}  // namespace

void NewCardCommand(MainContext& ctx) {
  if (ctx.windows) ctx.windows->OpenEditor(true);
}

void EditorCommand(MainContext& ctx) {
  if (NoCardShown(ctx, " 请先新建一个密保卡")) return;
  // The editor has twenty row lines; saving a longer card (a hand-edited store) from it would
  // drop the rows it cannot show.
  if (ctx.grid.RowCount() - 1 > kEditorRowLineCount) {
    ctx.platform.Beep();
    AskWithTopSuspended(ctx,
                        "该密保卡超过20行，编辑器无法显示全部数据，请使用“直接编辑”修改。",
                        MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  if (ctx.windows) ctx.windows->OpenEditor(false);
}

void DirectEditCommand(MainContext& ctx) {
  if (NoCardShown(ctx, " 请先新建一个密保卡")) return;
  EnterEditingInPlace(ctx);
}

void EnterEditingInPlace(MainContext& ctx) {
  ctx.grid.SetInPlaceEditing(true);
  // A wait output armed before would send a half-typed cell to the window under the pointer.
  ctx.view.SetTimerPeriod(0);
  ctx.view.SetSerialMasked(false);
  ctx.grid.SetRangeMasked(DataCells(ctx.grid), false);
  ctx.view.SetEnabled(kCmdSave, true);
  ctx.view.SetEnabled(kCmdDiscard, true);
  for (int cmd : {kCmdDelete, kCmdDirectEdit, kCmdEditor, kCmdNew}) ctx.view.SetEnabled(cmd, false);
  ctx.view.EnableCardList(false);
  ctx.view.GridChanged();
  SetStatus(ctx, " 已切换成编辑状态");
}

void SaveCardCommand(MainContext& ctx) { StoreCurrentCard(ctx); }

void DiscardEditsCommand(MainContext& ctx) {
  const char* question = ctx.view.IsAlwaysOnTop() ? "是否放弃本次操作？" : "确定放弃本次操作？";
  if (AskWithTopSuspended(ctx, question, MsgButtons::kYesNo, MsgIcon::kQuestion) !=
      MsgAnswer::kYes) {
    SetStatus(ctx, "");
    return;
  }
  ShowCard(ctx, SelectedCardName(ctx));
  EnterViewingState(ctx);
  SetStatus(ctx, " 已恢复至编辑前的数据。");
}

void DeleteCardCommand(MainContext& ctx) {
  if (NoCardShown(ctx, " 没有密保卡！")) return;
  const std::string name = SelectedCardName(ctx);
  // Always-on-top comes back only after the next card is shown and the status written.
  TopSuspender top(ctx.view);
  // Del is a single key on the grid and the whole card goes: the question names the card and a
  // quick Enter keeps it.
  if (ctx.platform.ShowMessage(DeleteQuestion(name), MsgButtons::kYesNo, MsgIcon::kQuestion,
                               MsgDefault::kSecond) != MsgAnswer::kYes) {
    SetStatus(ctx, "");
    return;
  }

  // One replacement of the file: a failure can never leave half a card behind.
  const ChangeResult result = ctx.state.Vault.Change(ctx.store, [&name](CardChange& change) {
    change.DeleteCard(name);
    return true;
  });
  if (result == ChangeResult::kMismatch) {
    SetStatus(ctx, "");
    ctx.platform.ShowMessage(ctx.state.Vault.MismatchMessage(ctx.store), MsgButtons::kOk,
                             MsgIcon::kWarning);
    return;
  }
  if (result != ChangeResult::kWritten) {
    SetStatus(ctx, "");
    ctx.platform.ShowMessage(WithFaultReason("无法写入数据文件，密保卡没有删除！", ctx.store.LastFault()), MsgButtons::kOk,
                             MsgIcon::kWarning);
    return;
  }

  ShowCardList(ctx, ctx.store.ListCardNames(), 0);
  if (ctx.state.Cards.names.empty()) {
    LoadCardLayout(ctx, kNoCardName);
    // The layout load leaves the serial box alone; the deleted card's serial must not linger.
    ShowSerial(ctx, "");
    SetStatus(ctx, " 没有密保卡！");
    return;
  }
  ShowCard(ctx, SelectedCardName(ctx));
  SetStatus(ctx, " 已删除密保卡！");
}

}  // namespace tessaly
