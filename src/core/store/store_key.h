#pragma once
// The key of a protected store, derived from the password at login (core/store/sealed.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::sealed {

// The key-derivation settings of a protected store.
struct Header {
  std::string salt;  // kSaltBytes raw bytes
  std::uint32_t iterations = 0;
  std::string check;  // the sealed check value as stored
};

// The key derived from the password, held from login to exit or lock. Move-only; wiped when it
// is replaced or destroyed. It keeps the settings it was derived under (the session's), which
// the lock unlocks under whatever the file holds by then.
class StoreKey {
 public:
  StoreKey() = default;
  explicit StoreKey(std::string bytes, Header header = {});
  ~StoreKey();
  StoreKey(StoreKey&& other) noexcept;
  StoreKey& operator=(StoreKey&& other) noexcept;
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;

  bool empty() const { return bytes_.empty(); }
  const std::string& bytes() const { return bytes_; }
  const Header& header() const { return header_; }
  void Wipe();

  // The form the check value check was last found to name under this key, if it is the one
  // remembered: a check value opens the same under the same key every time, and every read of a
  // card asks for it. Neither is a secret (both are in the file for anyone to read).
  std::optional<int> KnownForm(std::string_view check) const;
  void RememberForm(std::string_view check, int form) const;

 private:
  std::string bytes_;
  Header header_;
  mutable std::string known_check_;
  mutable int known_form_ = 0;
};

}  // namespace tessaly::sealed
