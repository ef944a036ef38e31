#include "core/store/password_check.h"

#include <random>

#include "core/store/cipher.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

constexpr int kSaltBytes = 16;
constexpr char kHex[] = "0123456789ABCDEF";

// The password leads the key, so a password of any length is taken whole as far as the cipher's
// key schedule reaches; the salt follows it and is also the text enciphered.
std::string CheckValue(std::string_view password, const std::string& salt) {
  std::string key;
  key.reserve(password.size() + 1 + salt.size());
  key.append(password).append(1, '\n').append(salt);
  std::string value = EncipherText(salt, key);
  SecureWipe(key);
  return value;
}

}  // namespace

PasswordCheck MakePasswordCheck(std::string_view password) {
  std::random_device device;
  std::string salt;
  for (int i = 0; i < kSaltBytes; ++i) {
    const unsigned byte = device() & 0xFFu;
    salt += kHex[byte >> 4];
    salt += kHex[byte & 0xF];
  }
  return MakePasswordCheck(password, std::move(salt));
}

PasswordCheck MakePasswordCheck(std::string_view password, std::string salt) {
  PasswordCheck check;
  check.value = CheckValue(password, salt);
  check.salt = std::move(salt);
  return check;
}

bool CheckMatches(const PasswordCheck& check, std::string_view typed) {
  if (check.salt.empty() || check.value.empty()) return false;
  const std::string value = CheckValue(typed, check.salt);
  if (value.size() != check.value.size()) return false;
  // Every byte is compared, so the time taken does not tell how much of the value agreed.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < value.size(); ++i)
    diff |= static_cast<unsigned char>(value[i] ^ check.value[i]);
  return diff == 0;
}

}  // namespace tessaly
