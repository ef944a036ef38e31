#include "core/output/clipboard_clear.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/output/output_modes.h"
#include "core/session/main_form.h"
#include "core/ui/view_options.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

TEST(ClipboardClearSeconds, ParsesWholeNumbersFromZeroToADay) {
  const struct {
    const char* text;
    std::optional<int> seconds;
  } cases[] = {
      {"12", 12},          {"0", 0},           {" 7 ", 7},          {"\xA3\xB1\xA3\xB5", 15},
      {"86400", 86400},    {"0012", 12},       {"", std::nullopt},  {"  ", std::nullopt},
      {"86401", std::nullopt}, {"-1", std::nullopt}, {"+3", std::nullopt}, {"1.5", std::nullopt},
      {"5s", std::nullopt},    {"abc", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseClipboardClearSeconds(c.text), c.seconds) << "\"" << c.text << "\"";
}

class ClipboardClearTest : public testing::OutputContextTest {
 protected:
  ClipboardClearTest() {
    SetMenuFlag(ctx, kCmdCopyToClipboard, true);
    Pick("K9");
  }
};

TEST_F(ClipboardClearTest, ACopiedCellIsTakenOffWhenItsTimeIsUp) {
  CopyCellToClipboard(ctx);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("K9"));
  EXPECT_EQ(platform.clipboard_timer_ms, 12000);

  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::nullopt);
  EXPECT_EQ(state.ClipboardSequence, std::nullopt);
}

TEST_F(ClipboardClearTest, WhatAnotherProgramCopiedMeanwhileStays) {
  CopyCellToClipboard(ctx);
  platform.CopyElsewhere("mine");

  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("mine"));
  // Nor does the program's end take it.
  ClearOwnClipboard(state, platform);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("mine"));
}

TEST_F(ClipboardClearTest, TheProgramsEndTakesItsCodeOffAndStopsTheTimer) {
  state.ClipboardClearSeconds = 300;
  CopyCellToClipboard(ctx);
  EXPECT_EQ(platform.clipboard_timer_ms, 300000);

  ClearOwnClipboard(state, platform);
  EXPECT_EQ(platform.clipboard, std::nullopt);
  EXPECT_EQ(platform.clipboard_timer_ms, 0);
  // A second end finds nothing of its own left to clear.
  platform.CopyElsewhere("later");
  ClearOwnClipboard(state, platform);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("later"));
}

TEST_F(ClipboardClearTest, ANewCodeRestartsTheTimerAndIsTheOneCleared) {
  CopyCellToClipboard(ctx);
  Pick("Z1", 2, 2);
  CopyCellToClipboard(ctx);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("Z1"));
  EXPECT_EQ(platform.clipboard_timer_ms, 12000);

  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::nullopt);
  EXPECT_FALSE(platform.FireClipboardTimer());
}

TEST_F(ClipboardClearTest, TheSerialIsClearedTheSameWay) {
  view.SetSerialText("AB 12");
  CopySerial(ctx);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("AB12"));
  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::nullopt);
}

TEST_F(ClipboardClearTest, AClipboardHeldOpenElsewhereIsTriedAgainShortly) {
  CopyCellToClipboard(ctx);
  platform.clipboard_busy = true;
  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("K9"));
  EXPECT_EQ(platform.clipboard_timer_ms, kClipboardRetryMs);

  platform.clipboard_busy = false;
  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::nullopt);
  EXPECT_FALSE(platform.FireClipboardTimer());
}

TEST_F(ClipboardClearTest, ZeroSecondsLeavesTheCodeEvenAtTheEnd) {
  state.ClipboardClearSeconds = 0;
  CopyCellToClipboard(ctx);
  EXPECT_EQ(platform.clipboard_timer_ms, 0);
  ClearOwnClipboard(state, platform);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("K9"));
}

TEST_F(ClipboardClearTest, ACopyTheClipboardRefusedLeavesNothingToClear) {
  CopyCellToClipboard(ctx);
  platform.CopyElsewhere("mine");
  platform.clipboard_refuses = true;
  CopyCellToClipboard(ctx);
  ClearOwnClipboard(state, platform);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("mine"));
  EXPECT_EQ(platform.clipboard_timer_ms, 0);
  EXPECT_EQ(state.ClipboardSequence, std::nullopt);
}

// A copy the clipboard refused (another program holds it open) put nothing there: the status says
// so, and the code copied before, still on the clipboard, is taken off at its time all the same.
TEST_F(ClipboardClearTest, ASerialTheClipboardRefusedIsReportedAndTheEarlierCodeStillGoes) {
  CopyCellToClipboard(ctx);
  platform.clipboard_refuses = true;
  view.SetSerialText("AB 12");
  CopySerial(ctx);
  EXPECT_GBK_EQ(view.StatusText(), " 无法复制序列号到剪切板！");
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("K9"));
  EXPECT_EQ(platform.clipboard_timer_ms, 12000);

  ASSERT_TRUE(platform.FireClipboardTimer());
  EXPECT_EQ(platform.clipboard, std::nullopt);
}

}  // namespace
}  // namespace tessaly
