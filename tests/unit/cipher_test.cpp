#include "core/store/cipher.h"

#include "unit/test_data.h"
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessaly {
namespace {

struct Vector {
  int line = 0;
  std::string key, plain, cipher;
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// cipher-vectors.tsv: key and plain text as hex bytes, then the cipher text, tab-separated.
std::vector<Vector> LoadVectors() {
  std::istringstream in(testing::ReadTestData("cipher-vectors.tsv"));
  std::vector<Vector> vectors;
  std::string row;
  for (int line = 1; std::getline(in, row); ++line) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty() || row[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(row);
    for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
    fields.resize(3);
    vectors.push_back({line, FromHex(fields[0]), FromHex(fields[1]), fields[2]});
  }
  return vectors;
}

TEST(CipherCodec, AgreesWithEveryIndependentVector) {
  const std::vector<Vector> vectors = LoadVectors();
  ASSERT_GE(vectors.size(), 7u) << "cipher-vectors.tsv cut short";
  for (const Vector& v : vectors) {
    EXPECT_EQ(EncipherText(v.plain, v.key), v.cipher) << "line " << v.line;
    EXPECT_EQ(DecipherText(v.cipher, v.key), v.plain) << "line " << v.line;
  }
}

TEST(CipherCodec, EmptyKeyEnciphersAbcLikeTheStoredData) {
  EXPECT_EQ(EncipherText("abc", ""), "70,E9,09,");
  EXPECT_EQ(EncipherText("", "abc"), "");
  EXPECT_EQ(DecipherText("", "abc"), "");
}

TEST(CipherCodec, DecipherFramingIgnoresCommasAndDigitCase) {
  const std::string key = "mopa";
  const std::string plain = "密码Ab1";
  const std::string canonical = EncipherText(plain, key);
  ASSERT_EQ(canonical.size(), plain.size() * 3);
  std::string bare;
  std::string lower;
  std::string scattered = ",,";
  for (char c : canonical) {
    if (c == ',') continue;
    bare += c;
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    scattered += c;
    if (scattered.size() % 3 == 0) scattered += ",";
  }
  for (const std::string& variant : {bare, lower, scattered}) {
    EXPECT_EQ(DecipherText(variant, key), plain) << variant;
  }
}

// Odd length and stray characters decipher by the digit rule: a one-character group is the
// value of its digit, a non-hex character counts as -2, and the low 8 bits of the sum are kept.
TEST(CipherCodec, DecipherFramingOfOddAndStrayDigitsFollowsTheDigitRule) {
  const std::string key = "mopa";
  const struct {
    std::string odd, equivalent;
    std::size_t length;
  } cases[] = {
      {"F1,3C,2", "F1,3C,02,", 3},
      {"F1,3G", "F1,2E", 2},  // 3*16 - 2 = 0x2E
      {"G1", "E1", 1},        // -2*16 + 1 = -31 = 0xE1
      {"GG,", "DE,", 1},      // -2*16 - 2 = -34 = 0xDE
      {"z", "FE", 1},
  };
  for (const auto& c : cases) {
    const std::string expected = DecipherText(c.equivalent, key);
    EXPECT_EQ(expected.size(), c.length) << c.equivalent;
    EXPECT_EQ(DecipherText(c.odd, key), expected) << c.odd;
  }
}

TEST(CipherCodec, CipherTextFormIsTwoHexDigitsAndACommaPerByte) {
  EXPECT_TRUE(IsCipherTextForm(EncipherText("密码1", "mopa")));
  EXPECT_TRUE(IsCipherTextForm("0a,FF,"));
  for (const char* text : {"", "0A", "0A,1", "0A1B,", ",0A,", "0G,", "0A;", "A1B2C3D4E5F6"})
    EXPECT_FALSE(IsCipherTextForm(text)) << text;
}

TEST(CipherCodec, DecipherStopsAtTheFirstZeroByte) {
  const std::string key = "demo";
  const std::string cipher = EncipherText(std::string("ab\0cd", 5), key);
  EXPECT_EQ(cipher.size(), 15u);
  EXPECT_EQ(DecipherText(cipher, key), "ab");
}

TEST(CipherCodec, KeyTableRepeatsTheKeyAndUsesOnly256Bytes) {
  const std::string plain = "工行,A,1,";
  const std::string long_key(256, 'k');
  EXPECT_EQ(EncipherText(plain, long_key + "x"), EncipherText(plain, long_key + "y"));
  EXPECT_EQ(EncipherText(plain, "pass"), EncipherText(plain, "passpass"));
  EXPECT_NE(EncipherText(plain, "pass"), EncipherText(plain, "pasS"));
}

TEST(CipherCodec, LongestCardTextRoundTrips) {
  std::string plain;
  for (int i = 0; plain.size() < 3333; ++i) plain += static_cast<char>('0' + i % 10);
  const std::string cipher = EncipherText(plain, "口令");
  EXPECT_EQ(cipher.size(), 9999u);
  EXPECT_EQ(DecipherText(cipher, "口令"), plain);
}

TEST(CipherCodec, RadixRoutines) {
  const struct {
    long long n;
    int base;
    std::string text;
  } formats[] = {{255, 16, "FF"}, {9, 16, "9"},   {0, 16, "0"}, {5, 2, "101"},
                 {8, 8, "10"},    {42, 10, "42"}, {-3, 7, "-3"}};
  for (const auto& f : formats) EXPECT_EQ(FormatRadixText(f.n, f.base), f.text) << f.n;

  const struct {
    std::string text;
    int base;
    std::string value;
  } parses[] = {{"ff", 16, "255"}, {"0A", 16, "10"}, {"G", 16, "-2"},   {"101", 2, "5"},
                {"17", 8, "15"},   {"1x", 8, "8"},   {"abc", 10, "abc"}};
  for (const auto& p : parses) EXPECT_EQ(ParseRadixText(p.text, p.base), p.value) << p.text;
}

}  // namespace
}  // namespace tessaly
