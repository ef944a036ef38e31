// The profile document on any bytes: a parse serializes back to the same bytes, and after a run
// of writes, deletes, renames and section replacements chosen by the input, the changed document
// reads the same as a fresh parse of what it serializes to.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/card_store.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "fuzz_check.h"

namespace tessaly {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Candidate section names: whatever stands between "[" and "]" on a line, and the store's own.
std::vector<std::string> SectionNames(std::string_view bytes) {
  std::vector<std::string> names(std::begin(kCardSections), std::end(kCardSections));
  names.emplace_back(sec::kConfig);
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = TrimBlanks(bytes.substr(pos, end - pos));
    if (!line.empty() && line.front() == '[') {
      const std::size_t close = line.find(']');
      names.emplace_back(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
    }
    pos = end + 1;
  }
  return names;
}

// The value as a read gives back what a write stored.
std::optional<std::string> ReadForm(const std::string& value) {
  return ProfileDocument("[s]\nk=" + value + "\n").Find("s", "k");
}

bool SameKey(std::string_view a, std::string_view b) {
  return AsciiUpper(TrimBlanks(a)) == AsciiUpper(TrimBlanks(b));
}

class Script {
 public:
  Script(FuzzedDataProvider& in, std::vector<std::string> sections)
      : in_(in), sections_(std::move(sections)) {}

  std::string Section() {
    if (in_.ConsumeBool()) return in_.ConsumeRandomLengthString(12);
    return sections_[in_.ConsumeIntegralInRange<std::size_t>(0, sections_.size() - 1)];
  }
  std::string Key(const ProfileDocument& doc, const std::string& section) {
    const auto entries = doc.Entries(section);
    if (entries.empty() || in_.ConsumeBool()) return in_.ConsumeRandomLengthString(12);
    return entries[in_.ConsumeIntegralInRange<std::size_t>(0, entries.size() - 1)].first;
  }
  std::string Value() { return in_.ConsumeRandomLengthString(24); }

 private:
  FuzzedDataProvider& in_;
  std::vector<std::string> sections_;
};

}  // namespace
}  // namespace tessaly

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessaly::ProfileDocument;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ProfileDocument doc(bytes);
  FUZZ_CHECK(doc.Serialize() == bytes);

  std::vector<std::string> names = tessaly::SectionNames(bytes);
  FuzzedDataProvider in(data, size);
  tessaly::Script script(in, names);
  const int steps = in.ConsumeIntegralInRange(0, 12);
  for (int step = 0; step < steps && in.remaining_bytes() > 0; ++step) {
    const std::string section = script.Section();
    if (!ProfileDocument::IsWritableSection(section)) continue;
    names.push_back(section);
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        const std::string key = script.Key(doc, section);
        const std::string value = script.Value();
        if (!ProfileDocument::IsWritableKey(key) || !ProfileDocument::IsWritableValue(value)) break;
        doc.Write(section, key, value);
        FUZZ_CHECK(doc.Find(section, key) == tessaly::ReadForm(value));
        break;
      }
      case 1:
        doc.Delete(section, script.Key(doc, section));
        break;
      case 2: {
        const std::string old_key = script.Key(doc, section);
        const std::string new_key = script.Key(doc, section);
        if (!ProfileDocument::IsWritableKey(new_key)) break;
        bool new_is_free = true;
        for (const auto& entry : doc.Entries(section)) {
          if (tessaly::SameKey(entry.first, new_key)) new_is_free = false;
        }
        const std::optional<std::string> before = doc.Find(section, old_key);
        doc.RenameKey(section, old_key, new_key);
        if (new_is_free) FUZZ_CHECK(doc.Find(section, new_key) == before);
        if (!tessaly::SameKey(old_key, new_key)) FUZZ_CHECK(!doc.Find(section, old_key));
        break;
      }
      default: {
        std::vector<std::pair<std::string, std::string>> entries;
        const int count = in.ConsumeIntegralInRange(0, 4);
        for (int k = 0; k < count; ++k) {
          std::string key = script.Key(doc, section);
          std::string value = script.Value();
          if (ProfileDocument::IsWritableKey(key) && ProfileDocument::IsWritableValue(value)) {
            entries.emplace_back(std::move(key), std::move(value));
          }
        }
        doc.ReplaceEntries(section, entries);
        const auto now = doc.Entries(section);
        FUZZ_CHECK(now.size() == entries.size());
        for (std::size_t k = 0; k < now.size() && k < entries.size(); ++k) {
          FUZZ_CHECK(now[k].first == tessaly::TrimBlanks(entries[k].first));
          FUZZ_CHECK(now[k].second == tessaly::ReadForm(entries[k].second).value_or(""));
        }
        break;
      }
    }
  }

  // The changed document and a fresh parse of its bytes must read alike, section by section.
  const std::string written = doc.Serialize();
  const ProfileDocument fresh(written);
  FUZZ_CHECK(fresh.Serialize() == written);
  std::set<std::string> seen;
  for (const std::string& section : names) {
    if (!seen.insert(tessaly::AsciiUpper(section)).second) continue;
    const auto entries = doc.Entries(section);
    FUZZ_CHECK(fresh.Entries(section) == entries);
    FUZZ_CHECK(fresh.EntryNames(section) == doc.EntryNames(section));
    for (const auto& entry : entries) FUZZ_CHECK(fresh.Find(section, entry.first) == doc.Find(section, entry.first));
  }
  doc.Adopt(written);
  FUZZ_CHECK(doc.Serialize() == written);
  return 0;
}
