#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/text/gbk.h"
#include "fake/gbk_print.h"

namespace tessaly {
namespace {

// Byte pairs that catch byte-wise scanning: B0 61 is one character whose trail byte is 'a';
// B0 A1 is a character whose trail byte is the first half of a full-width space (A1 A1).
constexpr char kTrailA[] = "\xB0\x61";
constexpr char kTrailA1[] = "\xB0\xA1";

TEST(GbkText, CharacterBoundaries) {
  EXPECT_FALSE(IsLeadByte(0x80));
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0xFE));
  EXPECT_FALSE(IsLeadByte(0xFF));
  EXPECT_EQ(CharLength("\x81\x40", 0), 2u);
  EXPECT_EQ(CharLength("a\x81", 1), 1u) << "a lead byte at the very end stands alone";
  EXPECT_EQ(CharLength("\xFF\x40", 0), 1u);
}

struct TextCase {
  std::string input;
  std::string expected;
};

// What a box can give, converted to code page 936, against bytes no conversion gives (which is
// what a value deciphered under another password mostly is).
TEST(GbkText, Cp936TextIsWhatAConversionCanGive) {
  const struct {
    std::string text;
    bool cp936;
  } cases[] = {
      {"", true},
      {"A1,b2", true},
      {"\x80" "5", true},              // the euro sign
      {"x\ty\x01", true},             // pasted control characters
      {kTrailA, true},                 // a trail byte in the ASCII range
      {"\xFE\xFE", true},
      {std::string("a\0b", 3), false},
      {"\xFF", false},
      {"a\xB0", false},               // a lead byte at the end
      {"\xB0\x3F", false},            // a lead byte before no trail byte
      {"\xB0\x7F", false},
      {"\xB0\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCp936Text(c.text), c.cp936) << fake::GbkToUtf8(c.text);
}

TEST(GbkText, TrimSpacesRemovesAsciiAndFullWidthSpacesAtBothEnds) {
  const TextCase cases[] = {
      {"  工行  ", "工行"},
      {"　工行　", "工行"},
      {" 　a b　 ", "a b"},
      {"\t工行\t", "\t工行\t"},
      {std::string(kTrailA1) + "\xA1", std::string(kTrailA1) + "\xA1"},
      {std::string(kTrailA1) + "\xA1\xA1", kTrailA1},
      {" 　 ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(c.input), c.expected) << c.input;
}

TEST(GbkText, RemoveSpacesRemovesEverySpaceAndKeepsOtherCharactersWhole) {
  const TextCase cases[] = {
      {"6222 0200　1234", "622202001234"},
      {std::string(kTrailA1) + "\xA1\xA1 x", std::string(kTrailA1) + "x"},
      {std::string(kTrailA1) + "\xA1", std::string(kTrailA1) + "\xA1"},
      {"　", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveSpaces(c.input), c.expected) << c.input;
}

TEST(GbkText, TextToIntReadsLikeStrtolAfterFoldingFullWidthForms) {
  const struct {
    std::string input;
    std::int32_t expected;
  } cases[] = {
      {"123", 123},
      {" \t-12x", -12},
      {"+7", 7},
      {"0009", 9},
      {"１２３", 123},
      {"－４５", -45},
      {"＋８ｐｘ", 8},
      {"　１２", 12},
      {"1２3", 123},
      {"- 5", 0},
      {"+-5", 0},
      {"abc", 0},
      {"", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.input), c.expected) << c.input;
}

TEST(GbkText, WholeNumberInTakesOnlyAWholeNumberWithinTheRange) {
  const struct {
    std::string input;
    std::int32_t lo, hi;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"800", 1, INT32_MAX, 800},
      {" 18 ", 1, 100, 18},
      {"１２", 1, 100, 12},
      {"＋８", 1, 100, 8},
      {"0009", 1, 100, 9},
      {"-5", -10, 10, -5},
      {"1", 1, 1, 1},
      {"abc", 1, 100, std::nullopt},
      {"0", 1, 100, std::nullopt},
      {"-50", 1, 100, std::nullopt},
      {"101", 1, 100, std::nullopt},
      {"12px", 1, 100, std::nullopt},
      {"1 2", 1, 100, std::nullopt},
      {"", 1, 100, std::nullopt},
      {" ", 1, 100, std::nullopt},
      {"-", 1, 100, std::nullopt},
      {"+-5", -10, 10, std::nullopt},
      {"2147483648", 1, INT32_MAX, std::nullopt},
      {"99999999999999999999", 1, INT32_MAX, std::nullopt},
      {"2147483647", 1, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WholeNumberIn(c.input, c.lo, c.hi), c.expected) << fake::GbkToUtf8(c.input);
}

TEST(GbkText, BytesToHexGivesTwoUpperCaseDigitsAByte) {
  EXPECT_EQ(BytesToHex(""), "");
  EXPECT_EQ(BytesToHex(std::string("\x00\x0f\xab\xff", 4)), "000FABFF");
}

// The digits sit either side of each gap in the ASCII table ('/' ':' '@' 'G' '`' 'g').
TEST(GbkText, HexToBytesReadsEitherCaseAndRefusesEverythingElse) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  EXPECT_EQ(HexToBytes(BytesToHex(every_byte)), every_byte);
  EXPECT_EQ(HexToBytes("000fabFF"), std::string("\x00\x0f\xab\xff", 4));
  EXPECT_EQ(HexToBytes(""), std::string());
  for (const char* refused : {"0", "ABC", "0/", "0:", "@0", "0G", "`0", "g0", " 0", "0x1F", "-1"})
    EXPECT_EQ(HexToBytes(refused), std::nullopt) << refused;
}

TEST(GbkText, CodePointNameHasAtLeastFourHexDigits) {
  EXPECT_EQ(CodePointName(U'A'), "U+0041");
  EXPECT_EQ(CodePointName(U'\u00E4'), "U+00E4");
  EXPECT_EQ(CodePointName(U'\u20A9'), "U+20A9");
  EXPECT_EQ(CodePointName(U'\U0001F600'), "U+1F600");
  EXPECT_EQ(CodePointName(0), "U+0000");
}

TEST(GbkText, SplitBySeparatorCutsOnlyAtCharacterBoundaries) {
  const struct {
    std::string text, sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {"1,2,3,", ",", {"1", "2", "3"}},
      {"1,2,3", ",", {"1", "2", "3"}},
      {",1", ",", {"", "1"}},
      {"1,,3", ",", {"1", "", "3"}},
      {",", ",", {""}},
      {"", ",", {}},
      {"a;;b;;", ";;", {"a", "b"}},
      {"aabx", "ab", {"a", "x"}},
      {"x", "", {"x"}},
      {"甲；乙；", "；", {"甲", "乙"}},
      {std::string(kTrailA) + "ab", "a", {kTrailA, "b"}},
      {"\xB0\xA3\xBB\xA1", "\xA3\xBB", {"\xB0\xA3\xBB\xA1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitBySeparator(c.text, c.sep), c.pieces) << c.text << " / " << c.sep;
  }
}

TEST(GbkText, AsciiCaseFoldingLeavesDoubleByteCharactersAlone) {
  EXPECT_EQ(AsciiUpper("abc工行xyz"), "ABC工行XYZ");
  EXPECT_EQ(AsciiUpper(kTrailA), kTrailA);
  EXPECT_EQ(AsciiUpper("ａ"), "ａ");

  EXPECT_TRUE(SameNameIgnoringAsciiCase("Card abc", "CARD ABC"));
  EXPECT_FALSE(SameNameIgnoringAsciiCase("ａｂｃ", "ABC"));
  EXPECT_FALSE(SameNameIgnoringAsciiCase(kTrailA, "\xB0\x41"));
  EXPECT_FALSE(SameNameIgnoringAsciiCase("abc", "abcd"));
}

}  // namespace
}  // namespace tessaly
