#include "core/text/secure_wipe.h"

#include <cstring>

namespace tessaly {

void SecureZero(void* data, std::size_t bytes) {
#if defined(__GNUC__) || defined(__clang__)
  // memset at its full speed (a whole store's bytes are wiped on every read), then a barrier
  // that tells the compiler the memory is read: the writes cannot be dropped as dead stores.
  if (bytes == 0) return;
  std::memset(data, 0, bytes);
  __asm__ __volatile__("" : : "r"(data) : "memory");
#else
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
#endif
}

}  // namespace tessaly
