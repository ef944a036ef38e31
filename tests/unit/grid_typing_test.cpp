#include "core/ui/grid_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

using testing::LettersAcross;
using testing::OutputContextTest;
using testing::StoredCard;

class GridTypingTest : public OutputContextTest {
 protected:
  GridTypingTest() {
    Show(StoredCard("工行", 10, 8, LettersAcross(10, 8)));
    SetMenuFlag(ctx, kCmdAllCellsVisible, false);
    SetMenuFlag(ctx, kCmdSelectedCellVisible, true);
  }
  // Each character typed `gap` ms after the one before, the first at `start`.
  void Type(const std::string& text, std::uint64_t gap = 100, std::uint64_t start = 5000) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      typing.OnChar(ctx, text.substr(i, 1), start + i * gap);
      clock = start + i * gap;
    }
  }
  struct Cursor {
    int row, col;
    bool operator==(const Cursor&) const = default;
  };
  Cursor Current() const { return {grid.CursorRow(), grid.CursorColumn()}; }

  GridCoordinateTyping typing;
  std::uint64_t clock = 0;
};

TEST_F(GridTypingTest, ACoordinateTypedIntoTheGridMovesTheCurrentCellThere) {
  const struct {
    const char* typed;
    std::uint64_t gap;
    Cursor cursor;
  } cases[] = {
      {"b3", 100, {3, 2}},
      {"B10", 100, {10, 2}},
      {"b3d7", 100, {7, 4}},
      {"3b", 100, {3, 2}},
      {"k9", 100, {-1, -1}},
      {"b", 100, {-1, -1}},
      {"b3", 1001, {-1, -1}},   // the pause cut "b" from "3"
      {"b3", 1000, {3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + std::string(" gap ") + std::to_string(c.gap));
    grid.SetCursor(-1, -1);
    Type(c.typed, c.gap, clock + 5000);
    EXPECT_EQ(Current(), c.cursor);
  }
}

TEST_F(GridTypingTest, AMoveDoesEverythingAClickDoes) {
  state.CopyToClipboardOn = true;
  SetMenuFlag(ctx, kCmdCopyToClipboard, true);
  state.WaitOutputOn = true;
  state.WaitTimeText = "700";
  Type("d7");
  EXPECT_GBK_EQ(view.StatusText(), " 当前选中坐标：D7");
  EXPECT_FALSE(grid.CellAt(7, 4)->masked);
  EXPECT_TRUE(grid.CellAt(3, 2)->masked);
  EXPECT_GBK_EQ(platform.clipboard.value_or(""), "r7c4");
  EXPECT_EQ(view.TimerPeriod(), 700);
}

TEST_F(GridTypingTest, APauseStartsANewCoordinate) {
  Type("b3");
  ASSERT_EQ(Current(), (Cursor{3, 2}));
  typing.OnChar(ctx, "d", clock + 1500);
  typing.OnChar(ctx, "7", clock + 1600);
  EXPECT_EQ(Current(), (Cursor{7, 4}));
}

TEST_F(GridTypingTest, NothingMovesWhileEditingInPlaceOrLocked) {
  grid.SetInPlaceEditing(true);
  Type("b3");
  EXPECT_EQ(Current(), (Cursor{-1, -1}));
  grid.SetInPlaceEditing(false);
  state.Locked = true;
  Type("d7", 100, clock + 5000);
  EXPECT_EQ(Current(), (Cursor{-1, -1}));
}

}  // namespace
}  // namespace tessaly
