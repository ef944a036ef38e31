#include "core/store/profile.h"

#include <cstring>

#include "core/text/gbk.h"

namespace tessaly {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

constexpr std::string_view kNewLineEnd = "\r\n";

// The first "]" that is a character of its own: a GBK trail byte may have the same value.
std::size_t FindClosingBracket(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == ']') return i;
  }
  return std::string_view::npos;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsKeySpace(std::string_view text, std::size_t pos) {
  return IsBlank(text[pos]) || (pos + 1 < text.size() && text[pos] == '\xA1' &&
                                text[pos + 1] == '\xA1');
}

// The folded form a key is indexed under.
std::string KeyIndex(std::string_view key) { return AsciiUpper(ProfileDocument::KeyName(key)); }

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string ProfileDocument::KeyName(std::string_view key) { return std::string(KeyNameView(key)); }

std::string_view ProfileDocument::KeyNameView(std::string_view key) {
  // Blanks go first byte by byte, as the line is read: a lead byte without its trail byte before a
  // blank would otherwise take the blank as its trail byte, and the key written without that blank
  // would not be found again. Then walked forward by characters: A1 A1 at the end may be a trail
  // byte and a lone A1.
  const std::string_view name = TrimBlanks(key);
  std::size_t begin = name.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = CharLength(name, i);
    if (!IsKeySpace(name, i)) {
      if (begin == name.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  return begin < end ? name.substr(begin, end - begin) : std::string_view();
}

ProfileDocument::ProfileDocument(std::string bytes) : base_(bytes.data(), bytes.size()) {
  SecureWipe(bytes);
  Parse();
}

ProfileDocument::~ProfileDocument() {
  WipeAll(base_);
  WipeAll(pool_);
}

std::string_view ProfileDocument::Text(const Line& line) const {
  const WipedString& store = line.owned ? pool_ : base_;
  return std::string_view(store.data() + line.offset, line.length);
}

std::string_view ProfileDocument::Terminator(const Line& line) const {
  const WipedString& store = line.owned ? pool_ : base_;
  return std::string_view(store.data() + line.offset + line.length, line.term_length);
}

void ProfileDocument::SetOwnedText(Line& line, std::string_view text,
                                   std::string_view terminator) {
  // Both may point into pool_, which the append can move.
  WipedString whole;
  whole.reserve(text.size() + terminator.size());
  whole.append(text).append(terminator);
  line.offset = static_cast<std::uint32_t>(pool_.size());
  line.length = static_cast<std::uint32_t>(text.size());
  line.term_length = static_cast<std::uint32_t>(terminator.size());
  line.owned = true;
  pool_ += whole;
}

std::string_view ProfileDocument::Key(const Line& line) const {
  return Text(line).substr(line.key_offset, line.key_length);
}

std::string ProfileDocument::ReadValue(const Line& line) const {
  if (!line.has_equals) return {};
  std::string_view value = TrimBlanks(Text(line).substr(line.value_offset));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

void ProfileDocument::Parse() {
  lines_.clear();
  sections_.clear();
  section_ids_.clear();
  WipeAll(pool_);
  head_ = tail_ = kNil;
  unlinked_ = 0;
  lines_.reserve(base_.size() / 48 + 4);

  const char* data = base_.data();
  const std::size_t size = base_.size();
  std::int32_t current = kNil;
  // CR LF, LF and CR each end a line, and CRs before any of them belong to the same line end
  // (a tool that converted the line ends twice leaves CR CR LF): a value never keeps a CR.
  std::size_t lf = 0;  // the next LF at or after pos, or size
  bool lf_known = false;
  for (std::size_t pos = 0; pos < size;) {
    if (!lf_known || lf < pos) {
      const void* found = std::memchr(data + pos, '\n', size - pos);
      lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
      lf_known = true;
    }
    const void* cr = std::memchr(data + pos, '\r', lf - pos);
    const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : lf;
    std::size_t next = end;
    while (next < size && data[next] == '\r') ++next;
    if (next < size && data[next] == '\n') ++next;
    Line line;
    line.offset = static_cast<std::uint32_t>(pos);
    line.length = static_cast<std::uint32_t>(end - pos);
    line.term_length = static_cast<std::uint32_t>(next - end);
    const auto id = static_cast<std::int32_t>(lines_.size());
    line.prev = tail_;
    lines_.push_back(line);
    if (tail_ == kNil) {
      head_ = id;
    } else {
      lines_[tail_].next = id;
    }
    tail_ = id;

    Line& l = lines_.back();
    const std::string_view text(data + pos, end - pos);
    std::size_t p = pos == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (p < text.size() && IsBlank(text[p])) ++p;
    pos = next;
    if (p == text.size() || text[p] == ';') continue;
    if (text[p] == '[') {
      const std::size_t close = FindClosingBracket(text, p + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = TrimBlanks(text.substr(p + 1, close - p - 1));
        l.kind = Kind::kHeader;
        current = AddSection(name, id);
        l.section = current;
        continue;
      }
      // An unclosed header (a hand edit gone wrong) is no entry either: its key could never be
      // written back, so a change of the whole section would fail on it. Kept as it stands.
      continue;
    }
    if (current == kNil) continue;
    const std::size_t eq = text.find('=', p);
    const std::size_t key_end = eq == std::string_view::npos ? text.size() : eq;
    const std::string_view key = TrimBlanks(text.substr(p, key_end - p));
    l.kind = Kind::kEntry;
    l.section = current;
    l.key_offset = static_cast<std::uint32_t>(p);
    l.key_length = static_cast<std::uint32_t>(key.size());
    l.has_equals = eq != std::string_view::npos;
    l.value_offset = static_cast<std::uint32_t>(l.has_equals ? eq + 1 : text.size());
    IndexEntry(current, id);
    sections_[current].last_entry = id;
  }
}

std::int32_t ProfileDocument::AddSection(std::string_view name, std::int32_t header) {
  auto [it, added] =
      section_ids_.try_emplace(AsciiUpper(name), static_cast<std::int32_t>(sections_.size()));
  if (added) sections_.emplace_back();
  sections_[it->second].headers.push_back(header);
  return it->second;
}

void ProfileDocument::IndexEntry(std::int32_t section, std::int32_t id) {
  auto [it, added] = sections_[section].keys.try_emplace(KeyIndex(Key(lines_[id])), id);
  if (added) return;
  std::int32_t last = it->second;
  while (lines_[last].dup_next != kNil) last = lines_[last].dup_next;
  lines_[last].dup_next = id;
}

std::size_t ProfileDocument::FoldedHash::operator()(std::string_view text) const {
  std::uint64_t h = 1469598103934665603ULL;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    for (std::size_t j = 0; j < n; ++j) {
      const char c = n == 1 ? FoldAscii(text[i]) : text[i + j];
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    i += n;
  }
  return static_cast<std::size_t>(h);
}

bool ProfileDocument::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  // Equal up to i, the two share their character boundaries up to i too.
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = CharLength(a, i);
    if (n == 1 ? FoldAscii(a[i]) != FoldAscii(b[i]) : a.substr(i, n) != b.substr(i, n)) {
      return false;
    }
    i += n;
  }
  return true;
}

std::int32_t ProfileDocument::FindSection(std::string_view name) const {
  const auto it = section_ids_.find(TrimBlanks(name));
  return it == section_ids_.end() ? kNil : it->second;
}

std::int32_t ProfileDocument::FindEntry(std::int32_t section, std::string_view key) const {
  if (section == kNil) return kNil;
  const auto& keys = sections_[section].keys;
  const auto it = keys.find(KeyNameView(key));
  return it == keys.end() ? kNil : it->second;
}

std::vector<std::int32_t> ProfileDocument::SectionLines(std::int32_t section, Kind kind) const {
  std::vector<std::int32_t> ids;
  if (section == kNil) return ids;
  for (std::int32_t header : sections_[section].headers) {
    for (std::int32_t id = lines_[header].next; id != kNil && lines_[id].kind != Kind::kHeader;
         id = lines_[id].next) {
      if (lines_[id].kind == kind) ids.push_back(id);
    }
  }
  return ids;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section,
                                                 std::string_view key) const {
  const std::int32_t id = FindEntry(FindSection(section), key);
  if (id == kNil || !lines_[id].has_equals) return std::nullopt;
  return ReadValue(lines_[id]);
}

std::vector<std::pair<std::string, std::string>> ProfileDocument::Entries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::int32_t id : SectionLines(FindSection(section), Kind::kEntry)) {
    entries.emplace_back(std::string(Key(lines_[id])), ReadValue(lines_[id]));
  }
  return entries;
}

