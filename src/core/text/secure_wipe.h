#pragma once
// Wiping secrets (the password, deciphered codes) before their storage is released or reused.
#include <cstddef>
#include <string>

namespace tessaly {

// Overwrites the bytes with zeros through a volatile pointer, so the compiler cannot drop the
// writes as dead stores.
void SecureZero(void* data, std::size_t bytes);

// Zeros the whole capacity of the text (characters beyond the size may hold earlier contents),
// then empties it; the storage is kept, so the text can be reused or released safely.
void SecureWipe(std::string& text);
void SecureWipe(std::wstring& text);

// Wipes the text when the scope ends, whichever way it ends.
template <typename Text>
class WipeOnExit {
 public:
  explicit WipeOnExit(Text& text) : text_(text) {}
  ~WipeOnExit() { SecureWipe(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Text& text_;
};

}  // namespace tessaly
