#include "core/store/sealed.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <set>

#include "build_config.h"
#include "core/crypto/crypto.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly::sealed {

namespace {

// The check value's plain text names the store's form.
constexpr std::string_view kFirstCheckPlain = "Tessaly store check";
constexpr std::string_view kCheckPlain = "Tessaly store check 2";
constexpr const char* kCheckName = key::kSealCheck;
constexpr std::string_view kPrefix = kSealedPrefix;
constexpr const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value as a base64 digit, kNoDigit for a byte out of the alphabet: every value the
// store opens is decoded, so a search of the alphabet per character would cost more than the
// cipher.
constexpr std::uint8_t kNoDigit = 0xFF;
constexpr std::array<std::uint8_t, 256> kBase64Values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNoDigit);
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64[i])] = i;
  return values;
}();

void AppendField(std::string& aad, std::string_view field) {
  aad.append(field);
  aad.push_back('\0');
}

// Every part ends with a zero byte, which none can hold (a store holds no zero byte), so no two
// sets of parts give the same associated data. The current form starts with a label of its own:
// no value of one form opens as one of the other.
std::string AssociatedData(int form, std::string_view section, std::string_view name,
                           const CardLayout& layout) {
  std::string aad;
  AppendField(aad, form == kFirstForm ? "Tessaly sealed value" : "Tessaly sealed value 2");
  AppendField(aad, section);
  AppendField(aad, name);
  if (form != kFirstForm && section == sec::kData) {
    AppendField(aad, std::to_string(layout.rows));
    AppendField(aad, std::to_string(layout.cols));
    AppendField(aad, layout.separator);
  }
  return aad;
}

// The check value is bound as in the first form; its plain text tells the forms apart.
std::string CheckData() { return AssociatedData(kFirstForm, sec::kConfig, kCheckName, {}); }

std::optional<std::string> Seal(const StoreKey& key, const std::string& aad,
                                std::string_view plain) {
  std::string nonce, sealed;
  if (!crypto::RandomBytes(crypto::kNonceBytes, nonce) ||
      !crypto::SealAes256Gcm(key.bytes(), nonce, aad, plain, sealed)) {
    return std::nullopt;
  }
  return std::string(kPrefix) + Base64Encode(nonce + sealed);
}

std::optional<std::string> Open(const StoreKey& key, const std::string& aad,
                                std::string_view text) {
  if (key.empty() || !text.starts_with(kPrefix)) return std::nullopt;
  const std::optional<std::string> raw = Base64Decode(text.substr(kPrefix.size()));
  if (!raw || raw->size() < crypto::kNonceBytes + crypto::kTagBytes) return std::nullopt;
  const std::string_view bytes = *raw;
  std::string plain;
  if (!crypto::OpenAes256Gcm(key.bytes(), bytes.substr(0, crypto::kNonceBytes), aad,
                             bytes.substr(crypto::kNonceBytes), plain)) {
    return std::nullopt;
  }
  return plain;
}

// The form a check value names under key; nullopt when it does not open.
std::optional<int> CheckForm(const StoreKey& key, std::string_view check) {
  if (const std::optional<int> known = key.KnownForm(check)) return known;
  std::optional<std::string> plain = Open(key, CheckData(), check);
  if (!plain) return std::nullopt;
  const int form = *plain == kCheckPlain ? kCurrentForm
                   : *plain == kFirstCheckPlain ? kFirstForm
                                                : 0;
  if (form == 0) return std::nullopt;
  key.RememberForm(check, form);
  return form;
}

// The same reads from the store and from a document being written.
std::optional<std::string> Lookup(const CardStore& store, std::string_view section,
                                  std::string_view key) {
  return store.FindStoreValue(section, key);
}
std::optional<std::string> Lookup(const ProfileDocument& doc, std::string_view section,
                                  std::string_view key) {
  return doc.Find(section, key);
}
std::vector<std::pair<std::string, std::string>> EntriesOf(const CardStore& store,
                                                           std::string_view section) {
  return store.SectionEntries(section);
}
std::vector<std::pair<std::string, std::string>> EntriesOf(const ProfileDocument& doc,
                                                           std::string_view section) {
  return doc.Entries(section);
}

