#include "core/store/sealed.h"

#include <algorithm>
#include <chrono>

#include "build_config.h"
#include "core/app/store_keys.h"
#include "core/crypto/crypto.h"
#include "core/store/cipher.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly::sealed {

namespace {

constexpr const char kCheckPlain[] = "Tessaly store check";
constexpr const char* kCheckName = key::kSealCheck;
constexpr std::string_view kPrefix = kSealedPrefix;
constexpr const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Section and name each end with a zero byte, which neither can hold, so no two pairs give the
// same associated data.
std::string AssociatedData(std::string_view section, std::string_view name) {
  std::string aad = "Tessaly sealed value";
  aad.push_back('\0');
  aad.append(section);
  aad.push_back('\0');
  aad.append(name);
  aad.push_back('\0');
  return aad;
}

std::optional<std::string> SaltFromHex(std::string_view hex) {
  if (hex.size() != 2 * kSaltBytes) return std::nullopt;
  std::string salt;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int byte = 0;
    for (std::size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      int v = 0;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else return std::nullopt;
      byte = byte * 16 + v;
    }
    salt.push_back(static_cast<char>(byte));
  }
  return salt;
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

StoreKey::StoreKey(std::string bytes) : bytes_(std::move(bytes)) {}
StoreKey::~StoreKey() { Wipe(); }
StoreKey::StoreKey(StoreKey&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.Wipe();
}
StoreKey& StoreKey::operator=(StoreKey&& other) noexcept {
  if (this != &other) {
    Wipe();
    bytes_ = std::move(other.bytes_);
    other.Wipe();
  }
  return *this;
}
void StoreKey::Wipe() { SecureWipe(bytes_); }

bool IsProtected(const CardStore& store) {
  return store.FindStoreValue(sec::kConfig, key::kSealFormat).has_value();
}

bool KeyFitsStore(const CardStore& store, const StoreKey& key) {
  return IsProtected(store) != key.empty();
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
  if (!raw || raw->size() != crypto::kNonceBytes + sizeof(kCheckPlain) - 1 + crypto::kTagBytes) {
    return HeaderStatus::kBadCheck;
  }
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

UnlockResult Unlock(std::string_view password, const Header& header, StoreKey& key) {
  key.Wipe();
  std::string bytes;
  if (!crypto::DerivePbkdf2Sha256(password, header.salt, header.iterations, crypto::kKeyBytes,
                                  bytes)) {
    return UnlockResult::kFailed;
  }
  StoreKey candidate(std::move(bytes));
  const std::optional<std::string> check =
      OpenValue(candidate, sec::kConfig, kCheckName, header.check);
  if (!check || *check != kCheckPlain) return UnlockResult::kWrongPassword;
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
  std::optional<std::string> check = SealValue(fresh_key, sec::kConfig, kCheckName, kCheckPlain);
  if (!check) return false;
  fresh.check = std::move(*check);
  header = std::move(fresh);
  key = std::move(fresh_key);
  return true;
}

void WriteHeader(StoreBatch& batch, const Header& header) {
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
                                     std::string_view name, std::string_view plain) {
  std::string nonce, sealed;
  if (!crypto::RandomBytes(crypto::kNonceBytes, nonce) ||
      !crypto::SealAes256Gcm(key.bytes(), nonce, AssociatedData(section, name), plain, sealed)) {
    return std::nullopt;
  }
  return std::string(kPrefix) + Base64Encode(nonce + sealed);
}

std::optional<std::string> OpenValue(const StoreKey& key, std::string_view section,
                                     std::string_view name, std::string_view text) {
  if (!text.starts_with(kPrefix)) return std::nullopt;
  const std::optional<std::string> raw = Base64Decode(text.substr(kPrefix.size()));
  if (!raw || raw->size() < crypto::kNonceBytes + crypto::kTagBytes) return std::nullopt;
  const std::string_view bytes = *raw;
  std::string plain;
  if (!crypto::OpenAes256Gcm(key.bytes(), bytes.substr(0, crypto::kNonceBytes),
                             AssociatedData(section, name), bytes.substr(crypto::kNonceBytes),
                             plain)) {
    return std::nullopt;
  }
  return plain;
}

std::optional<std::string> ReadCardSecret(const CardStore& store, const StoreKey& key,
                                          std::string_view password, std::string_view section,
                                          std::string_view name) {
  std::string stored = store.ReadStoreValue(section, name, "");
  if (key.empty()) {
    if (section == sec::kData) return DecipherText(stored, password);
    return stored;
  }
  if (stored.empty()) return stored;
  return OpenValue(key, section, name, stored);
}

std::optional<std::string> CardSecretValue(const StoreKey& key, std::string_view password,
                                           std::string_view section, std::string_view name,
                                           std::string_view plain) {
  if (key.empty()) {
    if (section == sec::kData) return EncipherText(plain, password);
    return std::string(plain);
  }
  return SealValue(key, section, name, plain);
}

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      text.push_back(j <= n ? kBase64[(group >> (18 - 6 * j)) & 63] : '=');
    }
  }
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    std::size_t pad = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      std::uint32_t v = 0;
      if (c == '=') {
        // Padding only at the end of the last group, at most two.
        if (!last || j < 2) return std::nullopt;
        ++pad;
      } else {
        if (pad > 0) return std::nullopt;
        const char* at = std::char_traits<char>::find(kBase64, 64, c);
        if (at == nullptr) return std::nullopt;
        v = static_cast<std::uint32_t>(at - kBase64);
      }
      group = (group << 6) | v;
    }
    const std::size_t n = 3 - pad;
    // Bits below the last byte must be zero: each byte string has one encoding.
    if ((pad == 1 && (group & 0xFF) != 0) || (pad == 2 && (group & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    for (std::size_t j = 0; j < n; ++j) {
      bytes.push_back(static_cast<char>((group >> (16 - 8 * j)) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace tessaly::sealed
