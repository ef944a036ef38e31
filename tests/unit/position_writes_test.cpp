#include "core/ui/position_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

using Step = PositionWrites::Step;

// What happens to the window, one letter each: C the creation ends, m a move, M a move while
// minimised, [ a drag begins, ] it ends, r the rest timer fires, R it fires while minimised,
// x the window goes, X it goes while minimised.
// What the shell is told, one letter each: - nothing, S store now, T start the rest timer.
std::string Replay(const std::string& events, PositionWrites& writes) {
  std::string steps;
  for (const char e : events) {
    Step s = Step::kNothing;
    switch (e) {
      case 'C': writes.CreationDone(); continue;
      case 'm': s = writes.Moved(false); break;
      case 'M': s = writes.Moved(true); break;
      case '[': writes.MoveLoopStarted(); continue;
      case ']': s = writes.MoveLoopEnded(); break;
      case 'r': s = writes.Rested(false); break;
      case 'R': s = writes.Rested(true); break;
      case 'x': s = writes.Ending(false); break;
      case 'X': s = writes.Ending(true); break;
      default: ADD_FAILURE() << "unknown event " << e; continue;
    }
    steps += s == Step::kStore ? 'S' : s == Step::kStartRestTimer ? 'T' : '-';
  }
  return steps;
}

struct PositionCase {
  const char* what;
  const char* events;
  const char* steps;
};

TEST(PositionWrites, StoresOncePerMoveThatEndsAndNeverWhileMinimised) {
  const PositionCase cases[] = {
      {"the creation's moves are stored at once", "mmC", "SS"},
      {"a window created minimised stores none of the creation's moves", "MMC", "--"},
      {"a minimised move amid the creation's is not stored", "mMmC", "S-S"},
      {"a drag of many steps is stored once, when it ends", "C[mmmmm]", "-----S"},
      {"a drag that did not move stores nothing", "C[]", "-"},
      {"a move outside a drag waits for rest, then is stored once", "Cmmmr", "TTTS"},
      {"a rest with nothing pending stores nothing", "Cmrr", "TS-"},
      {"the rest timer firing inside a drag leaves the store to the drag's end", "Cm[rm]", "T--S"},
      {"what is pending at the end is stored", "Cmx", "TS"},
      {"a stored move is not stored again at the end", "C[m]x", "-S-"},
      {"an end with nothing pending stores nothing", "Cx", "-"},
      {"an end inside a drag still stores the pending place", "C[mx", "-S"},
      {"minimising is no move", "CMMr", "---"},
      {"a pending move waits while minimised and is stored after the window is back",
       "CmMRmr", "T--TS"},
      {"a window closed while minimised stores nothing", "CmMX", "T--"},
  };
  for (const PositionCase& c : cases) {
    PositionWrites writes;
    EXPECT_EQ(Replay(c.events, writes), c.steps) << c.what;
  }
}

}  // namespace
}  // namespace tessaly
