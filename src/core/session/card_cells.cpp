#include "core/session/card_cells.h"

#include <utility>

#include "core/grid/card_grid.h"
#include "core/store/card_vault.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

bool SessionOpensStore(const CardStore& store, const AppState& state) {
  return store.Condition() != StoreCondition::kReadable ||
         state.Vault.OpensStore(store);
}

std::optional<std::vector<std::string>> ReadCardPieces(const CardStore& store,
                                                       const AppState& state,
                                                       const std::string& name) {
  std::optional<std::string> data = state.Vault.OpenCells(store, name);
  WipeOnExit<std::optional<std::string>> wipe_data(data);
  if (!data) return std::nullopt;
  return SplitBySeparator(*data, CardVault::LayoutOf(store, name).separator);
}

CardCells::CardCells(int rows, int cols, std::vector<std::string> texts)
    : rows_(rows), cols_(cols), texts_(std::move(texts)) {}

CardCells::~CardCells() { SecureWipe(texts_); }

CardCells::CardCells(CardCells&& other) noexcept
    : rows_(other.rows_), cols_(other.cols_), texts_(std::move(other.texts_)) {
  other.texts_.clear();
}

const std::string& CardCells::At(int row, int col) const {
  static const std::string kNone;
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return kNone;
  return texts_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                static_cast<std::size_t>(col)];
}

std::optional<CardCells> ReadCardCells(const CardStore& store, const AppState& state,
                                       const std::string& name) {
  const CardLayout layout = CardVault::LayoutOf(store, name);
  const long long rows = static_cast<long long>(layout.rows) + 1;
  const long long cols = static_cast<long long>(layout.cols) + 1;
  if (rows < 1 || cols < 1 || rows * cols > CardGrid::kMaxCells) return std::nullopt;
  std::optional<std::vector<std::string>> pieces = ReadCardPieces(store, state, name);
  if (!pieces) return std::nullopt;
  if (pieces->size() != static_cast<std::size_t>(rows * cols)) {
    SecureWipe(*pieces);
    return std::nullopt;
  }
  return CardCells(static_cast<int>(rows), static_cast<int>(cols), std::move(*pieces));
}

}  // namespace tessaly
