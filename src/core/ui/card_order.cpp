#include "core/ui/card_order.h"

#include <iterator>
#include <optional>

#include "core/store/profile.h"
#include "core/store/sealed.h"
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

std::vector<std::pair<std::string, std::string>> ReorderedDataEntries(
    const CardStore& store, const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> entries = store.SectionEntries(sec::kData);
  std::vector<bool> taken(entries.size(), false);

  // A name finds its own entry first, then one that the store would match (letter case aside),
  // so two entries differing only in case both keep their values.
  auto take = [&](const std::string& name) -> std::optional<std::string> {
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) continue;
        const std::string key = ProfileDocument::KeyName(entries[i].first);
        if (pass == 0 ? key == name : SameNameIgnoringAsciiCase(key, name)) {
          taken[i] = true;
          return entries[i].second;
        }
      }
    }
    return std::nullopt;
  };

  // A listed card deleted or renamed while the window was open has no entry any more; written
  // back, it would return as a card without cells.
  std::vector<std::pair<std::string, std::string>> reordered;
  for (const std::string& name : names)
    if (std::optional<std::string> value = take(name)) reordered.emplace_back(name, *value);

  std::vector<std::pair<std::string, std::string>> result;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!taken[i]) result.push_back(std::move(entries[i]));
  result.insert(result.end(), std::make_move_iterator(reordered.begin()),
                std::make_move_iterator(reordered.end()));
  return result;
}

bool RewriteCardOrder(MainContext& ctx, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  if (!sealed::KeyFitsStore(ctx.store, ctx.state.StoreKey, ctx.state.ActivePassword)) {
    AskWithTopSuspended(ctx, sealed::KeyMismatchMessage(ctx.store, ctx.state.StoreKey),
                        MsgButtons::kOk, MsgIcon::kWarning);
    return false;
  }
  // The entries as the file holds them under the write lock: a card saved by another program
  // just before keeps its new value.
  const auto build = [&names](const CardStore& fresh, StoreBatch& batch) {
    batch.ReplaceSectionEntries(sec::kData, ReorderedDataEntries(fresh, names));
    return true;
  };
  if (ctx.store.ApplyBuilt(build) != CardStore::Built::kWritten) {
    AskWithTopSuspended(ctx, "无法写入数据文件，顺序没有修改！", MsgButtons::kOk,
                        MsgIcon::kWarning);
    return false;
  }
  ctx.view.ClearCards();
  for (const std::string& name : ctx.store.ListCardNames()) ctx.view.AppendCard(name);
  if (ctx.view.CardCount() > 0) {
    ctx.view.SelectCard(0);
    ShowCard(ctx, ctx.view.CardListText());
  }
  return true;
}

}  // namespace tessaly