template <typename Source>
CardLayout LayoutOf(const Source& source, std::string_view name) {
  CardLayout layout;
  if (const auto rows = Lookup(source, sec::kRows, name)) layout.rows = TextToInt(*rows);
  if (const auto cols = Lookup(source, sec::kCols, name)) layout.cols = TextToInt(*cols);
  if (auto sep = Lookup(source, sec::kSeparator, name); sep && !sep->empty()) {
    layout.separator = std::move(*sep);
  }
  return layout;
}

template <typename Source>
std::optional<int> FormOf(const Source& source, const StoreKey& key) {
  if (!Lookup(source, sec::kConfig, key::kSealFormat)) return std::nullopt;
  const std::optional<std::string> check = Lookup(source, sec::kConfig, kCheckName);
  return check ? CheckForm(key, *check) : std::nullopt;
}

// Every entry of the seven card sections, in file order, each part with its length before it:
// the names and number of the cards, their layouts and their sealed values, duplicates and
// leftovers included.
template <typename Source>
std::string CardSetData(const Source& source) {
  std::string aad = "Tessaly card set";
  aad.push_back('\0');
  const auto field = [&aad](std::string_view text) {
    aad.append(std::to_string(text.size())).push_back(':');
    aad.append(text);
  };
  for (const char* section : kCardSections) {
    const std::vector<std::pair<std::string, std::string>> entries = EntriesOf(source, section);
    field(section);
    field(std::to_string(entries.size()));
    for (const auto& [entry_key, value] : entries) {
      field(entry_key);
      field(value);
    }
  }
  return aad;
}

template <typename Source>
bool CardSetSealFits(const Source& source, const StoreKey& key) {
  const std::optional<std::string> seal = Lookup(source, sec::kConfig, key::kSealCardSet);
  const std::optional<std::string> plain = seal ? Open(key, CardSetData(source), *seal)
                                                : std::nullopt;
  return plain && plain->empty();
}

std::optional<std::string> SaltFromHex(std::string_view hex) {
  if (hex.size() != 2 * kSaltBytes) return std::nullopt;
  return HexToBytes(hex);
}

// Plain decimal digits only, within the bounds: a count is never signed, spaced or full-width.
std::optional<std::uint32_t> IterationsFromText(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n < kMinIterations || n > kMaxIterations) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

}  // namespace

std::string ClassicDecoyPlain() { return "\x81\x7F" "Tessaly protected store"; }

std::string ClassicDecoy() { return EncipherText(ClassicDecoyPlain(), config::kFixedKey); }

StoreKey::StoreKey(std::string bytes, Header header)
    : bytes_(std::move(bytes)), header_(std::move(header)) {}
StoreKey::~StoreKey() { Wipe(); }
StoreKey::StoreKey(StoreKey&& other) noexcept
    : bytes_(std::move(other.bytes_)), header_(std::move(other.header_)) {
  other.Wipe();
}
StoreKey& StoreKey::operator=(StoreKey&& other) noexcept {
  if (this != &other) {
    Wipe();
    bytes_ = std::move(other.bytes_);
    header_ = std::move(other.header_);
    other.Wipe();
  }
  return *this;
}
void StoreKey::Wipe() {
  SecureWipe(bytes_);
  header_ = {};
  known_check_.clear();
  known_form_ = 0;
}
std::optional<int> StoreKey::KnownForm(std::string_view check) const {
  if (known_form_ == 0 || check != known_check_) return std::nullopt;
  return known_form_;
}
void StoreKey::RememberForm(std::string_view check, int form) const {
  known_check_.assign(check);
  known_form_ = form;
}

