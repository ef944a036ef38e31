#pragma once
// Wiping secrets (the password, deciphered codes) before their storage is released or reused.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaly {

// Overwrites the bytes with zeros in a way the compiler cannot drop as dead stores.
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

// Every key and value of a list of entries (a section of the store).
template <typename Char>
void SecureWipe(std::vector<std::pair<std::basic_string<Char>, std::basic_string<Char>>>& entries) {
  for (auto& [key, value] : entries) {
    SecureWipe(key);
    SecureWipe(value);
  }
  entries.clear();
}

// An allocator that zeros every block before it gives it back, so a text held in it leaves
// nothing behind in freed memory when it grows, is replaced or dies. Its short-text buffer lives
// in the object itself: the owner wipes that (WipeAll).
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureZero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};
using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Zeros the whole capacity of the text and empties it, keeping its storage.
inline void WipeAll(WipedString& text) {
  SecureZero(text.data(), text.capacity());
  text.clear();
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
