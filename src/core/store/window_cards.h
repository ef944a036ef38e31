#pragma once
// Which card was last used with which window, so that the coordinate box can preselect it. The
// store is a file the user opens and copies: it must not tell which pages the user visits. A
// window is therefore remembered by a keyed hash of its title under a random key of the store's
// own ([配置] 窗口标题密钥), never by the title; the entries are [窗口卡片] hash=card name, the
// most recently taught last, at most kRememberedWindows of them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/card_store.h"

namespace tessaly {

inline constexpr std::size_t kRememberedWindows = 50;

// The card remembered for a window of this title (GBK), as the entry spells it; nullopt for an
// empty title, a store without a usable key, or a title never taught.
std::optional<std::string> RememberedWindowCard(const CardStore& store, std::string_view title);

// Teaches the store that card goes with windows of this title: the entry is moved to the end as
// the newest, the oldest beyond kRememberedWindows dropped, and on the first lesson the key
// made; one replacement. False when nothing was written (an empty title or card, the random
// source failed, the store refused the write, or the store already had it as its newest).
bool RememberWindowCard(CardStore& store, std::string_view title, const std::string& card);

// Into a change built from fresh: every window entry of this card goes (ASCII letter case aside,
// as card names are matched), for a card deleted or renamed away.
void ForgetWindowCards(const CardStore& fresh, StoreBatch& batch, std::string_view card);

}  // namespace tessaly
