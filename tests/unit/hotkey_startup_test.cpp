#include "core/output/startup_hotkeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/session/main_form.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

struct StartupCase {
  const char* name;
  bool direct_on, key_on;
  int direct_code, key_code;
  std::set<int> held_elsewhere;
  int direct_id, key_id;
  const char* status;  // nullptr: the status bar is not touched
  bool coord_on = false;  // output by coordinate, on F4
  int coord_id = -1;
};

const StartupCase kHotkeyStartupCases[] = {
    {"BothRegistered", true, true, 113, 112, {}, 1, 2, nullptr},
    {"BothRefused", true, true, 113, 112, {112, 113}, 0, 0, " 热键F2和热键F1注册失败！"},
    {"DirectRefused", true, true, 113, 112, {113}, 0, 1, " 热键F2注册失败！"},
    {"KeyRefusedHasNoLeadingSpace", true, true, 113, 112, {112}, 1, 0, "热键F1注册失败！"},
    {"DirectOffKeyRefused", false, true, 113, 112, {112}, -1, 0, "热键F1注册失败！"},
    {"DirectRefusedKeyOff", true, false, 113, 112, {113}, 0, -1, " 热键F2注册失败！"},
    {"BothOff", false, false, 113, 112, {112, 113}, -1, -1, nullptr},
    {"OtherKeysAreNamedByTheirCodes", true, true, 120, 123, {120, 123}, 0, 0,
     " 热键F9和热键F12注册失败！"},
    {"CoordinateRegisteredAfterTheOthers", true, true, 113, 112, {}, 1, 2, nullptr, true, 3},
    {"CoordinateRefused", true, true, 113, 112, {115}, 1, 2, " 热键F4注册失败！", true, 0},
    {"KeyAndCoordinateRefused", true, true, 113, 112, {112, 115}, 1, 0,
     " 热键F1和热键F4注册失败！", true, 0},
    {"AllThreeRefused", true, true, 113, 112, {112, 113, 115}, 0, 0,
     " 热键F2、热键F1和热键F4注册失败！", true, 0},
    // F4 already given to key output or direct output stays theirs.
    {"KeyOutputKeepsF4", true, true, 113, 115, {}, 1, 2, " 热键F4注册失败！", true, 0},
    {"DirectOutputKeepsF4", true, true, 115, 112, {}, 1, 2, " 热键F4注册失败！", true, 0},
    {"F4OfAWaySwitchedOffIsFree", true, false, 113, 115, {}, 1, -1, nullptr, true, 2},
    {"CoordinateOffOthersRefused", true, true, 113, 112, {112, 113, 115}, 0, 0,
     " 热键F2和热键F1注册失败！", false, -1},
};

class StartupHotkeysTest : public testing::OutputContextTest,
                           public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupHotkeysTest, RegistersTheWaysThatAreOnAndReportsRefusals) {
  const StartupCase& c = GetParam();
  state.DirectHotkeyOn = c.direct_on;
  state.KeyHotkeyOn = c.key_on;
  state.DirectHotkeyCode = c.direct_code;
  state.KeyHotkeyCode = c.key_code;
  state.CoordHotkeyOn = c.coord_on;
  state.CoordHotkeyCode = 115;
  system.held_elsewhere = c.held_elsewhere;
  SetMenuFlag(ctx, kCmdDirectOutput, c.direct_on);
  SetMenuFlag(ctx, kCmdKeyOutput, c.key_on);
  view.SetStatusText(" 欢迎使用本软件！");

  RegisterStartupHotkeys(ctx);

  EXPECT_EQ(state.DirectHotkeyId, c.direct_id);
  EXPECT_EQ(state.KeyHotkeyId, c.key_id);
  EXPECT_EQ(state.CoordHotkeyId, c.coord_id);
  EXPECT_GBK_EQ(view.StatusText(), c.status ? c.status : " 欢迎使用本软件！");
  EXPECT_EQ(platform.beeps, c.status ? 1 : 0);
  EXPECT_TRUE(platform.messages.empty());
  // A refused key keeps its switch and check mark.
  EXPECT_EQ(state.DirectHotkeyOn, c.direct_on);
  EXPECT_EQ(state.KeyHotkeyOn, c.key_on);
  EXPECT_EQ(view.IsChecked(kCmdDirectOutput), c.direct_on);
  EXPECT_EQ(view.IsChecked(kCmdKeyOutput), c.key_on);
  // Every key that counts as registered is held by its own way.
  const std::map<int, int> live = system.Live();
  const auto holds = [&](int id, int code) { return live.count(id) && live.at(id) == code; };
  if (c.direct_id > 0) {
    EXPECT_TRUE(holds(c.direct_id, c.direct_code)) << c.direct_code;
  }
  if (c.key_id > 0) {
    EXPECT_TRUE(holds(c.key_id, c.key_code)) << c.key_code;
  }
  if (c.coord_id > 0) {
    EXPECT_TRUE(holds(c.coord_id, 115));
  }
}

INSTANTIATE_TEST_SUITE_P(Output, StartupHotkeysTest, ::testing::ValuesIn(kHotkeyStartupCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StartupHotkeysTest, TheRegisteredKeysStartTheirRoutines) {
  state.DirectHotkeyOn = state.KeyHotkeyOn = true;
  state.DirectHotkeyCode = 113;
  state.KeyHotkeyCode = 112;
  RegisterStartupHotkeys(ctx);
  Pick("Zz");
  device.pointer = {3, 4};
  device.windows[{3, 4}] = 0x77;

  system.Press(113);
  EXPECT_TRUE(device.PostedTo(0x77) == u"Zz");
  EXPECT_TRUE(device.sent.empty());

  system.Press(112);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"Zz");
}

}  // namespace
}  // namespace tessaly
