#include "core/grid/coordinates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/gbk_print.h"

namespace tessaly {
namespace {

// Columns A-H across, rows 1-10 down: the usual card.
CardLabels ColumnLetters() {
  return {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
          {"A", "B", "C", "D", "E", "F", "G", "H"}};
}
// Rows A-J down, columns 1-8 across: the other way round.
CardLabels RowLetters() {
  return {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
          {"1", "2", "3", "4", "5", "6", "7", "8"}};
}
// A column label that begins like another ("A" and "AA"), labels stored with blanks around.
CardLabels SharedBeginnings() { return {{"1", "2", " 3 "}, {"A", "B", "AA"}}; }

struct ReadCase {
  const char* what;
  CardLabels (*card)();
  const char* typed;  // GBK
  std::vector<TypedCell> cells;
  const char* missing;
};

class CoordinateReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CoordinateReader, ReadsTheCellsInTheTypedOrderOrNamesTheFirstMissingOne) {
  const ReadCase& c = GetParam();
  const CoordinateReading reading = ReadCoordinates(c.typed, c.card());
  EXPECT_GBK_EQ(reading.missing, c.missing) << c.what;
  if (*c.missing == '\0') {
    EXPECT_EQ(reading.cells, c.cells) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Coordinates, CoordinateReader,
    ::testing::Values(
        ReadCase{"column then row, blanks", ColumnLetters, "B3 D7 F1", {{3, 2}, {7, 4}, {1, 6}}, ""},
        ReadCase{"typed order kept", ColumnLetters, "F1 B3", {{1, 6}, {3, 2}}, ""},
        ReadCase{"row then column on a column-letter card", ColumnLetters, "3B 7D", {{3, 2}, {7, 4}}, ""},
        ReadCase{"row-letter card, row first", RowLetters, "B3 J8", {{2, 3}, {10, 8}}, ""},
        ReadCase{"row-letter card, column first", RowLetters, "3B", {{2, 3}}, ""},
        ReadCase{"lower case", ColumnLetters, "b3 d7", {{3, 2}, {7, 4}}, ""},
        ReadCase{"lower case on a row-letter card", RowLetters, "c5", {{3, 5}}, ""},
        ReadCase{"full-width letters, digits and space", ColumnLetters, "Ｂ３　ｄ７", {{3, 2}, {7, 4}}, ""},
        ReadCase{"two-character row label", ColumnLetters, "B10", {{10, 2}}, ""},
        ReadCase{"two-character label run together", ColumnLetters, "B10D7", {{10, 2}, {7, 4}}, ""},
        ReadCase{"shorter label where the longer does not fit", ColumnLetters, "B1D7", {{1, 2}, {7, 4}}, ""},
        ReadCase{"run together", ColumnLetters, "B3D7F1", {{3, 2}, {7, 4}, {1, 6}}, ""},
        ReadCase{"commas", ColumnLetters, "B3,D7", {{3, 2}, {7, 4}}, ""},
        ReadCase{"full-width comma", ColumnLetters, "B3，D7", {{3, 2}, {7, 4}}, ""},
        ReadCase{"enumeration comma", ColumnLetters, "B3、D7、F1", {{3, 2}, {7, 4}, {1, 6}}, ""},
        ReadCase{"separators repeated and around", ColumnLetters, " ,B3 ,、 D7\t", {{3, 2}, {7, 4}}, ""},
        ReadCase{"label that begins another: the longer", SharedBeginnings, "AA2", {{2, 3}}, ""},
        ReadCase{"label that begins another: the shorter", SharedBeginnings, "A2AA3", {{2, 1}, {3, 3}}, ""},
        ReadCase{"column the card lacks", ColumnLetters, "B3 K9 D7", {}, "K9"},
        ReadCase{"row the card lacks", ColumnLetters, "b11", {}, "B11"},
        ReadCase{"digits past a label", ColumnLetters, "B33", {}, "B33"},
        ReadCase{"missing one run together", ColumnLetters, "B3K9D7", {}, "K9"},
        ReadCase{"two missing: the first", ColumnLetters, "K9 Z1", {}, "K9"},
        ReadCase{"two missing run together: the first", ColumnLetters, "B3K9Z1", {}, "K9"},
        ReadCase{"lacking on a row-letter card", RowLetters, "K1", {}, "K1"},
        ReadCase{"a label alone", ColumnLetters, "B3 D", {}, "D"},
        ReadCase{"other characters", ColumnLetters, "B3 密保", {}, "密保"},
        ReadCase{"empty", ColumnLetters, "", {}, ""},
        ReadCase{"only separators", ColumnLetters, " 、,", {}, ""}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(CoordinatePreview, MasksEveryCodeAlikeAndNamesCellsAsTheCardDoes) {
  const struct {
    CardLabels (*card)();
    const char* typed;
    const char* preview;
    const char* list;
  } cases[] = {
      {ColumnLetters, "b3 d7 f1", "B3 ●●●  D7 ●●●  F1 ●●●", "B3 D7 F1"},
      {RowLetters, "3B", "B3 ●●●", "B3"},
      {ColumnLetters, "B3 k9", "没有坐标 K9", nullptr},
      {ColumnLetters, "k9 z1 b3", "没有坐标 K9", nullptr},
      {ColumnLetters, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const CardLabels labels = c.card();
    const CoordinateReading reading = ReadCoordinates(c.typed, labels);
    EXPECT_GBK_EQ(CoordinatePreview(reading, labels), c.preview);
    if (c.list) {
      EXPECT_GBK_EQ(CoordinateList(reading, labels), c.list);
    }
  }
}

}  // namespace
}  // namespace tessaly
