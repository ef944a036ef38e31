#include "core/output/output_routines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/output/output_modes.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

using testing::OutputContextTest;

struct Routine {
  const char* name;
  void (*run)(MainContext&);
  const char* no_cell_status;
};
const Routine kKeyRoutine{"KeyOutput", KeyOutput, " 没有选中数据。"};
const Routine kDirectRoutine{"DirectOutput", DirectOutput, " 没有选中数据"};

class HotkeyRoutineTest : public OutputContextTest,
                          public ::testing::WithParamInterface<Routine> {
 protected:
  bool NothingSent() const { return device.sent.empty() && device.posts.empty(); }
};

TEST_P(HotkeyRoutineTest, WithoutADataCellItBeepsAndSaysSo) {
  const struct {
    int row, col;
  } cursors[] = {{-1, -1}, {0, 0}, {0, 2}, {2, 0}};
  for (const auto& c : cursors) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    platform.beeps = 0;
    view.SetStatusText(" 欢迎使用本软件！");
    grid.SetCellText(0, 2, "A");
    grid.SetCellText(2, 0, "1");
    if (c.row < 0) {
      grid.ResetGrid();
    } else {
      grid.SetCursor(c.row, c.col);
    }
    GetParam().run(ctx);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_GBK_EQ(view.StatusText(), GetParam().no_cell_status);
    EXPECT_TRUE(NothingSent());
  }
}

TEST_P(HotkeyRoutineTest, WhileTheGridIsEditedInPlaceNothingHappensAtAll) {
  view.SetStatusText(" 欢迎使用本软件！");
  for (bool data_cell : {true, false}) {
    if (data_cell) Pick("abc");
    else grid.SetCursor(0, 0);
    grid.SetInPlaceEditing(true);
    GetParam().run(ctx);
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
    EXPECT_TRUE(NothingSent());
  }
}

TEST_P(HotkeyRoutineTest, AnEmptyCellSendsNothingAndSaysNothing) {
  view.SetStatusText(" 欢迎使用本软件！");
  device.windows[{0, 0}] = 0x77;
  Pick("");
  GetParam().run(ctx);
  EXPECT_EQ(platform.beeps, 0);
  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
  EXPECT_TRUE(NothingSent());
  EXPECT_TRUE(device.delays.empty());
}

INSTANTIATE_TEST_SUITE_P(Output, HotkeyRoutineTest, ::testing::Values(kKeyRoutine, kDirectRoutine),
                         [](const auto& p) { return std::string(p.param.name); });

class KeyOutputTest : public OutputContextTest {};

TEST_F(KeyOutputTest, TypesTheCurrentCellExactlyAtThePaceOfItsBytes) {
  Pick("aB3!", 2, 1);
  view.SetStatusText(" B1");
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"aB3!");
  EXPECT_EQ(device.delays, (std::vector<int>{150, 150, 150, 150}));
  EXPECT_TRUE(device.posts.empty());
  EXPECT_GBK_EQ(view.StatusText(), " B1");
}

TEST_F(KeyOutputTest, ChineseArrivesAsUnicodeKeyEvents) {
  Pick("工行A1");
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"工行A1");
  EXPECT_EQ(device.delays, (std::vector<int>{300, 300, 150, 150}));
}

TEST_F(KeyOutputTest, AnotherCellPickedDuringTheTypingDoesNotChangeWhatIsTyped) {
  grid.SetCellText(2, 2, "XYZW");
  Pick("ab");
  device.during_delay = [this] { grid.SetCursor(2, 2); };
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"ab");
  EXPECT_EQ(device.delays.size(), 2u);
}

TEST_F(KeyOutputTest, CapsLockIsRestoredAfterTheTyping) {
  device.layout.caps_lock = true;
  Pick("Ab");
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, true) == u"Ab");
  const std::vector<TypingStep> caps_tap{{TypingStep::Kind::kKey, false, vkey::kCapital, 0},
                                         {TypingStep::Kind::kKey, true, vkey::kCapital, 0}};
  ASSERT_GE(device.sent.size(), 4u);
  EXPECT_EQ(std::vector<TypingStep>(device.sent.begin(), device.sent.begin() + 2), caps_tap);
  EXPECT_EQ(std::vector<TypingStep>(device.sent.end() - 2, device.sent.end()), caps_tap);
}

// Key output on F1 and direct output on F2, as after start-up, with wait output on.
class OneOutputAtATimeTest : public OutputContextTest {
 protected:
  OneOutputAtATimeTest() {
    hotkeys.AddHotkey(view.Handle(), 0, 112, [this] { KeyOutput(ctx); });
    hotkeys.AddHotkey(view.Handle(), 0, 113, [this] { DirectOutput(ctx); });
    state.WaitOutputOn = true;
    state.WaitOutputMethod = "按键输出";
    device.pointer = {3, 4};
    device.windows[{3, 4}] = 0x77;
    view.SetTimerPeriod(800);
  }
  std::u16string Typed() const { return fake::Receive(device.layout, device.sent, false); }
};

