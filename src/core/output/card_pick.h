#pragma once
// Which card the coordinate box opens on for the window in front: the one the user last used
// with a window of that title, else one whose name the title holds (a page names its service),
// else the one the main window shows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class CardPickReason {
  kShown,       // the card the main window shows (also when another rule found that very card)
  kRemembered,  // last used with a window of this title
  kTitle,       // its name stands in the window's title
};

struct CardPick {
  int card = 0;  // index into the card names
  CardPickReason reason = CardPickReason::kShown;
  bool operator==(const CardPick&) const = default;
};

// cards: the card list; shown: its selected index (-1 for none: the first); title: the window's
// title (GBK); remembered: the card the store remembers for that title, if any. A remembered name
// no longer listed counts for nothing. Names match ASCII letter case aside, and a name stands in
// the title only whole characters of it; where several do, the longest (the most particular)
// wins, then the first listed. cards must not be empty.
CardPick PickCardForWindow(const std::vector<std::string>& cards, int shown,
                           std::string_view title, const std::optional<std::string>& remembered);

// What the box's preview line shows of the pick ("" for the shown card); the status bar shows
// it after a space.
std::string CardPickNote(const std::string& card, CardPickReason reason);

}  // namespace tessaly
