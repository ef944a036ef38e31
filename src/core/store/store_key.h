#pragma once
// The key of a protected store, derived from the password at login (core/store/sealed.h).
#include <string>

namespace tessaly::sealed {

// The key derived from the password, held from login to exit or lock. Move-only; wiped when it
// is replaced or destroyed.
class StoreKey {
 public:
  StoreKey() = default;
  explicit StoreKey(std::string bytes);
  ~StoreKey();
  StoreKey(StoreKey&& other) noexcept;
  StoreKey& operator=(StoreKey&& other) noexcept;
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;

  bool empty() const { return bytes_.empty(); }
  const std::string& bytes() const { return bytes_; }
  void Wipe();

 private:
  std::string bytes_;
};

}  // namespace tessaly::sealed
