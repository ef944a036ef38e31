#pragma once
// Coordinates typed into the main window's grid: with the grid focused and not edited in place,
// typing "b3" makes B3 the current cell, as a click on it would.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/session/main_context.h"

namespace tessaly {

// A longer pause between two characters starts a new coordinate.
inline constexpr std::uint64_t kCoordinatePauseMs = 1000;

class GridCoordinateTyping {
 public:
  // One typed character (GBK, one or two bytes) at now_ms on a monotonic millisecond clock.
  // Whenever the characters typed so far read as whole coordinates of the card, the last of them
  // becomes the current cell, so "B1" moves there and a "0" right after moves on to B10.
  void OnChar(MainContext& ctx, std::string_view ch, std::uint64_t now_ms);

 private:
  std::string typed_;
  std::uint64_t last_ms_ = 0;
};

}  // namespace tessaly
