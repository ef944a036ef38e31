// The key derivation computes HMAC-SHA256 on SHA256_CTX states, which OpenSSL 3 marks deprecated
// in favour of EVP; they stay supported, and they are plain structures that copy without the heap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "core/crypto/crypto.h"
#include "core/text/secure_wipe.h"

namespace tessaly::crypto {

namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using unique_cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

// Starts a GCM context for key and nonce, with the associated data already fed in.
unique_cipher_ctx StartGcm(bool encrypt, std::string_view key, std::string_view nonce,
                           std::string_view aad) {
  if (key.size() != kKeyBytes || nonce.size() != kNonceBytes || !FitsInt(aad.size())) return {};
  unique_cipher_ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return {};
  const int enc = encrypt ? 1 : 0;
  int unused = 0;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                          nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce), enc) != 1 ||
      (!aad.empty() && EVP_CipherUpdate(ctx.get(), nullptr, &unused, Bytes(aad),
                                        static_cast<int>(aad.size())) != 1)) {
    return {};
  }
  return ctx;
}

// PBKDF2 (RFC 8018) over HMAC-SHA256 (RFC 2104). The states of HMAC's inner and outer hash after
// their padded key block are computed once and copied for each of the iterations, as OpenSSL's
// own PBKDF2 does in spirit; unlike it (OpenSSL 3 duplicates a MAC context, on the heap, twice per
// iteration) nothing here allocates, which makes a derivation about three times faster natively
// and more than ten times faster under AddressSanitizer. Every buffer that holds the password or
// a state derived from it is wiped before it is left.
constexpr std::size_t kSha256Block = 64;
constexpr std::size_t kSha256Bytes = SHA256_DIGEST_LENGTH;

struct HmacSha256Keyed {
  SHA256_CTX inner{};
  SHA256_CTX outer{};
};

bool KeyHmac(std::string_view password, HmacSha256Keyed& hmac) {
  std::array<unsigned char, kSha256Block> block{};
  bool ok = true;
  if (password.size() > kSha256Block) {
    // A key longer than the block is replaced by its hash.
    SHA256_CTX hash;
    ok = SHA256_Init(&hash) == 1 && SHA256_Update(&hash, password.data(), password.size()) == 1 &&
         SHA256_Final(block.data(), &hash) == 1;
    SecureZero(&hash, sizeof hash);
  } else if (!password.empty()) {
    std::memcpy(block.data(), password.data(), password.size());
  }
  std::array<unsigned char, kSha256Block> pad{};
  for (std::size_t i = 0; i < kSha256Block; ++i) pad[i] = block[i] ^ 0x36U;
  ok = ok && SHA256_Init(&hmac.inner) == 1 &&
       SHA256_Update(&hmac.inner, pad.data(), pad.size()) == 1;
  for (std::size_t i = 0; i < kSha256Block; ++i) pad[i] = block[i] ^ 0x5cU;
  ok = ok && SHA256_Init(&hmac.outer) == 1 &&
       SHA256_Update(&hmac.outer, pad.data(), pad.size()) == 1;
  SecureZero(pad.data(), pad.size());
  SecureZero(block.data(), block.size());
  return ok;
}

// mac = HMAC(key, first || second), starting from the keyed states; work is scratch space.
bool Hmac(const HmacSha256Keyed& hmac, const void* first, std::size_t first_bytes,
          const void* second, std::size_t second_bytes, SHA256_CTX& work,
          std::array<unsigned char, kSha256Bytes>& mac) {
  work = hmac.inner;
  if (SHA256_Update(&work, first, first_bytes) != 1 ||
      (second_bytes != 0 && SHA256_Update(&work, second, second_bytes) != 1) ||
      SHA256_Final(mac.data(), &work) != 1) {
    return false;
  }
  work = hmac.outer;
  return SHA256_Update(&work, mac.data(), mac.size()) == 1 &&
         SHA256_Final(mac.data(), &work) == 1;
}

}  // namespace

bool DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                        std::uint32_t iterations, std::size_t out_bytes, std::string& out) {
  SecureWipe(out);
  // RFC 8018 allows (2^32 - 1) blocks; the bound on the output is far below that.
  if (iterations == 0 || out_bytes == 0 || iterations > static_cast<std::uint32_t>(INT_MAX) ||
      !FitsInt(password.size()) || !FitsInt(salt.size()) || !FitsInt(out_bytes)) {
    return false;
  }
  HmacSha256Keyed hmac;
  SHA256_CTX work{};
  std::array<unsigned char, kSha256Bytes> u{};
  std::array<unsigned char, kSha256Bytes> t{};
  out.assign(out_bytes, '\0');  // first: a throw here leaves no keyed state behind
  bool ok = KeyHmac(password, hmac);
  for (std::uint32_t index = 1; ok && (index - 1) * kSha256Bytes < out_bytes; ++index) {
    const std::array<unsigned char, 4> big_endian{
        static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
        static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    ok = Hmac(hmac, salt.data(), salt.size(), big_endian.data(), big_endian.size(), work, u);
    t = u;
    for (std::uint32_t i = 1; ok && i < iterations; ++i) {
      ok = Hmac(hmac, u.data(), u.size(), nullptr, 0, work, u);
      for (std::size_t j = 0; j < kSha256Bytes; ++j) t[j] ^= u[j];
    }
    const std::size_t at = (index - 1) * kSha256Bytes;
    std::memcpy(out.data() + at, t.data(), std::min(kSha256Bytes, out_bytes - at));
  }
  SecureZero(&hmac, sizeof hmac);
  SecureZero(&work, sizeof work);
  SecureZero(u.data(), u.size());
  SecureZero(t.data(), t.size());
  if (!ok) SecureWipe(out);
  return ok;
}

bool SealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view plain, std::string& out) {
  SecureWipe(out);
  if (!FitsInt(plain.size() + kTagBytes)) return false;
  unique_cipher_ctx ctx = StartGcm(true, key, nonce, aad);
  if (!ctx) return false;
  out.resize(plain.size() + kTagBytes);
  int n = 0, tail = 0;
  if ((!plain.empty() && EVP_EncryptUpdate(ctx.get(), Bytes(out), &n, Bytes(plain),
                                           static_cast<int>(plain.size())) != 1) ||
      EVP_EncryptFinal_ex(ctx.get(), Bytes(out) + n, &tail) != 1 ||
      static_cast<std::size_t>(n) + static_cast<std::size_t>(tail) != plain.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          Bytes(out) + plain.size()) != 1) {
    SecureWipe(out);
    return false;
  }
  return true;
}

bool OpenAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view sealed, std::string& out) {
  SecureWipe(out);
  if (sealed.size() < kTagBytes || !FitsInt(sealed.size())) return false;
  unique_cipher_ctx ctx = StartGcm(false, key, nonce, aad);
  if (!ctx) return false;
  const std::string_view body = sealed.substr(0, sealed.size() - kTagBytes);
  std::string tag(sealed.substr(body.size()));
  out.resize(body.size());
  int n = 0, tail = 0;
  if ((!body.empty() && EVP_DecryptUpdate(ctx.get(), Bytes(out), &n, Bytes(body),
                                          static_cast<int>(body.size())) != 1) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                          tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), Bytes(out) + n, &tail) != 1 ||
      static_cast<std::size_t>(n) + static_cast<std::size_t>(tail) != body.size()) {
    SecureWipe(out);
    return false;
  }
  return true;
}

bool RandomBytes(std::size_t count, std::string& out) {
  out.assign(count, '\0');
  if (count == 0) return true;
  if (!FitsInt(count) || RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tessaly::crypto
