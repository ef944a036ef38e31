#include "core/ui/rename.h"

#include <algorithm>
#include <optional>

#include "core/store/card_store.h"
#include "core/store/card_vault.h"
#include "core/text/gbk.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"

namespace tessaly {

namespace {

// The card list rebuilt from the store, the same position selected and shown.
void RefillCardList(MainContext& ctx, int index) {
  ShowCardList(ctx, ctx.store.ListCardNames(), index);
  if (!ctx.state.Cards.names.empty()) ShowCard(ctx, SelectedCardName(ctx));
}

}  // namespace

std::string RenameRefusal(MainContext& ctx, std::string_view name) {
  if (name.empty()) return ctx.view.IsAlwaysOnTop() ? "名称不能为空" : "名称不能为空键";
  // The rules of the card save. A name the store would read back in another form (cut at "=",
  // without its tabs, as a comment or a section) would be checked for duplicates in a form that
  // is not the one stored, and two cards could end up sharing one key.
  if (const auto problem = CardNameProblem(name)) return *problem;
  if (ctx.store.HasCardNamed(name)) return "已存在的密保卡名称，请更换其他名称";
  return {};
}

void RenameCard(MainContext& ctx) {
  const std::string old_name = SelectedCardName(ctx);
  const std::optional<std::string> typed = ctx.platform.InputBox("", "请输入新名称", old_name, false);
  if (!typed) return;
  const std::string name = TrimSpaces(*typed);

  const std::string refusal = RenameRefusal(ctx, name);
  if (!refusal.empty()) {
    // Without always-on-top there is nothing to suspend; the helper then just shows the box.
    AskWithTopSuspended(ctx, refusal, MsgButtons::kOk, MsgIcon::kNone);
    return;
  }

  if (!old_name.empty()) {
    // Built of the file as it is under the write lock; another program may have saved a card
    // of the new name since the check above, which the rename must not take over, or saved this
    // card, whose new values are the ones renamed.
    bool taken = false;
    const ChangeResult result = ctx.state.Vault.Change(ctx.store, [&](CardChange& change) {
      taken = change.fresh().HasCardNamed(name);
      if (taken) return false;
      change.DeleteLeftovers(name).RenameCard(old_name, name);
      return true;
    });
    if (result == ChangeResult::kMismatch) {
      AskWithTopSuspended(ctx, ctx.state.Vault.MismatchMessage(ctx.store), MsgButtons::kOk,
                          MsgIcon::kWarning);
      return;
    }
    if (result != ChangeResult::kWritten) {
      AskWithTopSuspended(ctx, taken ? std::string("已存在的密保卡名称，请更换其他名称")
                                : WithFaultReason("无法写入数据文件，名称没有修改！", ctx.store.LastFault()),
                          MsgButtons::kOk, taken ? MsgIcon::kNone : MsgIcon::kWarning);
      if (taken) RefillCardList(ctx, ctx.state.Cards.selected);
      return;
    }
  }
  RefillCardList(ctx, ctx.state.Cards.selected);
}

}  // namespace tessaly
