#include "core/text/secure_wipe.h"

namespace tessaly {

void SecureZero(void* data, std::size_t bytes) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

}  // namespace tessaly
