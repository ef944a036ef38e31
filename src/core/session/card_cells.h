#pragma once
// A card's cells read from the store as the card view reads them, for the work that needs a
// card without showing it (output by coordinate, whichever card is picked there).
#include <optional>
#include <string>
#include <vector>

#include "core/session/app_state.h"
#include "core/store/card_store.h"

namespace tessaly {

// Whether the session's key or password still opens the store as it now reads: false after the
// password was changed in another window or a store of another password or format was put in
// place. A store that cannot be read just now (another program holds it) says nothing of that
// and counts as opening.
bool SessionOpensStore(const CardStore& store, const AppState& state);

// The card's [数据] value opened under the session's key or password and cut at its separator:
// every cell row by row, headers included; nullopt when the value does not open. The caller
// wipes the pieces.
std::optional<std::vector<std::string>> ReadCardPieces(const CardStore& store,
                                                       const AppState& state,
                                                       const std::string& name);

// Every cell of a card, the labels in row 0 and column 0. Its texts are wiped when it goes.
class CardCells {
 public:
  CardCells(int rows, int cols, std::vector<std::string> texts);
  ~CardCells();
  CardCells(CardCells&& other) noexcept;
  CardCells& operator=(CardCells&&) = delete;
  CardCells(const CardCells&) = delete;
  CardCells& operator=(const CardCells&) = delete;

  int RowCount() const { return rows_; }  // headers included
  int ColCount() const { return cols_; }
  const std::string& At(int row, int col) const;  // "" outside the card

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<std::string> texts_;
};

// nullopt when the value does not open or does not fit the card's [行数] x [列数].
std::optional<CardCells> ReadCardCells(const CardStore& store, const AppState& state,
                                       const std::string& name);

}  // namespace tessaly
