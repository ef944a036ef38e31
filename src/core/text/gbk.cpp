#include "core/text/gbk.h"

#include <climits>

namespace tessaly {

namespace {

constexpr unsigned char kFullWidthLead = 0xA3;  // row of the full-width ASCII forms
constexpr unsigned char kSymbolLead = 0xA1;     // row that holds the full-width space

bool IsFullWidthSpace(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == kSymbolLead &&
         static_cast<unsigned char>(text[pos + 1]) == kSymbolLead;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

bool IsCp936Text(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x00 || b == 0xFF) return false;
    if (!IsLeadByte(b)) continue;
    if (++i == text.size()) return false;
    const auto trail = static_cast<unsigned char>(text[i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[pos]))) return 2;
  return 1;
}

std::string FoldFullWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    if (n == 2) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (lead == kFullWidthLead && trail >= 0xA1 && trail <= 0xFE) {
        out.push_back(static_cast<char>(trail - 0x80));
      } else if (lead == kSymbolLead && trail == kSymbolLead) {
        out.push_back(' ');
      } else {
        out.append(text.substr(i, 2));
      }
    } else {
      out.push_back(text[i]);
    }
    i += n;
  }
  return out;
}

std::string TrimSpaces(std::string_view text) {
  // The end can only be found walking forward: A1 A1 at the end may be the trail byte of one
  // character followed by a lone A1, which is no space.
  std::size_t begin = 0;
  bool leading = true;
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    const bool space = text[i] == ' ' || IsFullWidthSpace(text, i);
    if (!space) {
      if (leading) {
        begin = i;
        leading = false;
      }
      end = i + n;
    }
    i += n;
  }
  if (leading) return {};
  return std::string(text.substr(begin, end - begin));
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    if (text[i] != ' ' && !IsFullWidthSpace(text, i)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::int32_t TextToInt(std::string_view text) {
  const std::string folded = FoldFullWidth(text);
  std::size_t i = 0;
  while (i < folded.size() && IsCSpace(folded[i])) ++i;
  bool negative = false;
  if (i < folded.size() && (folded[i] == '+' || folded[i] == '-')) {
    negative = folded[i] == '-';
    ++i;
  }
  // Accumulate the magnitude in 64 bits and stop growing once it is past every 32-bit value.
  constexpr std::int64_t kCap = static_cast<std::int64_t>(INT32_MAX) + 2;
  std::int64_t magnitude = 0;
  for (; i < folded.size() && folded[i] >= '0' && folded[i] <= '9'; ++i) {
    if (magnitude < kCap) magnitude = magnitude * 10 + (folded[i] - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> WholeNumberIn(std::string_view text, std::int32_t lo,
                                          std::int32_t hi) {
  const std::string folded = FoldFullWidth(text);
  std::size_t i = 0, end = folded.size();
  while (i < end && IsCSpace(folded[i])) ++i;
  while (end > i && IsCSpace(folded[end - 1])) --end;
  bool negative = false;
  if (i < end && (folded[i] == '+' || folded[i] == '-')) {
    negative = folded[i] == '-';
    ++i;
  }
  if (i == end) return std::nullopt;
  constexpr std::int64_t kCap = static_cast<std::int64_t>(INT32_MAX) + 2;
  std::int64_t magnitude = 0;
  for (; i < end; ++i) {
    if (folded[i] < '0' || folded[i] > '9') return std::nullopt;
    if (magnitude < kCap) magnitude = magnitude * 10 + (folded[i] - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < lo || value > hi) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::vector<std::string_view> SplitBySeparatorViews(std::string_view text,
                                                    std::string_view sep) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  if (sep.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, sep.size(), sep) == 0) {
      pieces.push_back(text.substr(start, i - start));
      i += sep.size();
      start = i;
    } else {
      i += CharLength(text, i);
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

bool ContainsSeparator(std::string_view text, std::string_view sep) {
  if (sep.empty()) return false;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
    if (text.compare(i, sep.size(), sep) == 0) return true;
  return false;
}

std::vector<std::string> SplitBySeparator(std::string_view text, std::string_view sep) {
  const std::vector<std::string_view> views = SplitBySeparatorViews(text, sep);
  // Reserved whole: a vector that grows moves its short texts and leaves their bytes behind.
  std::vector<std::string> pieces;
  pieces.reserve(views.size());
  for (const std::string_view view : views) pieces.emplace_back(view);
  return pieces;
}

std::string BytesToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<std::string> HexToBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::string CodePointName(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char32_t v = c; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), kDigits[v & 15]);
  return "U+" + hex;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLength(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return AsciiUpper(a) == AsciiUpper(b);
}

}  // namespace tessaly
