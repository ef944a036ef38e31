// The GBK text helpers on any bytes: the properties the store and the card loader rely on.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text/gbk.h"
#include "fuzz_check.h"

namespace {

bool IsPlainDecimal(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool sign = i == 0 && (text[i] == '-' || text[i] == '+') && text.size() > 1;
    if (!sign && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  FuzzedDataProvider in(data, size);
  const std::string sep = in.ConsumeRandomLengthString(4);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // Characters tile the text: stepping by CharLength lands exactly on its end.
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t n = CharLength(text, pos);
    FUZZ_CHECK(n == 1 || n == 2);
    pos += n;
  }
  FUZZ_CHECK(pos == text.size());

  const std::string trimmed = TrimSpaces(text);
  FUZZ_CHECK(TrimSpaces(trimmed) == trimmed);
  FUZZ_CHECK(text.find(trimmed) != std::string::npos);
  const std::string removed = RemoveSpaces(text);
  FUZZ_CHECK(RemoveSpaces(removed) == removed);
  FUZZ_CHECK(removed.size() <= trimmed.size());

  const std::string upper = AsciiUpper(text);
  FUZZ_CHECK(upper.size() == text.size());
  FUZZ_CHECK(AsciiUpper(upper) == upper);
  FUZZ_CHECK(SameNameIgnoringAsciiCase(text, upper));

  (void)TextToInt(text);
  if (IsPlainDecimal(text)) {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    const long long saturated = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : n;
    FUZZ_CHECK(TextToInt(text) == saturated);
  }

  // Splitting and joining again gives the text back, less a separator that ended it.
  const std::vector<std::string> pieces = SplitBySeparator(text, sep);
  if (sep.empty()) {
    FUZZ_CHECK(pieces.size() == (text.empty() ? 0u : 1u));
  } else {
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) joined += sep;
      joined += pieces[k];
    }
    FUZZ_CHECK(joined == text || joined + sep == text);
  }
  return 0;
}
