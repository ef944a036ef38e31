#include "core/store/sealed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/app/login.h"
#include "core/app/startup.h"
#include "core/crypto/crypto.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "fake/fake_login_view.h"
#include "fake/fake_main_view.h"
#include "fake/gbk_print.h"
#include "unit/test_folder.h"

namespace tessaly::sealed {
namespace {

StoreKey RandomKey() {
  std::string bytes;
  EXPECT_TRUE(crypto::RandomBytes(crypto::kKeyBytes, bytes));
  return StoreKey(std::move(bytes));
}

TEST(SealedValue, OpensOnlyUnderItsKeyCardSectionAndLayout) {
  const StoreKey key = RandomKey(), other_key = RandomKey();
  const std::string plain = "A1,甲乙,,\x81\x40,";  // GBK cells, an empty one, odd bytes
  const CardLayout layout{2, 3, ","};
  const std::optional<std::string> sealed = SealValue(key, sec::kData, "工商银行", layout, plain);
  ASSERT_TRUE(sealed);
  EXPECT_TRUE(sealed->starts_with(kSealedPrefix));
  EXPECT_EQ(sealed->find(plain), std::string::npos);
  // A fresh nonce per value: sealing the same text again gives another value.
  EXPECT_NE(SealValue(key, sec::kData, "工商银行", layout, plain), sealed);
  EXPECT_EQ(OpenValue(key, kCurrentForm, sec::kData, "工商银行", layout, *sealed), plain);

  std::string flipped = *sealed;
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    const StoreKey& key;
    int form;
    const char* section;
    const char* name;
    int rows, cols;
    const char* separator;
    std::string text;
  } refused[] = {
      {"another card", key, kCurrentForm, sec::kData, "建设银行", 2, 3, ",", *sealed},
      {"the name with a trailing blank", key, kCurrentForm, sec::kData, "工商银行 ", 2, 3, ",",
       *sealed},
      {"another section", key, kCurrentForm, sec::kSerial, "工商银行", 2, 3, ",", *sealed},
      {"another key", other_key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", *sealed},
      {"another row count", key, kCurrentForm, sec::kData, "工商银行", 3, 3, ",", *sealed},
      {"another column count", key, kCurrentForm, sec::kData, "工商银行", 2, 2, ",", *sealed},
      {"rows and columns swapped", key, kCurrentForm, sec::kData, "工商银行", 3, 2, ",", *sealed},
      {"another separator", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ";", *sealed},
      {"read as a store of the first form", key, kFirstForm, sec::kData, "工商银行", 2, 3, ",",
       *sealed},
      {"a changed character", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", flipped},
      {"cut by one group", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",",
       sealed->substr(0, sealed->size() - 4)},
      {"cut to the prefix", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", kSealedPrefix},
      {"lengthened", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", *sealed + "AAAA"},
      {"without its prefix", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",",
       sealed->substr(std::string_view(kSealedPrefix).size())},
      {"a classic cipher text", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", "70,E9,09,"},
      {"empty", key, kCurrentForm, sec::kData, "工商银行", 2, 3, ",", ""},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(OpenValue(r.key, r.form, r.section, r.name, CardLayout{r.rows, r.cols, r.separator},
                        r.text),
              std::nullopt)
        << r.what;
  }
}

// Every part of the associated data ends where it ends: parts that would run together into the
// same bytes ("ab" + "c" and "a" + "bc") must not let a value open under the other pair.
TEST(SealedValue, PartsThatRunTogetherDoNotOpenEachOther) {
  const StoreKey key = RandomKey();
  struct Binding {
    const char* section;
    const char* name;
    int rows, cols;
    const char* separator;
  };
  const struct {
    const char* what;
    Binding sealed_as, opened_as;
  } pairs[] = {
      {"section and name", {"ab", "c", 1, 1, ","}, {"a", "bc", 1, 1, ","}},
      {"name and row count", {sec::kData, "卡1", 2, 3, ","}, {sec::kData, "卡", 12, 3, ","}},
      {"row and column counts", {sec::kData, "卡", 1, 23, ","}, {sec::kData, "卡", 12, 3, ","}},
      {"column count and separator", {sec::kData, "卡", 1, 2, "3,"},
       {sec::kData, "卡", 1, 23, ","}},
  };
  const auto open = [&key](const Binding& b, const std::string& text) {
    return OpenValue(key, kCurrentForm, b.section, b.name, {b.rows, b.cols, b.separator}, text);
  };
  for (const auto& p : pairs) {
    const Binding& a = p.sealed_as;
    const std::optional<std::string> sealed =
        SealValue(key, a.section, a.name, {a.rows, a.cols, a.separator}, "1,2,");
    ASSERT_TRUE(sealed) << p.what;
    EXPECT_EQ(open(a, *sealed), "1,2,") << p.what;
    EXPECT_EQ(open(p.opened_as, *sealed), std::nullopt) << p.what;
  }
}

TEST(SealedValue, SealsTheEmptyText) {
  const StoreKey key = RandomKey();
  const std::optional<std::string> sealed = SealValue(key, sec::kSerial, "卡", {}, "");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(OpenValue(key, kCurrentForm, sec::kSerial, "卡", {}, *sealed), "");
  EXPECT_EQ(OpenValue(key, kCurrentForm, sec::kSerial, "卡片", {}, *sealed), std::nullopt);
}

TEST(SealedBase64, EncodesTheRfcVectorsAndDecodesOnlyCanonicalText) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(Base64Encode(plain), text);
    EXPECT_EQ(Base64Decode(text), plain) << text;
  }
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zg==Zg==", "Zm 9v", "Zm9v\r\n",
                          "Zm-v", "=Zm9", "Zm=v", "====", "Zm9v====", "Zm9v=m9v", "Zm9\xC8",
                          "\xC8\xC8=="}) {
    EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
  }
}

class SealedStore : public ::testing::Test {
 protected:
  void WriteStore(const std::string& bytes) {
    std::ofstream(dir / "KWB.ini", std::ios::binary) << bytes;
  }
  // The store of bytes with one [配置] entry set by hand (the program's own writes of a
  // protected store's settings need its key).
  void EditStore(const std::string& bytes, const char* key, const std::string& value) {
    ProfileDocument doc(bytes);
    doc.Write(sec::kConfig, key, value);
    WriteStore(doc.Serialize());
  }
  // A protected store whose password is password, made the way protecting a store makes it.
  Header Protect(const std::string& password, StoreKey* made_key = nullptr) {
    Header header;
    StoreKey key;
    EXPECT_TRUE(NewHeader(password, kMinIterations, header, key));
    StoreBatch batch;
    WriteHeader(batch, header, key);
    EXPECT_TRUE(store.Apply(batch));
    if (made_key != nullptr) *made_key = std::move(key);
    return header;
  }

