#pragma once
// The store file as a document of lines. It keeps the file's bytes and, per line, where the line
// stands and what it means, so a change re-emits every byte it does not touch verbatim, and it
// indexes sections and keys by their ASCII-upper-cased names (keys in their KeyName form), so a
// lookup costs the same in a store of ten cards and one of ten thousand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/secure_wipe.h"

namespace tessaly {

class ProfileDocument {
 public:
  ProfileDocument() = default;
  // Takes the bytes and wipes the text they came in. The document keeps the file's bytes, and
  // the lines it writes, in storage that is wiped when it is freed or replaced (a store's file
  // holds what the cards are enciphered or sealed with).
  explicit ProfileDocument(std::string bytes);
  ~ProfileDocument();
  ProfileDocument(const ProfileDocument&) = default;
  ProfileDocument& operator=(const ProfileDocument&) = default;
  ProfileDocument(ProfileDocument&&) = default;
  ProfileDocument& operator=(ProfileDocument&&) = default;

  // The bytes the document was read from or last adopted.
  std::string_view bytes() const { return base_; }

  // The value of the first entry of key in the section (duplicate sections count as one, in
  // file order): blanks and tabs trimmed, one pair of enclosing quotes removed. nullopt when the
  // section or key is missing, or the entry's line has no "=".
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Every entry line of the section in file order: key (blanks and tabs trimmed) and value as
  // Find reads it ("" for a line without "=").
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
  // The keys of Entries as KeyName gives them.
  std::vector<std::string> EntryNames(std::string_view section) const;

  // A key as the document lists and looks it up: blanks, tabs and full-width spaces removed at
  // both ends. Keys equal in this form, ASCII letter case aside, are one key.
  static std::string KeyName(std::string_view key);
  // The same, as the part of key it is.
  static std::string_view KeyNameView(std::string_view key);

  // Whether text can be written as a section name, a key or a value without changing the
  // meaning of other lines.
  static bool IsWritableSection(std::string_view section);
  static bool IsWritableKey(std::string_view key);
  static bool IsWritableValue(std::string_view value);

  // Changes; callers check the names with the IsWritable functions first.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  void Delete(std::string_view section, std::string_view key);
  void RenameKey(std::string_view section, std::string_view old_key, std::string_view new_key);
  void ReplaceEntries(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& entries);

  // The file's bytes with every change made so far.
  std::string Serialize() const;
  // Makes a copy of text, which must be what Serialize just returned, the document's bytes.
  void Adopt(std::string_view text);

 private:
  enum class Kind : std::uint8_t { kOther, kHeader, kEntry };
  static constexpr std::int32_t kNil = -1;
  static constexpr std::int32_t kUnknown = -2;

  // A line's text is followed in the same buffer by its terminator, kept byte for byte: CR LF, LF,
  // CR, or any of them after further CRs; none only on the last line.
  struct Line {
    std::uint32_t offset = 0;  // of the line's text, in base_ or (owned) in pool_
    std::uint32_t length = 0;  // of the text without its terminator
    std::uint32_t term_length = 0;
    std::uint32_t key_offset = 0, key_length = 0, value_offset = 0;  // within the text
    std::int32_t prev = kNil, next = kNil;
    std::int32_t dup_next = kNil;  // next entry of the same section and key, in file order
    std::int32_t section = kNil;
    Kind kind = Kind::kOther;
    bool owned = false;
    bool has_equals = false;
  };

  // Keyed by the upper-cased name (AsciiUpper), found by any spelling of it without making the
  // upper-cased copy: the hash and the comparison fold ASCII letters as they go, GBK trail bytes
  // left alone, as AsciiUpper does.
  struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using FoldedMap = std::unordered_map<std::string, std::int32_t, FoldedHash, FoldedEqual>;

  struct Section {
    std::vector<std::int32_t> headers;                   // in file order
    FoldedMap keys;                                      // upper-cased key -> first entry
    std::int32_t last_entry = kNil;                      // kUnknown after it was deleted
  };

  void Parse();
  std::string_view Text(const Line& line) const;
  std::string_view Terminator(const Line& line) const;
  void SetOwnedText(Line& line, std::string_view text, std::string_view terminator);
  std::string_view Key(const Line& line) const;
  std::string ReadValue(const Line& line) const;
  std::int32_t FindSection(std::string_view name) const;
  std::int32_t FindEntry(std::int32_t section, std::string_view key) const;
  std::int32_t AddSection(std::string_view name, std::int32_t header);
  void IndexEntry(std::int32_t section, std::int32_t id);
  void ReindexSection(std::int32_t section);
  std::vector<std::int32_t> SectionLines(std::int32_t section, Kind kind) const;
  std::int32_t InsertionPoint(std::int32_t section);
  std::int32_t NewLine(std::string_view text, Kind kind, std::int32_t section);
  void SetEntryText(std::int32_t id, std::string_view key, std::string_view rest, bool has_equals);
  void LinkAfter(std::int32_t anchor, std::int32_t id);
  void Unlink(std::int32_t id);
  std::int32_t AppendSection(std::string_view name);

  WipedString base_;
  WipedString pool_;  // texts of changed and new lines until the next Adopt
  std::vector<Line> lines_;
  std::int32_t head_ = kNil, tail_ = kNil;
  std::size_t unlinked_ = 0;
  std::vector<Section> sections_;
  FoldedMap section_ids_;  // upper-cased name -> section
};

}  // namespace tessaly
