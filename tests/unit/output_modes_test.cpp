#include "core/output/output_modes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/session/main_form.h"
#include "core/store/key_names.h"
#include "core/ui/lifecycle.h"
#include "core/ui/main_commands.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

using testing::OutputContextTest;

struct HotkeyToggle {
  const char* name;
  void (*toggle)(MainContext&);
  int cmd;
  bool AppState::*on;
  std::int32_t AppState::*code;
  std::int32_t AppState::*id;
  const char* on_key;
  const char* caption_prefix;
  bool types_keys;  // else posts characters
};
const HotkeyToggle kToggles[] = {
    {"Key", ToggleKeyOutput, kCmdKeyOutput, &AppState::KeyHotkeyOn, &AppState::KeyHotkeyCode,
     &AppState::KeyHotkeyId, key::kKeyHotkeyOn, "按键输出 F", true},
    {"Direct", ToggleDirectOutput, kCmdDirectOutput, &AppState::DirectHotkeyOn,
     &AppState::DirectHotkeyCode, &AppState::DirectHotkeyId, key::kDirectHotkeyOn, "直接输出 F",
     false},
};

class HotkeyToggleTest : public OutputContextTest,
                         public ::testing::WithParamInterface<HotkeyToggle> {
 protected:
  HotkeyToggleTest() {
    state.KeyHotkeyCode = 112;
    state.DirectHotkeyCode = 113;
    state.*GetParam().code = 114;  // F3
  }
  const HotkeyToggle& t() const { return GetParam(); }
};

TEST_P(HotkeyToggleTest, SwitchingOnRegistersTheKeyAndSaysSo) {
  view.SetCaption(t().cmd, "whatever");
  t().toggle(ctx);

  EXPECT_TRUE(view.IsChecked(t().cmd));
  EXPECT_TRUE(state.*t().on);
  EXPECT_EQ(state.*t().id, 1);
  EXPECT_GBK_EQ(view.Caption(t().cmd), std::string(t().caption_prefix) + "3");
  EXPECT_GBK_EQ(OutputValue(t().on_key), "真");
  EXPECT_GBK_EQ(view.StatusText(), " 注册热键F3成功！");
  EXPECT_EQ(system.Live(), (std::map<int, int>{{1, 114}}));

  Pick("ok");
  device.pointer = {1, 1};
  device.windows[{1, 1}] = 0x77;
  system.Press(114);
  const std::u16string typed = fake::Receive(device.layout, device.sent, false);
  const std::u16string posted = device.PostedTo(0x77);
  EXPECT_TRUE((t().types_keys ? typed : posted) == u"ok");
  EXPECT_TRUE((t().types_keys ? posted : typed).empty());
}

TEST_P(HotkeyToggleTest, SwitchingOffReleasesTheKeyAndKeepsTheCaption) {
  t().toggle(ctx);
  view.SetCaption(t().cmd, "kept");
  t().toggle(ctx);

  EXPECT_FALSE(view.IsChecked(t().cmd));
  EXPECT_FALSE(state.*t().on);
  EXPECT_GBK_EQ(view.Caption(t().cmd), "kept");
  EXPECT_GBK_EQ(OutputValue(t().on_key), "假");
  EXPECT_GBK_EQ(view.StatusText(), " 已卸载热键F3！");
  EXPECT_TRUE(system.Live().empty());
}

TEST_P(HotkeyToggleTest, SwitchingOnAgainGivesANewId) {
  t().toggle(ctx);
  t().toggle(ctx);
  t().toggle(ctx);
  EXPECT_EQ(state.*t().id, 2);
  EXPECT_EQ(hotkeys.HotkeyTable().size(), 2u);
  EXPECT_EQ(system.Live(), (std::map<int, int>{{2, 114}}));
}

TEST_P(HotkeyToggleTest, AKeyHeldByAnotherProgramLeavesTheWayOffBehindAMessage) {
  system.held_elsewhere = {114};
  view.SetAlwaysOnTop(true);
  view.SetStatusText(" 欢迎使用本软件！");
  const std::string caption = view.Caption(t().cmd);

  t().toggle(ctx);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "注册热键F3失败！");
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_FALSE(view.IsChecked(t().cmd));
  EXPECT_FALSE(state.*t().on);
  EXPECT_EQ(state.*t().id, 0);
  EXPECT_GBK_EQ(view.Caption(t().cmd), caption);
  EXPECT_GBK_EQ(OutputValue(t().on_key), "<missing>");
  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
}