  std::filesystem::path dir = testing::FreshTestFolder("sealed");
  CardStore store{dir / "KWB.ini"};
};

TEST_F(SealedStore, HeaderReadsBackAndTellsTheRightPasswordFromAWrongOne) {
  WriteStore("[配置]\r\n自动登陆=假\r\n");
  StoreKey made;
  const Header written = Protect("口令pw", &made);
  EXPECT_TRUE(IsProtected(store));

  Header read;
  ASSERT_EQ(ReadHeader(store, read), HeaderStatus::kOk);
  EXPECT_EQ(read.salt, written.salt);
  EXPECT_EQ(read.salt.size(), kSaltBytes);
  EXPECT_EQ(read.iterations, kMinIterations);
  const std::string text = *fileio::ReadAll(dir / "KWB.ini");
  EXPECT_EQ(text.find("口令pw"), std::string::npos);

  const std::optional<std::string> sealed = SealValue(made, sec::kData, "卡", {}, "1,2,");
  ASSERT_TRUE(sealed);
  StoreKey key;
  EXPECT_EQ(Unlock("口令pw", read, key), UnlockResult::kOk);
  EXPECT_EQ(key.bytes().size(), crypto::kKeyBytes);
  EXPECT_EQ(OpenValue(key, kCurrentForm, sec::kData, "卡", {}, *sealed), "1,2,");
  for (const char* wrong : {"口令PW", ""}) {
    StoreKey refused = RandomKey();
    EXPECT_EQ(Unlock(wrong, read, refused), UnlockResult::kWrongPassword) << wrong;
    EXPECT_TRUE(refused.empty()) << wrong;
  }
}

// A hand-edited or damaged setting gives its own message before any derivation, never a
// derivation of hours or a "wrong password" for a file that cannot be opened at all.
TEST_F(SealedStore, ReadHeaderRefusesEachBadSettingWithItsMessage) {
  WriteStore("");
  Protect("");
  struct Case {
    const char* key;
    const char* value;
    HeaderStatus status;
  };
  const Case cases[] = {
      {key::kSealFormat, "PBKDF2-SHA256/AES-256-GCM/2", HeaderStatus::kUnknownFormat},
      {key::kSealFormat, "", HeaderStatus::kUnknownFormat},
      {key::kSealSalt, "00112233445566778899AABBCCDDEE", HeaderStatus::kBadSalt},
      {key::kSealSalt, "00112233445566778899AABBCCDDEEFF00", HeaderStatus::kBadSalt},
      {key::kSealSalt, "00112233445566778899AABBCCDDEEGG", HeaderStatus::kBadSalt},
      {key::kSealIterations, "0", HeaderStatus::kBadIterations},
      {key::kSealIterations, "599999", HeaderStatus::kBadIterations},
      {key::kSealIterations, "600000", HeaderStatus::kOk},     // both ends of the range are
      {key::kSealIterations, "100000000", HeaderStatus::kOk},  // counts the program writes
      {key::kSealIterations, "100000001", HeaderStatus::kBadIterations},
      {key::kSealIterations, "4294967296000", HeaderStatus::kBadIterations},
      {key::kSealIterations, "-600000", HeaderStatus::kBadIterations},
      {key::kSealIterations, "6e5", HeaderStatus::kBadIterations},
      {key::kSealIterations, "", HeaderStatus::kBadIterations},
      {key::kSealCheck, "", HeaderStatus::kBadCheck},
      {key::kSealCheck, "70,E9,09,", HeaderStatus::kBadCheck},
  };
  const std::string good = *fileio::ReadAll(dir / "KWB.ini");
  for (const Case& c : cases) {
    EditStore(good, c.key, c.value);
    Header header;
    EXPECT_EQ(ReadHeader(store, header), c.status) << c.key << "=" << c.value;
    if (c.status == HeaderStatus::kOk) {
      EXPECT_EQ(std::to_string(header.iterations), c.value);
    } else {
      EXPECT_FALSE(HeaderMessage(c.status).empty());
    }
  }
  // The check value cut short is damage, not a wrong password.
  const std::string check = store.ReadStoreValue(sec::kConfig, key::kSealCheck);
  EditStore(good, key::kSealCheck, check.substr(0, check.size() - 4));
  Header header;
  EXPECT_EQ(ReadHeader(store, header), HeaderStatus::kBadCheck);
  EXPECT_NE(HeaderMessage(HeaderStatus::kBadIterations), HeaderMessage(HeaderStatus::kBadSalt));
}

// An older program reads [配置] 密码 under the fixed key and compares the typed text with it. On a
// protected store that must refuse whatever is typed, so it never logs in and writes.
TEST_F(SealedStore, ClassicLoginCheckRefusesEveryPasswordOnAProtectedStore) {
  WriteStore("[配置]\r\n密码=\r\n自动登陆=假\r\n");
  Protect("");  // the weakest case: the protected store's own password is empty
  // An older program knows nothing of 加密格式: without it this program takes the classic path.
  ProfileDocument doc(*fileio::ReadAll(dir / "KWB.ini"));
  doc.Delete(sec::kConfig, key::kSealFormat);
  WriteStore(doc.Serialize());
  ASSERT_FALSE(IsProtected(store));
  fake::FakeAutoLogin auto_login;
  const StartupDecision d = DecideStartup(store, auto_login);
  EXPECT_FALSE(d.first_start);

  const std::string decoy = d.session.password();
  EXPECT_EQ(decoy, ClassicDecoyPlain());
  const std::string typed[] = {"", " ", "Tessaly protected store", decoy.substr(2),
                               "\x81" "Tessaly protected store", "mopa", "密码"};
  for (const std::string& text : typed) {
    AppState state;
    state.Vault.BeginClassic(decoy);
    fake::FakePlatform platform;
    fake::FakeLoginView view;
    view.password = text;
    LoginContext ctx{state, store, auto_login, platform, view};
    EXPECT_FALSE(LoginCheck(ctx)) << text;
    EXPECT_FALSE(view.main_opened) << text;
  }
  // What a box gives is GBK converted from the typed characters: a lead byte is always followed
  // by a trail byte (0x40-0xFE, not 0x7F). The decoy breaks that rule at its start, so no typed
  // text can equal it.
  ASSERT_GE(decoy.size(), 2u);
  EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(decoy[0])));
  EXPECT_EQ(decoy[1], '\x7F');
}

}  // namespace
}  // namespace tessaly::sealed
