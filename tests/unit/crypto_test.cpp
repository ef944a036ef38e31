#include "core/crypto/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly::crypto {
namespace {

std::string Hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// Published vectors: RFC 7914 section 11, and the PBKDF2-HMAC-SHA256 counterparts of RFC 6070's
// cases (embedded zero bytes included). The last four come from Python's hashlib.pbkdf2_hmac: a
// password of exactly one block, one just over it (HMAC then hashes the key first), output that
// ends inside a block, and nothing at all but the iterations.
std::string AllBytesBelow(int end) {
  std::string bytes;
  for (int b = 0; b < end; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

struct Pbkdf2Case {
  std::string password, salt;
  std::uint32_t iterations;
  std::size_t bytes;
  const char* expected;
};

TEST(Crypto, Pbkdf2HmacSha256GivesThePublishedKeys) {
  const Pbkdf2Case cases[] = {
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      {"password", "salt", 1, 32,
       "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32,
       "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, 32,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
       "89b69d0516f829893c696226650a8687"},
      {std::string(64, 'K'), "salt", 3, 32,
       "46ac3e13f62af1b3a7c12dfdedf924dc4d065249dd1d69a766ab68307b52a2a3"},
      {std::string(65, 'K'), "salt", 3, 32,
       "b5bc720a7a04042ef592f0881d7cb4048bb9f416044ec66562d78ebc04ecd907"},
      {AllBytesBelow(200), "NaCl", 7, 65,
       "df87f1dc7a6ef4194b693c39b26bd706c60c3044a2b0087a66246a51f77a444c"
       "ad33a38e522bfb2777f8fff1583d20f94b349f2a1749891cacbaa513c9caf1a594"},
      {"", "", 5, 33, "175e955e8313459d689f8d811366083e3bc0563d38799aa49f4cac7e4a6eb26225"},
  };
  for (const Pbkdf2Case& c : cases) {
    std::string key;
    ASSERT_TRUE(DerivePbkdf2Sha256(c.password, c.salt, c.iterations, c.bytes, key))
        << ToHex(c.password) << " / " << c.iterations;
    EXPECT_EQ(ToHex(key), c.expected) << ToHex(c.password) << " / " << c.iterations;
  }
}

TEST(Crypto, Pbkdf2TakesTheEmptyPasswordAndRefusesNoIterations) {
  // A new store's password is empty; it must derive like any other (the same on both backends).
  std::string empty_key, other_key;
  ASSERT_TRUE(DerivePbkdf2Sha256("", "salt", 2, 32, empty_key));
  ASSERT_TRUE(DerivePbkdf2Sha256("x", "salt", 2, 32, other_key));
  EXPECT_EQ(empty_key.size(), 32u);
  EXPECT_NE(empty_key, other_key);
  std::string key = "left over";
  EXPECT_FALSE(DerivePbkdf2Sha256("passwd", "salt", 0, 32, key));
  EXPECT_TRUE(key.empty());
}

// McGrew and Viega, "The Galois/Counter Mode of Operation", test cases 13 to 16 (AES-256).
struct GcmCase {
  const char* name;
  const char* key;
  const char* nonce;
  const char* aad;
  const char* plain;
  const char* cipher;
  const char* tag;
};

constexpr const char kKey15[] = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
constexpr const char kPlain15[] =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
constexpr const char kCipher15[] =
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad";

const GcmCase kGcmCases[] = {
    {"13", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"14", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"15", kKey15, "cafebabefacedbaddecaf888", "", kPlain15, kCipher15,
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"16", kKey15, "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    // NIST CAVP gcmEncryptExtIV256, PTlen 0, AADlen 128, count 0: a tag over associated data
    // alone, which is how an empty serial is sealed.
    {"CAVP", "78dc4e0aaf52d935c3c01eea57428f00ca1fd475f5da86a49c8dd73d68c8e223",
     "d79cf22d504cc793c3fb6c8a", "b96baa8c1c75a671bfb2d08d06be5f36", "", "",
     "3e5d486aa2e30b22e040b85723a06e76"},
};

TEST(Crypto, Aes256GcmSealsAndOpensThePublishedCases) {
  for (const GcmCase& c : kGcmCases) {
    std::string sealed, opened;
    ASSERT_TRUE(SealAes256Gcm(Hex(c.key), Hex(c.nonce), Hex(c.aad), Hex(c.plain), sealed))
        << "case " << c.name;
    EXPECT_EQ(ToHex(sealed), std::string(c.cipher) + c.tag) << "case " << c.name;
    ASSERT_TRUE(OpenAes256Gcm(Hex(c.key), Hex(c.nonce), Hex(c.aad), sealed, opened))
        << "case " << c.name;
    EXPECT_EQ(ToHex(opened), c.plain) << "case " << c.name;
  }
}

TEST(Crypto, Aes256GcmOpenRefusesEveryChangeAndGivesNothing) {
  const GcmCase& c = kGcmCases[3];
  const std::string key = Hex(c.key), nonce = Hex(c.nonce), aad = Hex(c.aad);
  const std::string sealed = Hex(std::string(c.cipher) + c.tag);
  auto flip = [](std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x01);
    return s;
  };
  struct Change {
    const char* what;
    std::string key, nonce, aad, sealed;
  };
  const Change changes[] = {
      {"cipher text byte", key, nonce, aad, flip(sealed, 0)},
      {"last cipher text byte", key, nonce, aad, flip(sealed, sealed.size() - 17)},
      {"tag byte", key, nonce, aad, flip(sealed, sealed.size() - 1)},
      {"associated data", key, nonce, flip(aad, 3), sealed},
      {"no associated data", key, nonce, "", sealed},
      {"nonce", key, flip(nonce, 11), aad, sealed},
      {"key", flip(key, 31), nonce, aad, sealed},
      {"cut by a byte", key, nonce, aad, sealed.substr(0, sealed.size() - 1)},
      {"tag only", key, nonce, aad, sealed.substr(sealed.size() - 16)},
      {"shorter than a tag", key, nonce, aad, sealed.substr(0, 15)},
      {"short key", key.substr(0, 16), nonce, aad, sealed},
      {"short nonce", key, nonce.substr(0, 8), aad, sealed},
  };
  for (const Change& ch : changes) {
    std::string opened = "left over";
    EXPECT_FALSE(OpenAes256Gcm(ch.key, ch.nonce, ch.aad, ch.sealed, opened)) << ch.what;
    EXPECT_TRUE(opened.empty()) << ch.what;
  }
}

// With no cipher text only the tag is checked; a platform that skipped it would open anything.
TEST(Crypto, Aes256GcmOpenChecksTheTagOfAnEmptyText) {
  const GcmCase& c = kGcmCases[4];
  const std::string key = Hex(c.key), nonce = Hex(c.nonce), aad = Hex(c.aad), tag = Hex(c.tag);
  std::string opened = "left over";
  ASSERT_TRUE(OpenAes256Gcm(key, nonce, aad, tag, opened));
  EXPECT_TRUE(opened.empty());
  std::string bad_tag = tag;
  bad_tag[0] = static_cast<char>(bad_tag[0] ^ 0x80);
  EXPECT_FALSE(OpenAes256Gcm(key, nonce, aad, bad_tag, opened));
  EXPECT_FALSE(OpenAes256Gcm(key, nonce, "", tag, opened));
  EXPECT_FALSE(OpenAes256Gcm(key, nonce, aad, std::string(16, '\0'), opened));
}

TEST(Crypto, RandomBytesAreFreshEachTime) {
  std::string a, b;
  ASSERT_TRUE(RandomBytes(16, a));
  ASSERT_TRUE(RandomBytes(16, b));
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::string(16, '\0'));
}

}  // namespace
}  // namespace tessaly::crypto
