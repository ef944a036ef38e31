#include "core/app/instance_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaly {

namespace {

constexpr char16_t kBackslash = u'\\';

// Upper case as NTFS compares names (the table Windows writes to a volume it formats), for the
// Latin, Greek, Cyrillic, Armenian and full-width letters. NTFS folds one unit to one unit only:
// ß stays, and the Turkish dotless ı and dotted İ are no case pair of i, I or each other.
struct CaseRun {
  char16_t first, last;
  int add;
};
constexpr CaseRun kCaseRuns[] = {
    {0x0061, 0x007A, -32},  {0x00E0, 0x00F6, -32},  {0x00F8, 0x00FE, -32},
    {0x037B, 0x037D, 130},  {0x03AC, 0x03AC, -38},  {0x03AD, 0x03AF, -37},
    {0x03B1, 0x03C1, -32},  {0x03C2, 0x03C2, -31},  {0x03C3, 0x03CB, -32},
    {0x03CC, 0x03CC, -64},  {0x03CD, 0x03CE, -63},  {0x0430, 0x044F, -32},
    {0x0450, 0x045F, -80},  {0x0561, 0x0586, -48},  {0xFF41, 0xFF5A, -32},
};
// Ranges where an upper-case letter and its lower case follow each other, the upper case first on
// an even (`upper_odd` false) or an odd unit.
struct CasePairs {
  char16_t first, last;
  bool upper_odd;
};
constexpr CasePairs kCasePairs[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},
    {0x014A, 0x0177, false}, {0x0179, 0x017E, true},  {0x03D8, 0x03EF, false},
    {0x0460, 0x0481, false}, {0x048A, 0x04BF, false}, {0x04C1, 0x04CE, true},
    {0x04D0, 0x0513, false}, {0x1E00, 0x1E95, false}, {0x1EA0, 0x1EF9, false},
};
struct CaseSingle {
  char16_t lower, upper;
};
constexpr CaseSingle kCaseSingles[] = {
    {0x00FF, 0x0178}, {0x03F2, 0x03F9}, {0x03F8, 0x03F7}, {0x03FB, 0x03FA}, {0x04CF, 0x04C0},
};

char16_t UpperCase(char16_t c) {
  for (const CaseRun& r : kCaseRuns) {
    if (c >= r.first && c <= r.last) return static_cast<char16_t>(c + r.add);
  }
  for (const CasePairs& p : kCasePairs) {
    const bool lower = ((c & 1) == 0) == p.upper_odd;
    if (c >= p.first && c <= p.last && lower) return static_cast<char16_t>(c - 1);
  }
  for (const CaseSingle& s : kCaseSingles) {
    if (c == s.lower) return s.upper;
  }
  return c;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::u16string NormalPath(std::u16string_view full_path, PathRules rules) {
  const bool windows = rules == PathRules::kWindows;
  const char16_t sep = windows ? kBackslash : u'/';
  std::u16string text(full_path);
  if (windows) {
    for (char16_t& c : text) {
      if (c == u'/') c = kBackslash;
    }
    if (StartsWith(text, u"\\\\?\\UNC\\") || StartsWith(text, u"\\\\.\\UNC\\")) {
      text = u"\\\\" + text.substr(8);
    } else if (StartsWith(text, u"\\\\?\\") || StartsWith(text, u"\\\\.\\")) {
      text = text.substr(4);
    }
    for (char16_t& c : text) c = UpperCase(c);
  }

  // The root stays as it is: "/", "C:\", or "\\server\share\" (a UNC path's first two
  // components cannot be left by "..").
  std::u16string root;
  std::size_t at = 0;
  if (windows && text.size() >= 2 && text[1] == u':') {
    root = text.substr(0, 2);
    at = 2;
    if (at < text.size() && text[at] == sep) ++at;
    root += sep;
  } else if (windows && StartsWith(text, u"\\\\")) {
    root = u"\\\\";
    at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < text.size() && text[at] == sep) ++at;
      const std::size_t end = std::min(text.find(sep, at), text.size());
      root += text.substr(at, end - at);
      root += sep;
      at = end;
    }
  } else if (!text.empty() && text[0] == sep) {
    root = std::u16string(1, sep);
  }

  std::vector<std::u16string_view> parts;
  const std::u16string_view rest = std::u16string_view(text).substr(std::min(at, text.size()));
  for (std::size_t from = 0; from <= rest.size();) {
    const std::size_t end = std::min(rest.find(sep, from), rest.size());
    const std::u16string_view part = rest.substr(from, end - from);
    if (part == u"..") {
      if (!parts.empty() && parts.back() != u"..") {
        parts.pop_back();
      } else if (root.empty()) {
        parts.push_back(part);  // a relative path keeps what it cannot resolve
      }
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    from = end + 1;
  }

  std::u16string out = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string InstanceName(std::u16string_view full_path, PathRules rules) {
  // 64-bit FNV-1a over the UTF-16LE bytes of the normal spelling.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char16_t c : NormalPath(full_path, rules)) {
    for (const unsigned byte : {static_cast<unsigned>(c & 0xFF), static_cast<unsigned>(c >> 8)}) {
      hash ^= byte;
      hash *= 0x100000001B3ULL;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "Tessaly-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
  return name;
}

bool CommandLineHasSwitch(std::u16string_view command_line, std::u16string_view name) {
  const auto is_blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  const auto fold = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  std::u16string_view rest = command_line;
  // The program's own path, which may hold anything.
  if (!rest.empty() && rest.front() == u'"') {
    const std::size_t close = rest.find(u'"', 1);
    rest.remove_prefix(close == std::u16string_view::npos ? rest.size() : close + 1);
  } else {
    while (!rest.empty() && !is_blank(rest.front())) rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    const std::u16string_view word = rest.substr(0, end);
    if (word.size() == name.size() &&
        std::equal(word.begin(), word.end(), name.begin(),
                   [&](char16_t a, char16_t b) { return fold(a) == fold(b); }))
      return true;
    rest.remove_prefix(end);
  }
  return false;
}

}  // namespace tessaly
