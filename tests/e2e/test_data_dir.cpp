// The build hands the data folder to this file alone, so the driver's other files compile to the
// same bytes in every checkout and a compiler cache serves another clone. The literal is UTF-8: a
// plain one would be GBK bytes under -fexec-charset, which name no folder once the checkout's
// path holds a Chinese character.
#include "e2e/driver.h"

namespace e2e {

std::filesystem::path TestDataDir() {
  if (auto env = EnvPath(L"TESSALY_TEST_DATA")) return *env;
  return FromHostPath(reinterpret_cast<const char*>(u8"" TESSALY_TEST_DATA));
}

}  // namespace e2e
