#include "core/text/secure_wipe.h"

namespace tessaly {

void SecureZero(void* data, std::size_t bytes) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

void SecureWipe(std::string& text) {
  // Up to the capacity: a text that shrank keeps its earlier characters behind the terminator.
  SecureZero(text.data(), text.capacity());
  text.clear();
}

void SecureWipe(std::wstring& text) {
  SecureZero(text.data(), text.capacity() * sizeof(wchar_t));
  text.clear();
}

}  // namespace tessaly
