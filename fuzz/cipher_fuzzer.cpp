// The cipher on any cipher text and key: deciphering never fails, and what comes out (a text cut
// at its first zero byte) enciphers and deciphers back to itself under the same key. The radix
// helpers run on the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/store/cipher.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string key = in.ConsumeRandomLengthString(64);
  const std::string cipher = in.ConsumeRemainingBytesAsString();

  const std::string plain = tessaly::DecipherText(cipher, key);
  FUZZ_CHECK(plain.find('\0') == std::string::npos);
  const std::string again = tessaly::EncipherText(plain, key);
  FUZZ_CHECK(again.size() == plain.size() * 3);
  FUZZ_CHECK(tessaly::DecipherText(again, key) == plain);

  // A text without zero bytes survives the round trip whatever it holds.
  const std::string text = cipher.substr(0, cipher.find('\0'));
  FUZZ_CHECK(tessaly::DecipherText(tessaly::EncipherText(text, key), key) == text);

  for (int base : {2, 8, 10, 16}) {
    const std::string parsed = tessaly::ParseRadixText(key, base);
    if (base == 10) {
      FUZZ_CHECK(parsed == key);
      continue;
    }
    const long long n = std::stoll(parsed);
    FUZZ_CHECK(tessaly::ParseRadixText(tessaly::FormatRadixText(n, base), base) == parsed ||
               n < 0);
  }
  return 0;
}
