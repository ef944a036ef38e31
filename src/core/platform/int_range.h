#pragma once
// Sizes and places come from the boxes or from a hand-edited store, so their sums and products
// may leave the int range before they reach a window.
#include <climits>
#include <type_traits>

namespace tessaly {

// v held to the int range; a fraction is cut toward zero.
template <typename Number>
constexpr int SaturatedInt(Number v) {
  static_assert(std::is_arithmetic_v<Number> && sizeof(Number) >= sizeof(int));
  if (v >= static_cast<Number>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<Number>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace tessaly
