#include "core/ui/card_order.h"


#include "core/store/profile.h"
#include "core/store/card_vault.h"
#include "core/text/gbk.h"
#include "core/ui/card_view.h"

namespace tessaly {

CardOrderList LoadCardOrderList(const CardStore& store) {
  CardOrderList list{store.ListCardNames(), -1};
  if (!list.names.empty()) list.selected = 0;
  return list;
}

void MoveSelectedName(CardOrderList& list, OrderMove move) {
  const int n = static_cast<int>(list.names.size());
  const int s = list.selected;
  if (n == 0 || s < 0 || s >= n) return;
  int target = 0;
  switch (move) {
    case OrderMove::kUp: target = s == 0 ? n - 1 : s - 1; break;
    case OrderMove::kDown: target = s == n - 1 ? 0 : s + 1; break;
    case OrderMove::kTop: target = 0; break;
    case OrderMove::kBottom: target = n - 1; break;
  }
  std::string name = std::move(list.names[static_cast<std::size_t>(s)]);
  list.names.erase(list.names.begin() + s);
  list.names.insert(list.names.begin() + target, std::move(name));
  list.selected = target;
}

bool RewriteCardOrder(MainContext& ctx, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  // The entries as the file holds them under the write lock: a card saved by another program
  // just before keeps its new value.
  const ChangeResult result = ctx.state.Vault.Change(ctx.store, [&names](CardChange& change) {
    change.ReorderCards(names);
    return true;
  });
  if (result == ChangeResult::kMismatch) {
    AskWithTopSuspended(ctx, ctx.state.Vault.MismatchMessage(ctx.store), MsgButtons::kOk,
                        MsgIcon::kWarning);
    return false;
  }
  if (result != ChangeResult::kWritten) {
    AskWithTopSuspended(ctx, WithFaultReason("无法写入数据文件，顺序没有修改！", ctx.store.LastFault()), MsgButtons::kOk,
                        MsgIcon::kWarning);
    return false;
  }
  ShowCardList(ctx, ctx.store.ListCardNames(), 0);
  if (!ctx.state.Cards.names.empty()) ShowCard(ctx, SelectedCardName(ctx));
  return true;
}

}  // namespace tessaly
