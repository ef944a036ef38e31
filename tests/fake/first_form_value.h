#pragma once
// A sealed value as the version before the layout and the card set were sealed made it, built
// from the documented format rather than the program's own sealing: AES-256-GCM under the key,
// a fresh nonce, the associated data "Tessaly sealed value", section and name, each followed by
// a zero byte; stored as "$gcm$" and base64 of nonce, cipher text and tag. nullopt when the
// platform's random source or cipher fails.
#include <optional>
#include <string>

#include "core/crypto/crypto.h"
#include "core/store/sealed.h"

namespace tessaly::fake {

inline std::optional<std::string> FirstFormValue(const sealed::StoreKey& key,
                                                 const std::string& section,
                                                 const std::string& name,
                                                 const std::string& plain) {
  const std::string aad =
      std::string("Tessaly sealed value") + '\0' + section + '\0' + name + '\0';
  std::string nonce, sealed_bytes;
  if (!crypto::RandomBytes(crypto::kNonceBytes, nonce) ||
      !crypto::SealAes256Gcm(key.bytes(), nonce, aad, plain, sealed_bytes)) {
    return std::nullopt;
  }
  return sealed::kSealedPrefix + sealed::Base64Encode(nonce + sealed_bytes);
}

}  // namespace tessaly::fake
