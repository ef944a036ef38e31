#include "fake/fake_output.h"

#include <utility>

#include "core/text/gbk.h"

namespace tessaly::fake {

namespace {

constexpr std::int16_t kShifted = 0x100;

bool IsAsciiLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

}  // namespace

FakeLayout::FakeLayout() {
  for (char16_t i = 0; i < 26; ++i) {
    us_[static_cast<char16_t>(u'a' + i)] = static_cast<std::int16_t>('A' + i);
    us_[static_cast<char16_t>(u'A' + i)] = static_cast<std::int16_t>(kShifted | ('A' + i));
  }
  const std::u16string shifted_digits = u")!@#$%^&*(";
  for (char16_t i = 0; i < 10; ++i) {
    us_[static_cast<char16_t>(u'0' + i)] = static_cast<std::int16_t>('0' + i);
    us_[shifted_digits[i]] = static_cast<std::int16_t>(kShifted | ('0' + i));
  }
  us_[u' '] = 0x20;
  const struct {
    char16_t plain, shifted;
    std::int16_t vk;
  } oem[] = {{u'-', u'_', 0xBD}, {u'=', u'+', 0xBB},  {u'[', u'{', 0xDB}, {u']', u'}', 0xDD},
             {u'\\', u'|', 0xDC}, {u';', u':', 0xBA}, {u'\'', u'"', 0xDE}, {u',', u'<', 0xBC},
             {u'.', u'>', 0xBE},  {u'/', u'?', 0xBF}, {u'`', u'~', 0xC0}};
  for (const auto& k : oem) {
    us_[k.plain] = k.vk;
    us_[k.shifted] = static_cast<std::int16_t>(kShifted | k.vk);
  }
  gbk_chars = {{"中", u"\u4E2D"}, {"文", u"\u6587"}, {"工", u"\u5DE5"}, {"行", u"\u884C"}};
}

std::int16_t FakeLayout::KeyScan(char16_t ch) const {
  if (auto it = overrides.find(ch); it != overrides.end()) return it->second;
  if (auto it = us_.find(ch); it != us_.end()) return it->second;
  return -1;
}

bool FakeLayout::IsDeadKey(std::int16_t scan) const {
  for (char16_t ch : dead_keys)
    if (KeyScan(ch) == scan) return true;
  return false;
}

std::u16string FakeLayout::Utf16OfGbk(std::string_view gbk) const {
  std::u16string out;
  for (std::size_t pos = 0; pos < gbk.size();) {
    const std::size_t n = CharLength(gbk, pos);
    const auto b = static_cast<unsigned char>(gbk[pos]);
    if (n == 1 && b < 0x80) {
      out.push_back(static_cast<char16_t>(b));
    } else if (auto it = gbk_chars.find(std::string(gbk.substr(pos, n))); it != gbk_chars.end()) {
      out += it->second;
    } else {
      out.push_back(u'?');
    }
    pos += n;
  }
  return out;
}

std::vector<CharKeys> FakeLayout::KeysOf(std::span<const std::string_view> chars) const {
  ++keys_asked;
  return KeysOfEachChar(
      *this, chars, [this](char16_t ch) { return KeyScan(ch); },
      [this](std::int16_t scan) { return IsDeadKey(scan); });
}

std::u16string Receive(const FakeLayout& layout, const std::vector<TypingStep>& events,
                       bool caps_lock_at_start) {
  bool shift = false, ctrl = false, alt = false, caps = caps_lock_at_start;
  // The accented letters a few dead keys make.
  static const std::map<std::pair<char16_t, char16_t>, char16_t> kAccented = {
      {{u'\'', u'a'}, u'\u00E1'}, {{u'\'', u'e'}, u'\u00E9'}, {{u'"', u'a'}, u'\u00E4'},
      {{u'^', u'a'}, u'\u00E2'},   {{u'`', u'a'}, u'\u00E0'},   {{u'~', u'n'}, u'\u00F1'}};
  std::u16string text;
  char16_t pending_dead = 0;
  std::vector<char16_t> candidates;
  for (char16_t ch = 0x20; ch < 0x7F; ++ch) candidates.push_back(ch);
  for (const auto& [ch, scan] : layout.overrides) candidates.push_back(ch);

  for (const TypingStep& e : events) {
    if (e.kind == TypingStep::Kind::kDelay) continue;
    if (e.kind == TypingStep::Kind::kUnicode) {
      if (!e.key_up) text.push_back(static_cast<char16_t>(e.code));
      continue;
    }
    const bool down = !e.key_up;
    switch (e.code) {
      case vkey::kShift: shift = down; continue;
      case vkey::kControl: ctrl = down; continue;
      case vkey::kMenu: alt = down; continue;
      case vkey::kCapital:
        if (down) caps = !caps;
        continue;
      case vkey::kTab:
        if (down) text.push_back(u'\t');
        continue;
      default: break;
    }
    if (!down) continue;
    char16_t got = u'\uFFFD';  // a key that gives no character
    const auto dead_or_merged = [&](char16_t ch) {
      if (pending_dead == 0) {
        if (layout.dead_keys.count(ch) == 0) return false;
        pending_dead = ch;
        return true;
      }
      const char16_t dead = std::exchange(pending_dead, 0);
      if (auto it = kAccented.find({dead, ch}); it != kAccented.end()) {
        text.push_back(it->second);
      } else {
        text.push_back(dead);
        if (ch != u' ') text.push_back(ch);
      }
      return true;
    };
    for (char16_t ch : candidates) {
      const std::int16_t scan = layout.KeyScan(ch);
      if (scan == -1 || (scan & 0xFF) != e.code) continue;
      int mods = (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0);
      if (caps && IsAsciiLetter(ch)) mods ^= 1;
      if (((scan >> 8) & 0xFF) == mods) {
        got = ch;
        break;
      }
    }
    if (!dead_or_merged(got)) text.push_back(got);
  }
  return text;
}

}  // namespace tessaly::fake
