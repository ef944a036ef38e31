#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <climits>

#include "core/crypto/crypto.h"
#include "core/text/secure_wipe.h"
#include "win32/sys/system_dll.h"

namespace tessaly::crypto {

namespace {

// bcrypt.dll is loaded at the first use of a protected store, not with the exe: a classic store
// never needs it. Each entry is looked up once; a missing one fails as CNG fails.
namespace cng {

constexpr NTSTATUS kNotFound = static_cast<NTSTATUS>(0xC0000225L);  // STATUS_NOT_FOUND

template <typename... Args>
NTSTATUS BCryptCloseAlgorithmProvider(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptCloseAlgorithmProvider)>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptDecrypt(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptDecrypt)>(L"bcrypt.dll", "BCryptDecrypt");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptDeriveKeyPBKDF2(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptDeriveKeyPBKDF2)>(L"bcrypt.dll", "BCryptDeriveKeyPBKDF2");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptDestroyKey(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptDestroyKey)>(L"bcrypt.dll", "BCryptDestroyKey");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptEncrypt(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptEncrypt)>(L"bcrypt.dll", "BCryptEncrypt");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptGenRandom(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptGenRandom)>(L"bcrypt.dll", "BCryptGenRandom");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptGenerateSymmetricKey(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptGenerateSymmetricKey)>(L"bcrypt.dll", "BCryptGenerateSymmetricKey");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptOpenAlgorithmProvider(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptOpenAlgorithmProvider)>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
  return entry ? entry(args...) : kNotFound;
}

template <typename... Args>
NTSTATUS BCryptSetProperty(Args... args) {
  static auto* const entry = win32::SystemEntry<decltype(::BCryptSetProperty)>(L"bcrypt.dll", "BCryptSetProperty");
  return entry ? entry(args...) : kNotFound;
}

}  // namespace cng

// ntstatus.h clashes with winnt.h; only success is told apart here.
bool Ok(NTSTATUS status) { return status >= 0; }

// An algorithm provider opened once per process and kept: opening one costs far more than a
// seal, and CNG's providers may be shared by threads.
class Provider {
 public:
  Provider(const wchar_t* algorithm, ULONG flags, const wchar_t* chain_mode) {
    if (!Ok(cng::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) {
      handle_ = nullptr;
      return;
    }
    if (chain_mode != nullptr &&
        !Ok(cng::BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chain_mode)),
                                static_cast<ULONG>((wcslen(chain_mode) + 1) * sizeof(wchar_t)),
                                0))) {
      cng::BCryptCloseAlgorithmProvider(handle_, 0);
      handle_ = nullptr;
    }
  }
  ~Provider() {
    if (handle_ != nullptr) cng::BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

BCRYPT_ALG_HANDLE HmacSha256() {
  static const Provider provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG, nullptr);
  return provider.get();
}

BCRYPT_ALG_HANDLE AesGcm() {
  static const Provider provider(BCRYPT_AES_ALGORITHM, 0, BCRYPT_CHAIN_MODE_GCM);
  return provider.get();
}

class unique_key {
 public:
  unique_key() = default;
  ~unique_key() {
    if (h_ != nullptr) cng::BCryptDestroyKey(h_);
  }
  unique_key(const unique_key&) = delete;
  unique_key& operator=(const unique_key&) = delete;
  BCRYPT_KEY_HANDLE* put() { return &h_; }
  BCRYPT_KEY_HANDLE get() const { return h_; }

 private:
  BCRYPT_KEY_HANDLE h_ = nullptr;
};

// CNG takes non-const pointers for its inputs; it does not write through them. An empty input
// still gets a valid pointer, which some versions insist on.
PUCHAR In(std::string_view s) {
  static unsigned char empty = 0;
  return s.empty() ? &empty : reinterpret_cast<PUCHAR>(const_cast<char*>(s.data()));
}

bool FitsUlong(std::size_t n) { return n <= static_cast<std::size_t>(ULONG_MAX); }

