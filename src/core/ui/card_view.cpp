#include "core/ui/card_view.h"

#include <algorithm>
#include <cstdint>

#include "core/platform/int_range.h"
#include "core/session/card_cells.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/store/card_vault.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"
#include "core/ui/backup.h"

namespace tessaly {

namespace {

constexpr int kGridExtraHeight = 22;
constexpr int kGridExtraWidth = 44;
constexpr int kWindowExtraWidth = 16;
constexpr int kWindowExtraHeight = 112;

std::int32_t ReadNumber(const CardStore& store, const char* section, const std::string& name,
                        const char* fallback) {
  return TextToInt(store.ReadStoreValue(section, name, fallback));
}

}  // namespace

CellRange DataCells(const CardGrid& grid) {
  return {1, 1, grid.RowCount() - 1, grid.ColCount() - 1};
}

void ShowCard(MainContext& ctx, const std::string& name) {
  LoadCardLayout(ctx, name);
  RefreshVisibility(ctx);
  LoadCardCells(ctx, name);
}

void LoadCardLayout(MainContext& ctx, const std::string& name) {
  CardGrid& grid = ctx.grid;
  const CardLayout layout = CardVault::LayoutOf(ctx.store, name);
  const std::int32_t rows = layout.rows;
  const std::int32_t cols = layout.cols;
  const std::int32_t row_height = ReadNumber(ctx.store, sec::kRowHeight, name, "18");
  const std::int32_t col_width = ReadNumber(ctx.store, sec::kColWidth, name, "40");

  const int grid_height = SaturatedInt(static_cast<double>(rows) * row_height + kGridExtraHeight);
  const int grid_width = SaturatedInt(static_cast<double>(cols) * col_width + kGridExtraWidth);
  ctx.view.ResizeWindow(SaturatedInt(static_cast<double>(grid_width) + kWindowExtraWidth),
                        SaturatedInt(static_cast<double>(grid_height) + kWindowExtraHeight));
  grid.ResetGrid(SaturatedInt(static_cast<double>(rows) + 1),
                 SaturatedInt(static_cast<double>(cols) + 1));
  grid.SetWidth(grid_width);
  grid.SetHeight(grid_height);

  // A count the grid refused leaves it smaller than the stored figure; only its own rows exist.
  const int last_row = static_cast<int>(std::min<std::int64_t>(rows, grid.RowCount() - 1));
  const int last_col = static_cast<int>(std::min<std::int64_t>(cols, grid.ColCount() - 1));
  for (int r = 1; r <= last_row; ++r) grid.SetRowHeight(r, row_height);
  for (int c = 1; c <= last_col; ++c) grid.SetColumnWidth(c, col_width);

  grid.SetRangeAlignment({0, 0, grid.RowCount() - 1, grid.ColCount() - 1}, Align::kCentre);
  grid.SetRangeTextColour({0, 0, 0, grid.ColCount() - 1}, colours::kRed);
  grid.SetRangeTextColour({0, 0, grid.RowCount() - 1, 0}, colours::kRed);
  if (rows >= 1) {
    for (int c = 1; c <= last_col; ++c)
      grid.SetRangeTextColour({1, c, rows, c}, c % 2 == 1 ? colours::kBlue : colours::kGreen);
  }
  ctx.view.GridChanged();
}

void RefreshVisibility(MainContext& ctx) {
  const bool all_visible = ctx.state.AllCellsVisible;
  ctx.grid.SetRangeMasked(DataCells(ctx.grid), !all_visible);
  ctx.view.SetSerialMasked(!all_visible);
  ctx.view.GridChanged();
}

void LoadCardCells(MainContext& ctx, const std::string& name) {
  CardGrid& grid = ctx.grid;
  if (!SessionOpensStore(ctx.store, ctx.state)) {
    ShowSerial(ctx, "");
    ctx.view.GridChanged();
    if (AskWithTopSuspended(ctx, kSecretChangedMessage, MsgButtons::kYesNo, MsgIcon::kWarning) ==
        MsgAnswer::kYes) {
      RestartProgram(ctx);
    }
    return;
  }
  std::optional<std::string> serial = ctx.state.Vault.OpenSerial(ctx.store, name);
  WipeOnExit<std::optional<std::string>> wipe_serial(serial);
  const std::string no_text;
  ShowSerial(ctx, serial ? *serial : no_text);

  // A sealed value that does not open (changed, cut, or moved from another card) shows nothing
  // of it: the cells stay empty and the card reads as damaged. The serial is a value of its own:
  // when only it does not open, the cells still show.
  std::optional<std::vector<std::string>> opened = ReadCardPieces(ctx.store, ctx.state, name);
  std::vector<std::string> pieces;
  WipeOnExit<std::vector<std::string>> wipe_pieces(pieces);
  if (opened) pieces = std::move(*opened);

  const std::size_t cols = static_cast<std::size_t>(grid.ColCount());
  const bool cells_fit = opened && !pieces.empty() &&
                         pieces.size() == static_cast<std::size_t>(grid.RowCount()) * cols;
  if (cells_fit) {
    for (std::size_t k = 0; k < pieces.size(); ++k)
      grid.SetCellText(static_cast<int>(k / cols), static_cast<int>(k % cols),
                       std::move(pieces[k]));
  }
  ctx.view.GridChanged();
  if (!cells_fit) {
    AskWithTopSuspended(ctx, "数据错误！", MsgButtons::kOk, MsgIcon::kError);
  } else if (!serial) {
    AskWithTopSuspended(ctx, kSerialDamagedMessage, MsgButtons::kOk, MsgIcon::kError);
  }

  ShowSerial(ctx, serial ? *serial : no_text);
}

void OnCardListSelected(MainContext& ctx) {
  TakePickedCard(ctx);
  const std::string name = SelectedCardName(ctx);
  ShowCard(ctx, name);
  SetStatus(ctx, " 当前密保卡：" + name);
}

}  // namespace tessaly
