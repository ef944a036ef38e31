#pragma once
// A main-window context with the output engine wired to fakes: a hotkey service over a fake
// system, and an output device that records what it would type and post.
#include <gtest/gtest.h>

#include <string>

#include "card_view_fixture.h"
#include "core/output/hotkey_service.h"
#include "core/output/output_turn.h"
#include "fake/fake_output.h"

namespace tessaly::testing {

class OutputContextTest : public MainContextTest {
 protected:
  OutputContextTest() {
    ctx.hotkeys = &hotkeys;
    ctx.output = &device;
    ctx.turns = &turns;
    grid.SetRowCount(3);
    grid.SetColCount(3);
  }

  // Puts the text in data cell (1, 1) and makes it current.
  void Pick(const std::string& text, int row = 1, int col = 1) {
    grid.SetCellText(row, col, text);
    grid.SetCursor(row, col);
  }

  std::string OutputValue(const char* key) const {
    return store.ReadStoreValue(sec::kOutput, key, "<missing>");
  }

  fake::FakeRegistrar system;
  HotkeyService hotkeys{system};
  fake::FakeOutputDevice device;
  OutputTurns turns;
};

}  // namespace tessaly::testing