std::string StoredClassicPassword(const CardStore& store) {
  std::string cipher = store.ReadStoreValue(sec::kConfig, key::kPassword, "");
  std::string password = DecipherText(cipher, config::kFixedKey);
  SecureWipe(cipher);
  return password;
}

bool IsProtected(const CardStore& store) {
  return store.FindStoreValue(sec::kConfig, key::kSealFormat).has_value();
}

CardLayout ReadCardLayout(const CardStore& store, std::string_view name) {
  return LayoutOf(store, name);
}
CardLayout ReadCardLayout(const ProfileDocument& doc, std::string_view name) {
  return LayoutOf(doc, name);
}

std::optional<int> StoreForm(const CardStore& store, const StoreKey& key) {
  return FormOf(store, key);
}

bool KeyFitsStore(const CardStore& store, const StoreKey& key, std::string_view password) {
  if (IsProtected(store)) return StoreForm(store, key).has_value();
  if (!key.empty()) return false;
  // The first start's store: the first card saved makes it.
  if (!store.Exists()) return true;
  std::string stored = StoredClassicPassword(store);
  const bool fits = stored == password;
  SecureWipe(stored);
  return fits;
}

const char* KeyMismatchMessage(const CardStore& store, const StoreKey& key) {
  return IsProtected(store) == key.empty() ? kFormatChangedMessage : kStoreReplacedMessage;
}

HeaderStatus ReadHeader(const CardStore& store, Header& header) {
  if (store.ReadStoreValue(sec::kConfig, key::kSealFormat) != kFormatName) {
    return HeaderStatus::kUnknownFormat;
  }
  const std::optional<std::string> salt =
      SaltFromHex(store.ReadStoreValue(sec::kConfig, key::kSealSalt));
  if (!salt) return HeaderStatus::kBadSalt;
  const std::optional<std::uint32_t> iterations =
      IterationsFromText(store.ReadStoreValue(sec::kConfig, key::kSealIterations));
  if (!iterations) return HeaderStatus::kBadIterations;
  std::string check = store.ReadStoreValue(sec::kConfig, key::kSealCheck);
  const std::string_view text = check;
  const std::optional<std::string> raw =
      text.starts_with(kPrefix) ? Base64Decode(text.substr(kPrefix.size())) : std::nullopt;
  const auto fits = [&raw](std::string_view plain) {
    return raw->size() == crypto::kNonceBytes + plain.size() + crypto::kTagBytes;
  };
  if (!raw || !(fits(kCheckPlain) || fits(kFirstCheckPlain))) return HeaderStatus::kBadCheck;
  header.salt = *salt;
  header.iterations = *iterations;
  header.check = std::move(check);
  return HeaderStatus::kOk;
}

std::string HeaderMessage(HeaderStatus status) {
  switch (status) {
    case HeaderStatus::kOk:
      return "";
    case HeaderStatus::kUnknownFormat:
      return "数据文件KWB.ini的加密格式（[配置] 加密格式）不是本程序认识的格式，"
             "可能由更新版本的程序写入。为免损坏数据，本程序不会读取或修改它。";
    case HeaderStatus::kBadSalt:
      return "数据文件KWB.ini的加密设置已损坏：[配置] 密钥盐应为32位十六进制数字。"
             "请从备份恢复数据文件。";
    case HeaderStatus::kBadIterations:
      return "数据文件KWB.ini的加密设置已损坏：[配置] 迭代次数应为600000到100000000之间的整数。"
             "请从备份恢复数据文件。";
    case HeaderStatus::kBadCheck:
      return "数据文件KWB.ini的加密设置已损坏：[配置] 密码校验不完整。请从备份恢复数据文件。";
  }
  return "";
}

bool SettingsAllowed(const StoreKey& key) {
  const Header& header = key.header();
  return !key.empty() && header.salt.size() == kSaltBytes &&
         header.iterations >= kMinIterations && header.iterations <= kMaxIterations &&
         CheckForm(key, header.check) == kCurrentForm;
}