std::vector<std::string> ProfileDocument::EntryNames(std::string_view section) const {
  std::vector<std::string> names;
  for (std::int32_t id : SectionLines(FindSection(section), Kind::kEntry)) {
    names.push_back(KeyName(Key(lines_[id])));
  }
  return names;
}

bool ProfileDocument::IsWritableSection(std::string_view section) {
  const std::string_view name = TrimBlanks(section);
  if (name.empty() || HasLineBreak(name)) return false;
  // The header is written as "[name]", and it must close at that bracket: not before it, and not
  // after a name ending in a lone lead byte, which would take the bracket as its trail byte.
  const std::string header = std::string(name) + "]";
  return FindClosingBracket(header, 0) == name.size();
}

bool ProfileDocument::IsWritableKey(std::string_view key) {
  const std::string_view name = TrimBlanks(key);
  return !KeyName(name).empty() && !HasLineBreak(name) &&
         name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

bool ProfileDocument::IsWritableValue(std::string_view value) { return !HasLineBreak(value); }

std::int32_t ProfileDocument::NewLine(std::string_view text, Kind kind, std::int32_t section) {
  Line line;
  SetOwnedText(line, text, kNewLineEnd);
  line.kind = kind;
  line.section = section;
  lines_.push_back(line);
  return static_cast<std::int32_t>(lines_.size() - 1);
}

void ProfileDocument::SetEntryText(std::int32_t id, std::string_view key, std::string_view rest,
                                   bool has_equals) {
  // key and rest may point into pool_, which the append below can move.
  WipedString text(key);
  if (has_equals) {
    text += '=';
    text += rest;
  }
  Line& line = lines_[id];
  SetOwnedText(line, text, Terminator(line));
  line.key_offset = 0;
  line.key_length = static_cast<std::uint32_t>(key.size());
  line.has_equals = has_equals;
  line.value_offset = static_cast<std::uint32_t>(has_equals ? key.size() + 1 : key.size());
}

void ProfileDocument::LinkAfter(std::int32_t anchor, std::int32_t id) {
  Line& line = lines_[id];
  if (anchor == kNil) {
    line.prev = kNil;
    line.next = head_;
    if (head_ != kNil) lines_[head_].prev = id;
    head_ = id;
    if (tail_ == kNil) tail_ = id;
    return;
  }
  // Only the last line can lack a line break; one is needed once a line follows it. Any other
  // line end, a lone CR included, stays as it is.
  Line& before = lines_[anchor];
  if (before.term_length == 0) SetOwnedText(before, Text(before), kNewLineEnd);
  line.prev = anchor;
  line.next = lines_[anchor].next;
  if (line.next != kNil) {
    lines_[line.next].prev = id;
  } else {
    tail_ = id;
  }
  lines_[anchor].next = id;
}

void ProfileDocument::Unlink(std::int32_t id) {
  Line& line = lines_[id];
  if (line.prev != kNil) {
    lines_[line.prev].next = line.next;
  } else {
    head_ = line.next;
  }
  if (line.next != kNil) {
    lines_[line.next].prev = line.prev;
  } else {
    tail_ = line.prev;
  }
  line.prev = line.next = kNil;
  ++unlinked_;
}

std::int32_t ProfileDocument::AppendSection(std::string_view name) {
  const auto section = static_cast<std::int32_t>(sections_.size());
  sections_.emplace_back();
  section_ids_.emplace(AsciiUpper(name), section);
  const std::int32_t header = NewLine("[" + std::string(name) + "]", Kind::kHeader, section);
  LinkAfter(tail_, header);
  sections_[section].headers.push_back(header);
  return section;
}

std::int32_t ProfileDocument::InsertionPoint(std::int32_t section) {
  Section& sec = sections_[section];
  if (sec.last_entry == kUnknown) {
    sec.last_entry = kNil;
    for (std::int32_t id = tail_; id != kNil; id = lines_[id].prev) {
      if (lines_[id].kind == Kind::kEntry && lines_[id].section == section) {
        sec.last_entry = id;
        break;
      }
    }
  }
  return sec.last_entry != kNil ? sec.last_entry : sec.headers.front();
}

void ProfileDocument::Write(std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::string_view name = TrimBlanks(section);
  std::int32_t s = FindSection(name);
  if (s == kNil) s = AppendSection(name);
  if (const std::int32_t id = FindEntry(s, key); id != kNil) {
    // The entry keeps its line, its terminator and the spelling of its key.
    SetEntryText(id, std::string(Key(lines_[id])), value, true);
    return;
  }
  const std::int32_t id = NewLine({}, Kind::kEntry, s);
  SetEntryText(id, TrimBlanks(key), value, true);
  LinkAfter(InsertionPoint(s), id);
  IndexEntry(s, id);
  sections_[s].last_entry = id;
}

void ProfileDocument::Delete(std::string_view section, std::string_view key) {
  const std::int32_t s = FindSection(section);
  const std::int32_t id = FindEntry(s, key);
  if (id == kNil) return;
  Section& sec = sections_[s];
  const std::string folded = KeyIndex(Key(lines_[id]));
  if (lines_[id].dup_next != kNil) {
    sec.keys[folded] = lines_[id].dup_next;
  } else {
    sec.keys.erase(folded);
  }
  if (sec.last_entry == id) sec.last_entry = kUnknown;
  Unlink(id);
}

void ProfileDocument::RenameKey(std::string_view section, std::string_view old_key,
                                std::string_view new_key) {
  const std::int32_t s = FindSection(section);
  const std::int32_t first = FindEntry(s, old_key);
  if (first == kNil) return;
  const std::string name(TrimBlanks(new_key));
  for (std::int32_t id = first; id != kNil; id = lines_[id].dup_next) {
    const Line& line = lines_[id];
    const std::string rest(Text(line).substr(line.value_offset));
    SetEntryText(id, name, rest, line.has_equals);
  }
  ReindexSection(s);
}

void ProfileDocument::ReindexSection(std::int32_t section) {
  Section& sec = sections_[section];
  sec.keys.clear();
  sec.last_entry = kNil;
  for (std::int32_t id : SectionLines(section, Kind::kEntry)) {
    lines_[id].dup_next = kNil;
    IndexEntry(section, id);
    sec.last_entry = id;
  }
}

void ProfileDocument::ReplaceEntries(
    std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string_view name = TrimBlanks(section);
  std::int32_t s = FindSection(name);
  if (s == kNil) {
    if (entries.empty()) return;
    s = AppendSection(name);
  }
  const std::vector<std::int32_t> old = SectionLines(s, Kind::kEntry);
  // The new entries take the place of the first old one; comments and blank lines stay put.
  std::int32_t anchor = old.empty() ? InsertionPoint(s) : lines_[old.front()].prev;
  for (std::int32_t id : old) Unlink(id);
  Section& sec = sections_[s];
  sec.keys.clear();
  sec.last_entry = kNil;
  for (const auto& [key, value] : entries) {
    const std::int32_t id = NewLine({}, Kind::kEntry, s);
    SetEntryText(id, TrimBlanks(key), value, true);
    LinkAfter(anchor, id);
    IndexEntry(s, id);
    anchor = id;
    sections_[s].last_entry = id;
  }
}

std::string ProfileDocument::Serialize() const {
  std::string out;
  out.reserve(base_.size() + pool_.size() + 2);
  for (std::int32_t id = head_; id != kNil; id = lines_[id].next) {
    const Line& line = lines_[id];
    out.append(Text(line));
    out.append(Terminator(line));
  }
  return out;
}

void ProfileDocument::Adopt(std::string_view text) {
  // Wiped whole first: a shorter text would leave the end of the old bytes in the storage.
  WipeAll(base_);
  base_.assign(text);
  // Lines cut out by deletes and reorders stay in lines_ until a fresh parse drops them.
  if (unlinked_ > 64 && unlinked_ > lines_.size() / 2) {
    Parse();
    return;
  }
  std::size_t pos = 0;
  for (std::int32_t id = head_; id != kNil; id = lines_[id].next) {
    Line& line = lines_[id];
    line.offset = static_cast<std::uint32_t>(pos);
    line.owned = false;
    pos += line.length + line.term_length;
  }
  WipeAll(pool_);
}

}  // namespace tessaly
