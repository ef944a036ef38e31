#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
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

}  // namespace

bool DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                        std::uint32_t iterations, std::size_t out_bytes, std::string& out) {
  SecureWipe(out);
  if (iterations == 0 || out_bytes == 0 || iterations > static_cast<std::uint32_t>(INT_MAX) ||
      !FitsInt(password.size()) || !FitsInt(salt.size()) || !FitsInt(out_bytes)) {
    return false;
  }
  out.resize(out_bytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                        static_cast<int>(salt.size()), static_cast<int>(iterations),
                        EVP_sha256(), static_cast<int>(out_bytes), Bytes(out)) != 1) {
    SecureWipe(out);
    return false;
  }
  return true;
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