UnlockResult Unlock(std::string_view password, const Header& header, StoreKey& key) {
  key.Wipe();
  std::string bytes;
  if (!crypto::DerivePbkdf2Sha256(password, header.salt, header.iterations, crypto::kKeyBytes,
                                  bytes)) {
    return UnlockResult::kFailed;
  }
  StoreKey candidate(std::move(bytes), header);
  if (!CheckForm(candidate, header.check)) return UnlockResult::kWrongPassword;
  key = std::move(candidate);
  return UnlockResult::kOk;
}

bool NewHeader(std::string_view password, std::uint32_t iterations, Header& header,
               StoreKey& key) {
  Header fresh;
  fresh.iterations = std::clamp(iterations, kMinIterations, kMaxIterations);
  std::string bytes;
  if (!crypto::RandomBytes(kSaltBytes, fresh.salt) ||
      !crypto::DerivePbkdf2Sha256(password, fresh.salt, fresh.iterations, crypto::kKeyBytes,
                                  bytes)) {
    return false;
  }
  StoreKey fresh_key(std::move(bytes));
  std::optional<std::string> check = Seal(fresh_key, CheckData(), kCheckPlain);
  if (!check) return false;
  fresh.check = std::move(*check);
  header = fresh;
  key = StoreKey(fresh_key.bytes(), std::move(fresh));
  return true;
}

void WriteHeader(StoreBatch& batch, const Header& header, const StoreKey& key) {
  batch.SealWith(key);
  batch.Write(sec::kConfig, key::kSealFormat, kFormatName)
      .Write(sec::kConfig, key::kSealSalt, BytesToHex(header.salt))
      .Write(sec::kConfig, key::kSealIterations, std::to_string(header.iterations))
      .Write(sec::kConfig, key::kSealCheck, header.check)
      .Write(sec::kConfig, key::kPassword, ClassicDecoy());
}

std::uint32_t CalibrateIterations(int target_ms) {
  using Clock = std::chrono::steady_clock;
  constexpr std::uint32_t kProbe = 100000;
  std::string salt(kSaltBytes, '\x5A'), out;
  double best_ms = 0;
  // The fastest of a few probes: a probe slowed by another process would make the count small.
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point start = Clock::now();
    if (!crypto::DerivePbkdf2Sha256("calibration", salt, kProbe, crypto::kKeyBytes, out)) {
      return kMinIterations;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (i == 0 || ms < best_ms) best_ms = ms;
  }
  SecureWipe(out);
  if (best_ms <= 0) return kMaxIterations;
  const double count = kProbe * (target_ms / best_ms);
  if (count >= kMaxIterations) return kMaxIterations;
  if (count <= kMinIterations) return kMinIterations;
  // Rounded to thousands, so the stored count reads as chosen rather than measured.
  return static_cast<std::uint32_t>(count / 1000) * 1000;
}

std::optional<std::string> SealValue(const StoreKey& key, std::string_view section,
                                     std::string_view name, const CardLayout& layout,
                                     std::string_view plain) {
  return Seal(key, AssociatedData(kCurrentForm, section, name, layout), plain);
}

std::optional<std::string> OpenValue(const StoreKey& key, int form, std::string_view section,
                                     std::string_view name, const CardLayout& layout,
                                     std::string_view text) {
  return Open(key, AssociatedData(form, section, name, layout), text);
}

std::optional<std::string> ReadCardSecret(const CardStore& store, const StoreKey& key,
                                          std::string_view password, std::string_view section,
                                          std::string_view name) {
  std::string stored = store.ReadStoreValue(section, name, "");
  if (key.empty()) {
    if (section != sec::kData) return stored;
    std::optional<std::string> plain = DecipherText(stored, password);
    SecureWipe(stored);  // the classic cipher text: a fast test of a guess at the password
    return plain;
  }
  const std::optional<int> form = StoreForm(store, key);
  if (!form) return std::nullopt;
  // The program writes every value sealed, the empty serial too: in the current form an empty
  // or missing value was made by hand.
  if (stored.empty()) {
    return *form == kFirstForm ? std::optional<std::string>(stored) : std::nullopt;
  }
  return OpenValue(key, *form, section, name, ReadCardLayout(store, name), stored);
}