INSTANTIATE_TEST_SUITE_P(Output, HotkeyToggleTest, ::testing::ValuesIn(kToggles),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(OutputContextTest, TheDirectWayNamesItsDefaultKeyTwo) {
  state.DirectHotkeyCode = 113;
  ToggleDirectOutput(ctx);
  EXPECT_GBK_EQ(view.Caption(kCmdDirectOutput), "直接输出 F2");
  ToggleDirectOutput(ctx);
  EXPECT_GBK_EQ(view.StatusText(), " 已卸载热键F2！");
}

TEST_F(OutputContextTest, WaitOutputToggleWritesAndNamesTheWaitTimeAndStopsTheTimerWhenOff) {
  state.WaitTimeText = "650";
  view.SetTimerPeriod(500);

  ToggleWaitOutput(ctx);
  EXPECT_TRUE(state.WaitOutputOn);
  EXPECT_TRUE(view.IsChecked(kCmdWaitOutput));
  EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), "等待输出 650");
  EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "真");
  EXPECT_GBK_EQ(view.StatusText(), " 更改等待输出成功！");
  EXPECT_EQ(view.TimerPeriod(), 500);

  view.SetCaption(kCmdWaitOutput, "kept");
  ToggleWaitOutput(ctx);
  EXPECT_FALSE(state.WaitOutputOn);
  EXPECT_FALSE(view.IsChecked(kCmdWaitOutput));
  EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), "kept");
  EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "假");
  EXPECT_GBK_EQ(view.StatusText(), " 已取消等待输出！");
  EXPECT_EQ(view.TimerPeriod(), 0);
}

TEST_F(OutputContextTest, ClipboardToggleFollowsTheCheckMark) {
  ToggleCopyToClipboard(ctx);
  EXPECT_TRUE(state.CopyToClipboardOn);
  EXPECT_TRUE(view.IsChecked(kCmdCopyToClipboard));
  EXPECT_GBK_EQ(OutputValue(key::kCopyToClipboard), "真");
  EXPECT_GBK_EQ(view.StatusText(), " 更改复制到剪切板成功！");

  ToggleCopyToClipboard(ctx);
  EXPECT_FALSE(state.CopyToClipboardOn);
  EXPECT_FALSE(view.IsChecked(kCmdCopyToClipboard));
  EXPECT_GBK_EQ(OutputValue(key::kCopyToClipboard), "假");
  EXPECT_GBK_EQ(view.StatusText(), " 已取消复制到剪切板！");
}

struct TickCase {
  const char* name;
  Point last_sample;
  Point pointer;
  int row, col;  // -1: the grid was reset
  bool fires;
};
const TickCase kTicks[] = {
    {"RestOnADataCellFires", {40, 50}, {40, 50}, 1, 2, true},
    {"AMovedPointerKeepsTicking", {40, 50}, {41, 50}, 1, 2, false},
    {"AHeaderRowCellDoesNotFire", {40, 50}, {40, 50}, 0, 2, false},
    {"AHeaderColumnCellDoesNotFire", {40, 50}, {40, 50}, 2, 0, false},
    {"NoCurrentCellDoesNotFire", {40, 50}, {40, 50}, -1, -1, false},
    {"TheFirstTickComparesWithTheStartUpPoint", {0, 0}, {0, 0}, 1, 1, true},
};

class WaitTickTest : public OutputContextTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(WaitTickTest, FiresOnlyWhenThePointerRestsOnADataCell) {
  const TickCase& c = GetParam();
  state.WaitOutputOn = true;
  state.CurrentCursorPoint = c.last_sample;
  state.PreviousCursorPoint = {7, 7};
  state.WaitOutputMethod = "按键输出";
  grid.SetCellText(1, 1, "r1c1");
  grid.SetCellText(1, 2, "r1c2");
  if (c.row < 0) grid.ResetGrid();
  else grid.SetCursor(c.row, c.col);
  view.SetTimerPeriod(800);
  device.pointer = c.pointer;

