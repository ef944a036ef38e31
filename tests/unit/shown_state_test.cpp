// The menu's check marks only show AppState: every handler that depends on a switch goes by the
// state, even when the mark says otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/output/output_modes.h"
#include "core/session/main_context.h"
#include "core/session/main_form.h"
#include "core/ui/card_view.h"
#include "core/ui/main_commands.h"
#include "core/ui/selection.h"
#include "fake/gbk_print.h"
#include "unit/output_fixture.h"

namespace tessaly {
namespace {

class ShownStateTest : public testing::OutputContextTest {
 protected:
  ShownStateTest() {
    state.KeyHotkeyCode = 112;
    state.DirectHotkeyCode = 113;
    state.CoordHotkeyCode = 115;
  }
};

// Each checkable item's command with its flag set one way and its mark deliberately the other:
// the command switches the flag over, and the mark then shows the flag.
TEST_F(ShownStateTest, EveryCheckableCommandSwitchesFromTheStateNotFromItsMark) {
  const int items[] = {kCmdAllCellsVisible, kCmdSelectedCellVisible, kCmdHighlight,
                       kCmdAlwaysOnTop,     kCmdBackupReminder,      kCmdAutoLogin,
                       kCmdKeyOutput,       kCmdDirectOutput,        kCmdCoordOutput,
                       kCmdWaitOutput,      kCmdCopyToClipboard};
  for (const int cmd : items) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "item " << cmd << (before ? " on" : " off"));
      bool AppState::*const flag = MenuFlagOf(cmd);
      ASSERT_NE(flag, nullptr);
      state.*flag = before;
      view.SetChecked(cmd, !before);
      platform.inputs = {std::string("pw")};  // switching automatic login on asks for it

      DispatchMainCommand(ctx, cmd);

      EXPECT_EQ(state.*flag, !before) << fake::GbkToUtf8(platform.LastMessage());
      EXPECT_EQ(view.IsChecked(cmd), !before);
    }
  }
}

// Handlers that only read a switch follow the state with the mark set against it.
TEST_F(ShownStateTest, HandlersThatReadASwitchFollowTheStateNotItsMark) {
  const struct {
    const char* what;
    int cmd;
    std::function<void()> act;
    std::function<bool()> happened;  // what the switch being on gives
  } cases[] = {
      {"a cell copied on a move", kCmdCopyToClipboard,
       [&] {
         Pick("code");
         CopyCellToClipboard(ctx);
       },
       [&] { return platform.clipboard == std::optional<std::string>("code"); }},
      {"the card shown in clear", kCmdAllCellsVisible, [&] { RefreshVisibility(ctx); },
       [&] { return !view.SerialMasked(); }},
      {"the serial in clear once focused", kCmdSelectedCellVisible, [&] { OnSerialFocus(ctx); },
       [&] { return !view.SerialMasked(); }},
      {"the serial in clear once left", kCmdAllCellsVisible, [&] { OnSerialBlur(ctx); },
       [&] { return !view.SerialMasked(); }},
  };
  for (const auto& c : cases) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.what << (on ? " on" : " off"));
      platform.clipboard.reset();
      view.SetSerialMasked(on);
      state.*MenuFlagOf(c.cmd) = on;
      view.SetChecked(c.cmd, !on);

      c.act();

      EXPECT_EQ(c.happened(), on);
    }
  }
}

}  // namespace
}  // namespace tessaly