std::optional<std::string> CardSecretValue(const StoreKey& key, std::string_view password,
                                           std::string_view section, std::string_view name,
                                           const CardLayout& layout, std::string_view plain) {
  if (key.empty()) {
    if (section == sec::kData) return EncipherText(plain, password);
    return std::string(plain);
  }
  return SealValue(key, section, name, layout, plain);
}

bool ForEachCardSecret(const CardStore& store,
                       const std::function<bool(const CardSecretEntry&)>& visit) {
  const CardListSpelling spelling(store.ListCardNames());
  for (const char* section : {sec::kData, sec::kSerial}) {
    std::vector<std::pair<std::string, std::string>> entries = store.SectionEntries(section);
    WipeOnExit<std::vector<std::pair<std::string, std::string>>> wipe(entries);
    std::set<std::string> seen;
    for (const auto& [entry_key, value] : entries) {
      const std::string own = ProfileDocument::KeyName(entry_key);
      if (own.empty()) continue;
      const bool first = seen.insert(AsciiUpper(own)).second;
      if (!visit({section, entry_key, own, spelling.Of(own), value, first})) return false;
    }
  }
  return true;
}

CardSetStatus CheckCardSet(const CardStore& store, const StoreKey& key) {
  const std::optional<int> form = StoreForm(store, key);
  if (form == kFirstForm) return CardSetStatus::kOlderForm;
  return form && CardSetSealFits(store, key) ? CardSetStatus::kSound : CardSetStatus::kChanged;
}

namespace {

bool IsCardSection(std::string_view section) {
  return std::any_of(std::begin(kCardSections), std::end(kCardSections),
                     [section](const char* s) { return section == s; });
}

// Whether the batch changes what the key guards: the card sections, the key settings or the
// seal over the cards.
bool TouchesSealedData(const StoreBatch& batch) {
  if (batch.seal_key() != nullptr) return true;
  static constexpr const char* kGuarded[] = {key::kSealFormat, key::kSealSalt,
                                             key::kSealIterations, key::kSealCheck,
                                             key::kSealCardSet};
  for (const StoreBatch::Op& op : batch.ops()) {
    if (IsCardSection(op.section)) return true;
    if (op.section != sec::kConfig) continue;
    if (op.kind == StoreBatch::Op::kReplaceSection) return true;
    for (const char* guarded : kGuarded) {
      if (SameNameIgnoringAsciiCase(ProfileDocument::KeyName(op.key), guarded) ||
          (op.kind == StoreBatch::Op::kRename &&
           SameNameIgnoringAsciiCase(ProfileDocument::KeyName(op.value), guarded))) {
        return true;
      }
    }
  }
  return false;
}

// Every card the program writes has a sealed serial, so that a serial line deleted by hand reads
// as damage. Cards written before (an upgrade of a classic card without one) get the empty one.
bool SealMissingSerials(ProfileDocument& doc, const StoreKey& key) {
  for (const std::string& name : doc.EntryNames(sec::kData)) {
    if (name.empty() || !ProfileDocument::IsWritableKey(name) || doc.Find(sec::kSerial, name)) {
      continue;
    }
    const std::optional<std::string> sealed = SealValue(key, sec::kSerial, name, {}, "");
    if (!sealed) return false;
    doc.Write(sec::kSerial, name, *sealed);
  }
  return true;
}

}  // namespace

bool ProtectedWrite::Begin(const ProfileDocument& doc, const StoreBatch& batch) {
  batch_ = &batch;
  covered_ = TouchesSealedData(batch);
  was_protected_ = doc.Find(sec::kConfig, key::kSealFormat).has_value();
  if (!covered_ || !was_protected_) return true;
  // The key of the session that changes the store must open it as it is now: a store put in
  // place meanwhile under another password would get cards nobody can open.
  const StoreKey* key = batch.open_key();
  if (key == nullptr || key->empty()) return false;
  const std::optional<int> form = FormOf(doc, *key);
  if (!form) return false;
  was_sound_ = *form == kFirstForm || CardSetSealFits(doc, *key);
  return true;
}