  WaitOutputTick(ctx);

  EXPECT_EQ(state.PreviousCursorPoint, c.last_sample);
  EXPECT_EQ(state.CurrentCursorPoint, c.pointer);
  if (c.fires) {
    ASSERT_EQ(device.jobs.size(), 1u);
    EXPECT_GBK_EQ(device.jobs[0].text, grid.GetCellText(c.row, c.col));
    EXPECT_EQ(view.TimerPeriod(), 0);
  } else {
    EXPECT_TRUE(device.jobs.empty());
    EXPECT_EQ(view.TimerPeriod(), 800);
  }
}

INSTANTIATE_TEST_SUITE_P(Output, WaitTickTest, ::testing::ValuesIn(kTicks),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(OutputContextTest, TheWaitOutputThreadGetsItsOwnCopyOfTextMethodAndPoint) {
  state.WaitOutputOn = true;
  state.WaitOutputMethod = "直接输出";
  state.CurrentCursorPoint = {40, 50};
  device.pointer = {40, 50};
  Pick("A中");
  WaitOutputTick(ctx);
  ASSERT_EQ(device.jobs.size(), 1u);

  // What the GUI thread changes afterwards is not seen by the running output.
  grid.SetCellText(1, 1, "changed");
  state.WaitOutputMethod = "按键输出";
  state.CurrentCursorPoint = {1, 1};
  const WaitOutputJob& job = device.jobs[0];
  EXPECT_GBK_EQ(job.text, "A中");
  EXPECT_GBK_EQ(job.method, "直接输出");
  EXPECT_EQ(job.point, (Point{40, 50}));
}

// Armed on a data cell, then switched off or turned to editing: the timer stops, and a tick
// that was already queued sends nothing, least of all a half-typed cell.
TEST_F(OutputContextTest, SwitchingOffOrEditingInPlaceDisarmsTheWaitOutput) {
  const struct {
    const char* name;
    std::function<void(MainContext&)> act;
    bool disarms;  // at once; else the queued tick finds the state and stops the timer
  } cases[] = {
      {"switched off from the menu", ToggleWaitOutput, true},
      {"direct editing begins", DirectEditCommand, true},
      {"the editing switch is on", [](MainContext& c) { c.grid.SetInPlaceEditing(true); }, false},
      {"the state is off", [](MainContext& c) { c.state.WaitOutputOn = false; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.WaitOutputOn = true;
    state.WaitTimeText = "800";
    SetMenuFlag(ctx, kCmdWaitOutput, true);
    ShowCardList(ctx, {"card"}, 0);
    grid.SetInPlaceEditing(false);
    Pick("late");
    ArmWaitOutput(ctx);
    ASSERT_EQ(view.TimerPeriod(), 800);
    device.pointer = state.CurrentCursorPoint;

    c.act(ctx);
    if (c.disarms) {
      EXPECT_EQ(view.TimerPeriod(), 0);
    }
    grid.SetCellText(1, 1, "la");
    WaitOutputTick(ctx);

    EXPECT_TRUE(device.jobs.empty());
    EXPECT_EQ(view.TimerPeriod(), 0);
    EXPECT_FALSE(turns.Busy());
  }
}

TEST_F(OutputContextTest, TheOutputMenuItemsReachTheirToggles) {
  fake::FakeWindows windows;
  ctx.windows = &windows;
  state.KeyHotkeyCode = 112;
  state.DirectHotkeyCode = 113;
  for (int cmd : {kCmdKeyOutput, kCmdDirectOutput, kCmdWaitOutput, kCmdCopyToClipboard}) {
    DispatchMainCommand(ctx, cmd);
    EXPECT_TRUE(view.IsChecked(cmd)) << cmd;
  }
  EXPECT_EQ(system.Live(), (std::map<int, int>{{1, 112}, {2, 113}}));
  DispatchMainCommand(ctx, kCmdOutputSettings);
  EXPECT_EQ(windows.opened, std::vector<std::string>{"settings"});
}

}  // namespace
}  // namespace tessaly
