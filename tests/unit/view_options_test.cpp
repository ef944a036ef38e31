#include "core/ui/view_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "core/ui/selection.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly {
namespace {

using testing::BackPicture;
using testing::LettersAcross;
using testing::MainContextTest;
using testing::MaskPicture;

struct OptionCase {
  const char* key;
  int cmd;
  void (*toggle)(MainContext&);
};

class ViewOptionToggle : public MainContextTest,
                         public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ViewOptionToggle, FlipsTheCheckMarkAndStoresIt) {
  const OptionCase& tc = GetParam();
  for (bool initial : {false, true}) {
    SetMenuFlag(ctx, tc.cmd, initial);
    tc.toggle(ctx);
    EXPECT_EQ(view.IsChecked(tc.cmd), !initial) << tc.key;
    EXPECT_GBK_EQ(ConfigValue(tc.key), initial ? "假" : "真") << tc.key;
    tc.toggle(ctx);
    EXPECT_EQ(view.IsChecked(tc.cmd), initial) << tc.key;
    EXPECT_GBK_EQ(ConfigValue(tc.key), initial ? "真" : "假") << tc.key;
  }
  EXPECT_TRUE(platform.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ViewOptions, ViewOptionToggle,
    ::testing::Values(OptionCase{"全部单元格可视", kCmdAllCellsVisible, ToggleAllCellsVisible},
                      OptionCase{"选中单元格可视", kCmdSelectedCellVisible,
                                 ToggleSelectedCellVisible},
                      OptionCase{"高亮选中单元格", kCmdHighlight, ToggleHighlight}));

class ViewOptions : public MainContextTest {
 protected:
  void ShowCardWithCurrentCell(int rows = 3, int cols = 3, int row = 2, int col = 2) {
    Show({"卡", rows, cols, LettersAcross(rows, cols), "6222 0200"});
    ASSERT_TRUE(grid.SetCursor(row, col));
    OnCursorMoved(ctx);
  }
  const std::vector<std::string> all_masked_{"....", ".***", ".***", ".***"};
  const std::vector<std::string> all_clear_{"....", "....", "....", "...."};
};

TEST_F(ViewOptions, AllCellsVisibleOffMasksEveryDataCellAndTheSerial) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, true);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, true);
  ShowCardWithCurrentCell();
  ToggleAllCellsVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_masked_) << "the current cell is masked too";
  EXPECT_TRUE(view.SerialMasked());
  ToggleAllCellsVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_clear_);
  EXPECT_FALSE(view.SerialMasked());
}

TEST_F(ViewOptions, AllCellsVisibleOffMasksCellsBeingEditedInPlace) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, true);
  ShowCardWithCurrentCell();
  grid.SetInPlaceEditing(true);
  ToggleAllCellsVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_masked_);
}

TEST_F(ViewOptions, SelectedCellVisibleShowsOrHidesTheCurrentCellAtOnce) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, false);
  ShowCardWithCurrentCell(3, 3, 3, 1);
  ASSERT_EQ(MaskPicture(grid), all_masked_);
  ToggleSelectedCellVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), (std::vector<std::string>{"....", ".***", ".***", "..**"}));
  ToggleSelectedCellVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_masked_);
}

TEST_F(ViewOptions, SelectedCellVisibleWithAllVisibleLeavesEverythingInClear) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, true);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, false);
  ShowCardWithCurrentCell();
  ToggleSelectedCellVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_clear_);
  ToggleSelectedCellVisible(ctx);
  EXPECT_EQ(MaskPicture(grid), all_clear_);
}

TEST_F(ViewOptions, SelectedCellVisibleWithoutACurrentCellRevealsNothing) {
  SetMenuFlag(ctx, kCmdAllCellsVisible, false);
  SetMenuFlag(ctx, kCmdSelectedCellVisible, false);
  Show({"卡", 3, 3, LettersAcross(3, 3)});
  ToggleSelectedCellVisible(ctx);
  EXPECT_TRUE(view.IsChecked(kCmdSelectedCellVisible));
  EXPECT_EQ(MaskPicture(grid), all_masked_);
}

TEST_F(ViewOptions, HighlightOnPaintsEvenASmallCard) {
  SetMenuFlag(ctx, kCmdHighlight, false);
  ShowCardWithCurrentCell(2, 3, 1, 3);
  ASSERT_EQ(BackPicture(grid), (std::vector<std::string>{"HHHH", "HWWW", "HWWW"}));
  ToggleHighlight(ctx);
  EXPECT_EQ(BackPicture(grid), (std::vector<std::string>{"HHHG", "GGGG", "HWWG"}));
}

TEST_F(ViewOptions, HighlightOnPaintsWithoutClearingOlderHighlights) {
  SetMenuFlag(ctx, kCmdHighlight, false);
  ShowCardWithCurrentCell(3, 3, 1, 1);
  grid.SetRangeBackColour({3, 3}, colours::kHighlightBack);
  ToggleHighlight(ctx);
  EXPECT_EQ(BackPicture(grid), (std::vector<std::string>{"HGHH", "GGGG", "HGWW", "HGWG"}));
}

TEST_F(ViewOptions, HighlightOffRestoresHeaderAndWhiteBackgrounds) {
  SetMenuFlag(ctx, kCmdHighlight, true);
  ShowCardWithCurrentCell();
  ASSERT_EQ(BackPicture(grid), (std::vector<std::string>{"HHGH", "HWGW", "GGGG", "HWGW"}));
  ToggleHighlight(ctx);
  EXPECT_EQ(BackPicture(grid), (std::vector<std::string>{"HHHH", "HWWW", "HWWW", "HWWW"}));
}

TEST_F(ViewOptions, CopySerialDropsEverySpaceAndSelectsTheSerial) {
  const struct {
    std::string serial, copied;
  } cases[] = {
      {"6222 0200\xA1\xA1" "1234", "622202001234"},
      {" \xA1\xA1" "12 \xA1\xA1", "12"},
      {"中 文", "中文"},
      {"", ""},
  };
  for (const auto& tc : cases) {
    view.SetSerialText(tc.serial);
    view.SetSerialMasked(true);
    view.serial_selected = false;
    CopySerial(ctx);
    EXPECT_GBK_EQ(platform.Clipboard(), tc.copied);
    EXPECT_GBK_EQ(view.SerialText(), tc.serial);
    EXPECT_TRUE(view.serial_selected);
    EXPECT_GBK_EQ(view.StatusText(), " 已复制序列号到剪切板！");
  }
  EXPECT_EQ(platform.clipboard_history.size(), std::size(cases));
}

}  // namespace
}  // namespace tessaly
