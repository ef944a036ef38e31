#include "core/app/instance_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaly {

namespace {

constexpr char16_t kBackslash = u'\\';

// Upper case as NTFS compares names, for the scripts whose case it folds in the common way.
char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs of upper and lower case
    const bool odd_lower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_lower && (c & 1) == 1) return static_cast<char16_t>(c - 1);
    if (even_lower && (c & 1) == 0) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width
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