// What arrives while key output types "ab": the first wait serves it, as the real wait serves
// the window's messages.
TEST_F(OneOutputAtATimeTest, WhatArrivesDuringKeyOutputStartsNoSecondOutput) {
  const struct {
    const char* name;
    int hotkey;  // 0: the pointer rests instead
  } cases[] = {{"the same hotkey again", 112}, {"the direct-output hotkey", 113},
               {"a rest of the pointer", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.sent.clear();
    device.posts.clear();
    device.delays.clear();
    Pick("ab");
    int served = 0;
    device.during_delay = [&] {
      if (served++ != 0) return;
      if (c.hotkey != 0) {
        system.Press(c.hotkey);
      } else {
        state.CurrentCursorPoint = device.pointer;
        WaitOutputTick(ctx);
      }
    };
    system.Press(112);
    device.during_delay = nullptr;

    EXPECT_TRUE(Typed() == u"ab");
    EXPECT_EQ(device.delays.size(), 2u);
    EXPECT_TRUE(device.posts.empty());
    EXPECT_TRUE(device.jobs.empty());
    EXPECT_FALSE(turns.Busy());
  }
  // The rest seen meanwhile stopped the timer: it is not sent after the typing either.
  EXPECT_EQ(view.TimerPeriod(), 0);
}

// The wait after the last byte only paces: everything is typed, so the next output may start.
TEST_F(OneOutputAtATimeTest, AHotkeyDuringTheClosingWaitTypesTheNextOutputWhole) {
  Pick("ab");
  int served = 0;
  device.during_delay = [&] {
    if (++served == 2) system.Press(112);
  };
  system.Press(112);
  EXPECT_TRUE(Typed() == u"abab");
  EXPECT_EQ(device.delays.size(), 4u);
  EXPECT_FALSE(turns.Busy());
}

TEST_F(OneOutputAtATimeTest, ARunningWaitOutputHoldsOffTheHotkeysAndFurtherRestsUntilItEnds) {
  Pick("ab");
  state.CurrentCursorPoint = device.pointer;
  WaitOutputTick(ctx);
  ASSERT_EQ(device.jobs.size(), 1u);

  system.Press(112);
  system.Press(113);
  view.SetTimerPeriod(800);
  WaitOutputTick(ctx);
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(device.posts.empty());
  EXPECT_EQ(device.jobs.size(), 1u);

  device.FinishWaitOutputs();
  system.Press(112);
  EXPECT_TRUE(Typed() == u"ab");
  system.Press(113);
  EXPECT_TRUE(device.PostedTo(0x77) == u"ab");
}

// The turn comes back on every way out: a refused output does not block the next one.
TEST_F(OneOutputAtATimeTest, AnOutputThatSendsNothingGivesTheTurnBack) {
  grid.SetCursor(0, 1);
  system.Press(112);
  system.Press(113);
  EXPECT_EQ(platform.beeps, 2);
  Pick("");
  system.Press(112);
  system.Press(113);
  EXPECT_FALSE(turns.Busy());
  Pick("z");
  system.Press(112);
  EXPECT_TRUE(Typed() == u"z");
}

// The program ends (WM_QUIT) during the second wait: the rest is not typed in one burst.
TEST_F(KeyOutputTest, TheEndOfTheProgramStopsTheTyping) {
  device.layout.caps_lock = true;
  Pick("aBcd");
  device.quit_at_delay = 2;
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, true) == u"aB");
  EXPECT_EQ(device.delays.size(), 2u);
  int caps_taps = 0;
  for (const TypingStep& s : device.sent)
    if (s.code == vkey::kCapital && !s.key_up) ++caps_taps;
  EXPECT_EQ(caps_taps % 2, 0) << "Caps Lock left switched off";
  EXPECT_FALSE(turns.Busy());
}

class DirectOutputTest : public OutputContextTest {};

TEST_F(DirectOutputTest, PostsEachCharacterToTheWindowUnderThePointer) {
  device.pointer = {300, 200};
  device.windows[{300, 200}] = 0x77;
  device.windows[{0, 0}] = 0x99;
  Pick("A中b!");
  DirectOutput(ctx);
  EXPECT_TRUE(device.PostedTo(0x77) == u"A中b!");
  EXPECT_TRUE(device.PostedTo(0x99).empty());
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(device.delays.empty());
}

TEST_F(DirectOutputTest, NoWindowUnderThePointerPostsNothing) {
  device.pointer = {5000, 5000};
  Pick("abc");
  DirectOutput(ctx);
  EXPECT_TRUE(device.posts.empty());
  EXPECT_EQ(platform.beeps, 0);
}

TEST(WaitOutput, TheDirectWayPostsToTheWindowWhereThePointerRested) {
  fake::FakeOutputDevice device;
  device.windows[{40, 50}] = 0x77;
  device.windows[{41, 50}] = 0x88;
  device.pointer = {41, 50};  // moved on since the rest was seen
  WaitOutput({"Pw!中", kDirectWayMethod, {40, 50}}, device);
  EXPECT_TRUE(device.PostedTo(0x77) == u"Pw!中");
  EXPECT_TRUE(device.PostedTo(0x88).empty());
  EXPECT_TRUE(device.sent.empty());
}

TEST(WaitOutput, EveryOtherMethodTypesKeys) {
  for (const char* method : {"按键输出", "", "普通输出", "直接输出 "}) {
    SCOPED_TRACE(fake::GbkToUtf8(method));
    fake::FakeOutputDevice device;
    device.windows[{40, 50}] = 0x77;
    WaitOutput({"Pw!8", method, {40, 50}}, device);
    EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"Pw!8");
    EXPECT_EQ(device.delays, (std::vector<int>{150, 150, 150, 150}));
    EXPECT_TRUE(device.posts.empty());
  }
}

}  // namespace
}  // namespace tessaly
