#pragma once
// OrderWindow: the card names in a list the user rearranges; "确定" stores the new order of
// [数据] in one replacement of the store.
#include <string>
#include <vector>

#include "core/session/main_context.h"
#include "core/store/card_store.h"

namespace tessaly {

enum class OrderMove { kUp, kDown, kTop, kBottom };

// The window's list 列表框1 and its selection.
struct CardOrderList {
  std::vector<std::string> names;
  int selected = -1;
};

// The list as the window opens: the store's card names, the first one selected.
CardOrderList LoadCardOrderList(const CardStore& store);

// Moves the selected name; it stays selected. "上移" on the top name puts it at the bottom,
// "下移" on the bottom name puts it at the top. Nothing happens without a selection.
void MoveSelectedName(CardOrderList& list, OrderMove move);

// "确定": stores the order, refills the main window's card list and shows its first card.
// Returns whether the window should close (not for an empty list, nor when nothing was written).
bool RewriteCardOrder(MainContext& ctx, const std::vector<std::string>& names);

}  // namespace tessaly
