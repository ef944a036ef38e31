#pragma once
// Coordinates typed by the user ("B3 D7 F1") read against a card's own header labels: the
// labels of row 0 and column 0, whichever way round the card is printed.
#include <string>
#include <string_view>
#include <vector>

#include "core/grid/card_grid.h"

namespace tessaly {

// A card's labels: rows[i] names data row i + 1, cols[j] data column j + 1.
struct CardLabels {
  std::vector<std::string> rows;
  std::vector<std::string> cols;
};
CardLabels LabelsOf(const CardGrid& grid);

struct TypedCell {
  int row = 0;  // data cell, from 1
  int col = 0;
  bool operator==(const TypedCell&) const = default;
};

struct CoordinateReading {
  std::vector<TypedCell> cells;  // in the typed order
  // The first coordinate the card does not have, as typed after folding ("K9"); empty when
  // every coordinate was read.
  std::string missing;
};

// Reads the typed GBK text: a coordinate is a column label and a row label in either order;
// ASCII letters in either case and full-width letters and digits count as the ASCII ones; where
// labels share a beginning ("1" and "10") the longest that leaves a readable rest is taken.
// Coordinates are separated by blanks, commas (ASCII or full-width), "、" or nothing.
CoordinateReading ReadCoordinates(std::string_view typed, const CardLabels& labels);

// The name of a cell from its labels, letter part first: "B3" for column B and row 3 as for
// row B and column 3.
std::string CoordinateName(const std::string& row_label, const std::string& col_label);
std::string CoordinateName(const CardLabels& labels, TypedCell cell);

// The line under the coordinate box's edit box: each coordinate with a mask that is the same
// whatever its code ("B3 ●●●  D7 ●●●"), or "没有坐标 K9" for the first one the card lacks; empty
// when nothing is typed.
std::string CoordinatePreview(const CoordinateReading& reading, const CardLabels& labels);
// The coordinates by their card names, one space apart ("B3 D7 F1").
std::string CoordinateList(const CoordinateReading& reading, const CardLabels& labels);

}  // namespace tessaly
