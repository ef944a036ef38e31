#pragma once
// A main-window context over a real store file in a fresh folder and the in-memory fakes, with
// helpers that write cards the way the program stores them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "core/grid/card_grid.h"
#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/sealed.h"
#include "core/ui/card_view.h"
#include "fake/failing_files.h"
#include "fake/fake_main_view.h"
#include "unit/test_folder.h"

namespace tessaly::testing {

// Cells of a card with labels: the corner, the column labels, then each row's label and cells.
// Data cell (r, c) reads "r<r>c<c>" unless given.
inline std::vector<std::string> LabelledCells(const std::vector<std::string>& col_labels,
                                              const std::vector<std::string>& row_labels) {
  std::vector<std::string> cells{""};
  cells.insert(cells.end(), col_labels.begin(), col_labels.end());
  for (std::size_t r = 0; r < row_labels.size(); ++r) {
    cells.push_back(row_labels[r]);
    for (std::size_t c = 0; c < col_labels.size(); ++c)
      cells.push_back("r" + std::to_string(r + 1) + "c" + std::to_string(c + 1));
  }
  return cells;
}

// Letters across the top (A, B, ...) and numbers down the side (1, 2, ...).
inline std::vector<std::string> LettersAcross(int rows, int cols) {
  std::vector<std::string> col_labels, row_labels;
  for (int c = 0; c < cols; ++c) col_labels.push_back(std::string(1, static_cast<char>('A' + c)));
  for (int r = 0; r < rows; ++r) row_labels.push_back(std::to_string(r + 1));
  return LabelledCells(col_labels, row_labels);
}

inline std::string JoinCells(const std::vector<std::string>& cells, const std::string& sep) {
  std::string text;
  for (const std::string& cell : cells) text += cell + sep;
  return text;
}

// Every cell's text, row by row, headers included.
inline std::vector<std::string> GridCells(const CardGrid& grid) {
  std::vector<std::string> cells;
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.GetCellText(r, c));
  return cells;
}

// One line per row: '*' for a masked cell, '.' for one in clear.
inline std::vector<std::string> MaskPicture(const CardGrid& grid) {
  std::vector<std::string> lines;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::string line;
    for (int c = 0; c < grid.ColCount(); ++c) line += grid.CellAt(r, c)->masked ? '*' : '.';
    lines.push_back(line);
  }
  return lines;
}

// One line per row: 'H' header background, 'W' white, 'G' highlight grey, '?' anything else.
inline std::vector<std::string> BackPicture(const CardGrid& grid) {
  std::vector<std::string> lines;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::string line;
    for (int c = 0; c < grid.ColCount(); ++c) {
      const Colour back = grid.CellAt(r, c)->back_colour;
      line += back == colours::kHeaderBack      ? 'H'
              : back == colours::kWhite         ? 'W'
              : back == colours::kHighlightBack ? 'G'
                                                : '?';
    }
    lines.push_back(line);
  }
  return lines;
}

struct StoredCard {
  StoredCard(std::string name_, int rows_, int cols_, std::vector<std::string> cells_,
             std::string serial_ = "", std::string separator_ = ",")
      : name(std::move(name_)),
        rows(rows_),
        cols(cols_),
        cells(std::move(cells_)),
        serial(std::move(serial_)),
        separator(std::move(separator_)) {}
  std::string name;
  int rows;
  int cols;
  std::vector<std::string> cells;  // headers included, row by row
  std::string serial;
  std::string separator;
  int row_height = 18;
  int col_width = 40;
};

class MainContextTest : public ::testing::Test {
 protected:
  MainContextTest() {
    platform.view = &view;
    view.screens = &platform.screens;
    state.Vault.BeginClassic("pw");
  }

  void Store(const StoredCard& card) {
    // In the store's format: classic, or sealed when the test set a store key.
    const sealed::CardLayout layout{card.rows, card.cols,
                                    card.separator.empty() ? "," : card.separator};
    const auto serial = sealed::CardSecretValue(state.Vault.key(), state.Vault.password(),
                                                sec::kSerial, card.name, layout, card.serial);
    const auto data =
        sealed::CardSecretValue(state.Vault.key(), state.Vault.password(), sec::kData, card.name,
                                layout, JoinCells(card.cells, card.separator));
    ASSERT_TRUE(serial && data);
    StoreBatch batch;
    batch.SealWith(state.Vault.key());
    // A classic store holds the password its cards are enciphered under.
    if (state.Vault.key().empty() && !store.FindStoreValue(sec::kConfig, "密码")) {
      batch.Write(sec::kConfig, "密码", EncipherText(state.Vault.password(), config::kFixedKey));
    }
    batch.Write(sec::kSerial, card.name, *serial)
        .Write(sec::kData, card.name, *data)
        .Write(sec::kSeparator, card.name, card.separator)
        .Write(sec::kRows, card.name, std::to_string(card.rows))
        .Write(sec::kCols, card.name, std::to_string(card.cols))
        .Write(sec::kRowHeight, card.name, std::to_string(card.row_height))
        .Write(sec::kColWidth, card.name, std::to_string(card.col_width));
    ASSERT_TRUE(store.Apply(batch));
  }

  // Stores the card, lists it as the card list's only item, selects it and shows it.
  void Show(const StoredCard& card) {
    Store(card);
    ShowCardList(ctx, {card.name}, 0);
    ShowCard(ctx, card.name);
  }

  // Makes the store protected under password, as the upgrade does, and logs in to it: the
  // cards stored after this are sealed.
  void ProtectStore(const std::string& password) {
    sealed::Header header;
    sealed::StoreKey key;
    ASSERT_TRUE(sealed::NewHeader(password, sealed::kMinIterations, header, key));
    StoreBatch batch;
    sealed::WriteHeader(batch, header, key);
    ASSERT_TRUE(store.Apply(batch));
    state.Vault.Begin(password, std::move(key));
  }

  // A write of one entry under the session's key, as the program's own writes of the card
  // sections are made (the card set sealed again).
  bool WriteSealed(const char* section, const std::string& key, const std::string& value) {
    return store.Apply(StoreBatch().SealWith(state.Vault.key()).Write(section, key, value));
  }

  std::string ConfigValue(const char* key) const {
    return store.ReadStoreValue(sec::kConfig, key, "<missing>");
  }

  std::filesystem::path dir = FreshTestFolder();
  AppState state;
  fake::FailingFiles store_files;  // the platform's until a test makes the store's file fail
  CardStore store{dir / "KWB.ini", store_files.Layer()};
  fake::FakeMainView view;
  fake::FakePlatform platform;
  fake::FakeAutoLogin auto_login;
  CardGrid grid;
  MainContext ctx{state, store, view, platform, auto_login, grid};
};

}  // namespace tessaly::testing
