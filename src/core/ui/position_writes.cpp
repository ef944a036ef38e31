#include "core/ui/position_writes.h"

namespace tessaly {

PositionWrites::Step PositionWrites::Moved(bool minimized) {
  if (minimized) return Step::kNothing;
  if (!created_) return Step::kStore;
  pending_ = true;
  // Inside the loop the end of the drag stores the place; outside it the window has to rest.
  return in_move_loop_ ? Step::kNothing : Step::kStartRestTimer;
}

PositionWrites::Step PositionWrites::MoveLoopEnded() {
  in_move_loop_ = false;
  return TakePending();
}

PositionWrites::Step PositionWrites::Rested(bool minimized) {
  if (in_move_loop_ || minimized) return Step::kNothing;
  return TakePending();
}

PositionWrites::Step PositionWrites::Ending(bool minimized) {
  in_move_loop_ = false;
  if (minimized) return Step::kNothing;
  return TakePending();
}

PositionWrites::Step PositionWrites::TakePending() {
  if (!pending_) return Step::kNothing;
  pending_ = false;
  return Step::kStore;
}

}  // namespace tessaly
