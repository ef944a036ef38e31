// A whole store as the program and the command line meet it: every card loaded into the grid
// model by the card view and read by tessaly-cli's loader, whose verdicts must agree, then drawn
// and hit-tested in the grid and printed as the command line prints it.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"

// The command line's loader lives in the file with its main().
#define main tessaly_cli_main
#include "cli/main.cpp"
#undef main

#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/store/sealed.h"
#include "core/ui/card_view.h"
#include "fake/fake_main_view.h"

namespace {

namespace fs = std::filesystem;

fs::path StorePath() {
  static const fs::path path = [] {
    const fs::path shm = "/dev/shm";
    const fs::path dir = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                         ("tessaly-card-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each process has its own folder; it goes with the process. Its name is kept in a plain
    // array, which the end of the program does not destroy before the removal runs.
    static char folder[4096];
    std::snprintf(folder, sizeof folder, "%s", dir.c_str());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    });
    return dir / "KWB.ini";
  }();
  return path;
}

void CheckGrid(const tessaly::CardGrid& grid) {
  const int rows = grid.RowCount();
  const int cols = grid.ColCount();
  for (int r = 0; r < rows && r < 64; ++r) {
    for (int c = 0; c < cols && c < 64; ++c) {
      const tessaly::Cell* cell = grid.CellAt(r, c);
      FUZZ_CHECK(cell != nullptr);
      FUZZ_CHECK(grid.DisplayText(r, c).size() == cell->text.size());
      int hr = -1, hc = -1;
      if (grid.RowHeight(r) > 0 && grid.ColumnWidth(c) > 0 &&
          grid.HitTest(grid.ColumnLeft(c), grid.RowTop(r), hr, hc)) {
        FUZZ_CHECK(hr == r && hc == c);
      }
    }
  }
  FUZZ_CHECK(grid.CellAt(rows, 0) == nullptr && grid.CellAt(0, cols) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  {
    std::ofstream out(StorePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CardStore store(StorePath());
  AppState state;
  state.Vault.BeginClassic(
      DecipherText(store.ReadStoreValue(sec::kConfig, key::kPassword, ""), config::kFixedKey));
  fake::FakeMainView view;
  fake::FakePlatform platform;
  fake::FakeAutoLogin auto_login;
  CardGrid grid;
  MainContext ctx{state, store, view, platform, auto_login, grid};

  int shown = 0;
  for (const std::string& name : store.ListCardNames()) {
    if (++shown > 8) break;
    std::string problem;
    const std::optional<cli::Card> card = cli::LoadCard(store, name, state.Vault.password(), problem);
    FUZZ_CHECK(card.has_value() == problem.empty());

    platform.messages.clear();
    ShowCard(ctx, name);
    CheckGrid(grid);
    // A store that the session's password no longer opens (here one that names a protected
    // format, read by a classic session) is told as such, and nothing of it is shown.
    if (!state.Vault.OpensStore(store)) {
      FUZZ_CHECK(platform.messages.size() == 1 &&
                 platform.messages[0].text == kSecretChangedMessage);
      for (int r = 0; r < grid.RowCount() && r < 64; ++r)
        for (int c = 0; c < grid.ColCount() && c < 64; ++c)
          FUZZ_CHECK(grid.GetCellText(r, c).empty());
      continue;
    }
    if (card && (card->rows + 1LL) * (card->cols + 1LL) <= CardGrid::kMaxCells) {
      // What the command line reads whole, the main window shows whole, cell for cell.
      FUZZ_CHECK(platform.messages.empty());
      FUZZ_CHECK(grid.RowCount() == card->rows + 1 && grid.ColCount() == card->cols + 1);
      for (int r = 0; r <= card->rows; ++r)
        for (int c = 0; c <= card->cols; ++c) FUZZ_CHECK(grid.GetCellText(r, c) == card->At(r, c));
    }
    if (card && card->cells.size() <= 4096) {
      std::size_t lines = 0;
      for (char ch : cli::FormatGrid(*card)) lines += ch == '\n';
      FUZZ_CHECK(lines == static_cast<std::size_t>(card->rows) + 1);
      for (int r = 1; r <= card->rows; ++r)
        for (int c = 1; c <= card->cols; ++c) (void)cli::CoordinateText(*card, r, c);
    }
  }
  return 0;
}