bool ImportKey(std::string_view key, unique_key& handle) {
  return AesGcm() != nullptr && key.size() == kKeyBytes &&
         Ok(cng::BCryptGenerateSymmetricKey(AesGcm(), handle.put(), nullptr, 0, In(key),
                                         static_cast<ULONG>(key.size()), 0));
}

struct AuthInfo {
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  AuthInfo(std::string_view nonce, std::string_view aad, PUCHAR tag) {
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = In(nonce);
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbAuthData = aad.empty() ? nullptr : In(aad);
    info.cbAuthData = static_cast<ULONG>(aad.size());
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(kTagBytes);
  }
};

}  // namespace

bool DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                        std::uint32_t iterations, std::size_t out_bytes, std::string& out) {
  SecureWipe(out);
  if (iterations == 0 || out_bytes == 0 || HmacSha256() == nullptr ||
      !FitsUlong(password.size()) || !FitsUlong(salt.size()) || !FitsUlong(out_bytes)) {
    return false;
  }
  out.resize(out_bytes);
  if (!Ok(cng::BCryptDeriveKeyPBKDF2(HmacSha256(), In(password),
                                  static_cast<ULONG>(password.size()), In(salt),
                                  static_cast<ULONG>(salt.size()), iterations,
                                  reinterpret_cast<PUCHAR>(out.data()),
                                  static_cast<ULONG>(out_bytes), 0))) {
    SecureWipe(out);
    return false;
  }
  return true;
}

bool SealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view plain, std::string& out) {
  SecureWipe(out);
  unique_key handle;
  if (nonce.size() != kNonceBytes || !FitsUlong(plain.size() + kTagBytes) ||
      !FitsUlong(aad.size()) || !ImportKey(key, handle)) {
    return false;
  }
  out.resize(plain.size() + kTagBytes);
  PUCHAR body = reinterpret_cast<PUCHAR>(out.data());
  AuthInfo auth(nonce, aad, body + plain.size());
  ULONG written = 0;
  if (!Ok(cng::BCryptEncrypt(handle.get(), plain.empty() ? nullptr : In(plain),
                          static_cast<ULONG>(plain.size()), &auth.info, nullptr, 0,
                          plain.empty() ? nullptr : body, static_cast<ULONG>(plain.size()),
                          &written, 0)) ||
      written != plain.size()) {
    SecureWipe(out);
    return false;
  }
  return true;
}

bool OpenAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view sealed, std::string& out) {
  SecureWipe(out);
  unique_key handle;
  if (nonce.size() != kNonceBytes || sealed.size() < kTagBytes || !FitsUlong(sealed.size()) ||
      !FitsUlong(aad.size()) || !ImportKey(key, handle)) {
    return false;
  }
  const std::string_view body = sealed.substr(0, sealed.size() - kTagBytes);
  std::string tag(sealed.substr(body.size()));
  if (body.empty()) {
    // Wine's BCryptDecrypt does not check the tag when there is no cipher text. The tag of an
    // empty text depends only on key, nonce and associated data, so it is made again here and
    // compared in constant time.
    std::string expected;
    if (!SealAes256Gcm(key, nonce, aad, "", expected) || expected.size() != kTagBytes) {
      return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < kTagBytes; ++i) {
      diff |= static_cast<unsigned char>(expected[i] ^ tag[i]);
    }
    return diff == 0;
  }
  AuthInfo auth(nonce, aad, reinterpret_cast<PUCHAR>(tag.data()));
  out.resize(body.size());
  ULONG written = 0;
  // A tag mismatch is STATUS_AUTH_TAG_MISMATCH; every failure is refused alike.
  if (!Ok(cng::BCryptDecrypt(handle.get(), In(body), static_cast<ULONG>(body.size()), &auth.info,
                          nullptr, 0, reinterpret_cast<PUCHAR>(out.data()),
                          static_cast<ULONG>(body.size()), &written, 0)) ||
      written != body.size()) {
    SecureWipe(out);
    return false;
  }
  return true;
}

bool RandomBytes(std::size_t count, std::string& out) {
  out.assign(count, '\0');
  if (count == 0) return true;
  if (!FitsUlong(count) ||
      !Ok(cng::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                            static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tessaly::crypto
