#include "core/store/cipher.h"

#include <array>
#include <cstdint>

#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The stored data was produced with these index rules; they differ from the published RC4 in
// the start of j, the extra 1 added to j and y, and x stepping by 2.
class KeyStream {
 public:
  explicit KeyStream(std::string_view key) {
    for (int i = 0; i < 256; ++i) s_[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 255;
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint8_t k = key.empty() ? 0 : static_cast<std::uint8_t>(key[i % key.size()]);
      j = static_cast<std::uint8_t>(j + s_[i] + k + 1);
      std::swap(s_[i], s_[j]);
    }
  }
  // The state is a function of the key (the password): left on the stack it would let a memory
  // image test guesses without the password itself.
  ~KeyStream() { SecureZero(s_.data(), s_.size()); }
  KeyStream(const KeyStream&) = delete;
  KeyStream& operator=(const KeyStream&) = delete;

  std::uint8_t Next() {
    x_ = static_cast<std::uint8_t>(x_ + 2);
    y_ = static_cast<std::uint8_t>(y_ + s_[x_] + 1);
    std::swap(s_[x_], s_[y_]);
    return s_[static_cast<std::uint8_t>(s_[x_] + s_[y_])];
  }

 private:
  std::array<std::uint8_t, 256> s_{};
  std::uint8_t x_ = 255;
  std::uint8_t y_ = 255;
};

// Digit value by the codec's rule: case-insensitive, and -2 for anything that is no hex digit
// (the original lookup answered -1 for "not found", then subtracted 1 from the position).
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -2;
}

int DecimalDigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Positional sum in wrapping unsigned arithmetic, so a long stray text cannot overflow.
template <typename DigitFn>
long long PositionalSum(std::string_view text, unsigned base, DigitFn digit) {
  unsigned long long sum = 0;
  for (char c : text) sum = sum * base + static_cast<unsigned long long>(digit(c));
  return static_cast<long long>(sum);
}

}  // namespace

std::string FormatRadixText(long long n, int base) {
  if (base != 2 && base != 8 && base != 16) return std::to_string(n);
  const bool negative = n < 0;
  unsigned long long m =
      negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[m % static_cast<unsigned>(base)]);
    m /= static_cast<unsigned>(base);
  } while (m != 0);
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

std::string ParseRadixText(std::string_view text, int base) {
  switch (base) {
    case 16:
      return std::to_string(PositionalSum(text, 16, HexDigitValue));
    case 8:
    case 2:
      return std::to_string(PositionalSum(text, static_cast<unsigned>(base), DecimalDigitValue));
    default:
      return std::string(text);
  }
}

std::string EncipherText(std::string_view plain, std::string_view key) {
  KeyStream stream(key);
  std::string out;
  out.reserve(plain.size() * 3);
  for (char c : plain) {
    const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ stream.Next());
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
    out.push_back(',');
  }
  return out;
}

bool IsCipherTextForm(std::string_view text) {
  if (text.empty() || text.size() % 3 != 0) return false;
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  for (std::size_t i = 0; i < text.size(); i += 3)
    if (!hex(text[i]) || !hex(text[i + 1]) || text[i + 2] != ',') return false;
  return true;
}

std::string DecipherText(std::string_view cipher, std::string_view key) {
  std::string digits;
  WipeOnExit<std::string> wipe_digits(digits);
  digits.reserve(cipher.size());
  for (char c : cipher) {
    if (c != ',') digits.push_back(c);
  }
  KeyStream stream(key);
  std::string out;
  out.reserve(digits.size() / 2 + 1);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::string_view group = std::string_view(digits).substr(i, 2);
    const auto value = static_cast<std::uint8_t>(PositionalSum(group, 16, HexDigitValue));
    const auto b = static_cast<std::uint8_t>(value ^ stream.Next());
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace tessaly
