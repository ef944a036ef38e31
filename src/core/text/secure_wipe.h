#pragma once
// Wiping secrets (the password, deciphered codes) before their storage is released or reused.
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaly {

// Overwrites the bytes with zeros through a volatile pointer, so the compiler cannot drop the
// writes as dead stores.
void SecureZero(void* data, std::size_t bytes);

// Zeros the whole capacity of the text (characters beyond the size may hold earlier contents),
// then empties it; the storage is kept, so the text can be reused or released safely.
template <typename Char>
void SecureWipe(std::basic_string<Char>& text) {
  SecureZero(text.data(), text.capacity() * sizeof(Char));
  text.clear();
}

// The same for a buffer of plain values (key events, typing steps).
template <typename T>
void SecureWipe(std::vector<T>& items) {
  static_assert(std::is_trivially_copyable_v<T>);
  SecureZero(items.data(), items.capacity() * sizeof(T));
  items.clear();
}

// Every text of a list, each in its own storage (a short text lives inside the list's buffer).
template <typename Char>
void SecureWipe(std::vector<std::basic_string<Char>>& texts) {
  for (std::basic_string<Char>& text : texts) SecureWipe(text);
  texts.clear();
}

// A text that may be missing.
template <typename Char>
void SecureWipe(std::optional<std::basic_string<Char>>& text) {
  if (text) SecureWipe(*text);
}

// Wipes the text or buffer when the scope ends, whichever way it ends.
template <typename Secret>
class WipeOnExit {
 public:
  explicit WipeOnExit(Secret& secret) : secret_(secret) {}
  ~WipeOnExit() { SecureWipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Secret& secret_;
};

}  // namespace tessaly