bool ProtectedWrite::Finish(ProfileDocument& doc) {
  if (!covered_ || !doc.Find(sec::kConfig, key::kSealFormat)) return true;
  const StoreKey* key = batch_->seal_key();
  if (key == nullptr || key->empty()) return false;
  const std::optional<int> form = FormOf(doc, *key);
  if (!form) return false;
  // A store of the first form is brought to the current form at login, under a new salt; a
  // change of its cards under the key of its old salt would leave every value of the first form
  // valid beside the new ones.
  if (*form == kFirstForm) return false;
  if (!SealMissingSerials(doc, *key)) return false;
  // A card set changed outside the program keeps the seal that no longer fits it, so that the
  // next login tells the user, instead of this write making the change the program's own.
  if (was_protected_ && !was_sound_ && !batch_->accepts_outside_changes()) return true;
  const std::optional<std::string> seal = Seal(*key, CardSetData(doc), "");
  if (!seal) return false;
  doc.Write(sec::kConfig, key::kSealCardSet, *seal);
  return true;
}

// Both work a group of four characters at a time with one check per group, not per character:
// every value read or written goes through them, often several times.
std::string Base64Encode(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* out = text.data();
  const std::size_t whole = bytes.size() / 3;
  for (std::size_t g = 0; g < whole; ++g, in += 3, out += 4) {
    const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    out[0] = kBase64[group >> 18];
    out[1] = kBase64[(group >> 12) & 63];
    out[2] = kBase64[(group >> 6) & 63];
    out[3] = kBase64[group & 63];
  }
  const std::size_t rest = bytes.size() % 3;
  if (rest != 0) {
    const std::uint32_t group =
        std::uint32_t{in[0]} << 16 | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0u);
    out[0] = kBase64[group >> 18];
    out[1] = kBase64[(group >> 12) & 63];
    if (rest == 2) out[2] = kBase64[(group >> 6) & 63];
  }
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding only at the end of the last group, at most two: a "=" anywhere else is no digit.
  const std::size_t pad =
      text.empty() || text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes(text.size() / 4 * 3 - pad, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* out = bytes.data();
  const std::size_t whole = text.size() / 4 - (pad != 0 ? 1 : 0);
  // Digits are 0..63; kNoDigit has the high bits set, which the OR of a group keeps.
  std::uint8_t seen = 0;
  for (std::size_t g = 0; g < whole; ++g, in += 4, out += 3) {
    const std::uint8_t a = kBase64Values[in[0]], b = kBase64Values[in[1]],
                       c = kBase64Values[in[2]], d = kBase64Values[in[3]];
    seen |= a | b | c | d;
    const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 |
                                std::uint32_t{c} << 6 | d;
    out[0] = static_cast<char>(group >> 16);
    out[1] = static_cast<char>(group >> 8);
    out[2] = static_cast<char>(group);
  }
  if (pad != 0) {
    const std::uint8_t a = kBase64Values[in[0]], b = kBase64Values[in[1]],
                       c = pad == 1 ? kBase64Values[in[2]] : std::uint8_t{0};
    seen |= a | b | c;
    // Bits below the last byte must be zero: each byte string has one encoding.
    if ((pad == 1 && (c & 3) != 0) || (pad == 2 && (b & 15) != 0)) return std::nullopt;
    const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 |
                                std::uint32_t{c} << 6;
    out[0] = static_cast<char>(group >> 16);
    if (pad == 1) out[1] = static_cast<char>(group >> 8);
  }
  if ((seen & 0xC0) != 0) return std::nullopt;
  return bytes;
}

}  // namespace tessaly::sealed
