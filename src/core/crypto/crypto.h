#pragma once
// The protected store's primitives, taken from the platform's vetted library: Windows CNG
// (src/win32/sys/crypto_cng.cpp) or OpenSSL's libcrypto (src/posix/crypto_openssl.cpp). Bytes are
// held in std::string, so the SecureWipe helpers wipe keys and clear texts alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::crypto {

inline constexpr std::size_t kKeyBytes = 32;    // AES-256
inline constexpr std::size_t kNonceBytes = 12;  // GCM's 96-bit nonce
inline constexpr std::size_t kTagBytes = 16;

// PBKDF2 with HMAC-SHA256 (the empty password included). False, with out empty, when the
// platform refuses: no iterations, no output bytes, or a library failure.
bool DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                        std::uint32_t iterations, std::size_t out_bytes, std::string& out);

// AES-256-GCM with a full 16-byte tag. out is the cipher text (as long as the plain text)
// followed by the tag. False, with out empty, for a key or nonce of the wrong size or a library
// failure.
bool SealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view plain, std::string& out);
// The reverse of SealAes256Gcm. False, with out empty, when the tag does not match the key,
// nonce, associated data and cipher text, when sealed is shorter than a tag, or for a key or
// nonce of the wrong size: no byte of an unauthenticated text ever comes out.
bool OpenAes256Gcm(std::string_view key, std::string_view nonce, std::string_view aad,
                   std::string_view sealed, std::string& out);

// count bytes from the platform's cryptographic random source; false when it fails.
bool RandomBytes(std::size_t count, std::string& out);

}  // namespace tessaly::crypto
