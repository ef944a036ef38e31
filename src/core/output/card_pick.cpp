#include "core/output/card_pick.h"

#include "core/text/gbk.h"

namespace tessaly {

namespace {

// Whether name stands in text starting on a character boundary of text; both already upper-cased.
bool HoldsAtCharBoundary(std::string_view text, std::string_view name) {
  if (name.empty() || name.size() > text.size()) return false;
  for (std::size_t pos = 0; pos + name.size() <= text.size(); pos += CharLength(text, pos)) {
    if (text.compare(pos, name.size(), name) == 0) return true;
  }
  return false;
}

}  // namespace

CardPick PickCardForWindow(const std::vector<std::string>& cards, int shown,
                           std::string_view title, const std::optional<std::string>& remembered) {
  const int count = static_cast<int>(cards.size());
  if (shown < 0 || shown >= count) shown = 0;
  const auto picked = [shown](int index, CardPickReason reason) {
    return index == shown ? CardPick{shown, CardPickReason::kShown} : CardPick{index, reason};
  };
  if (remembered) {
    for (int i = 0; i < count; ++i) {
      if (SameNameIgnoringAsciiCase(cards[static_cast<std::size_t>(i)], *remembered))
        return picked(i, CardPickReason::kRemembered);
    }
  }
  const std::string upper_title = AsciiUpper(title);
  int best = -1;
  std::size_t best_size = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& name = cards[static_cast<std::size_t>(i)];
    if (name.size() > best_size && HoldsAtCharBoundary(upper_title, AsciiUpper(name))) {
      best = i;
      best_size = name.size();
    }
  }
  if (best >= 0) return picked(best, CardPickReason::kTitle);
  return {shown, CardPickReason::kShown};
}

std::string CardPickNote(const std::string& card, CardPickReason reason) {
  switch (reason) {
    case CardPickReason::kRemembered:
      return "已选“" + card + "”：上次在此窗口使用";
    case CardPickReason::kTitle:
      return "已选“" + card + "”：窗口标题含有卡名";
    case CardPickReason::kShown:
      break;
  }
  return {};
}

}  // namespace tessaly
