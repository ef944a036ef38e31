#pragma once
// KWB.ini: an initialisation-style GBK file read and written by the profile rules, every change
// an atomic replacement of the whole file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/store/file_io.h"

namespace tessaly {

namespace sealed {
class StoreKey;
}

// Section and key names of the store (GBK literals).
namespace sec {
inline constexpr const char kSerial[] = "序列号";
inline constexpr const char kData[] = "数据";
inline constexpr const char kSeparator[] = "分隔符";
inline constexpr const char kRows[] = "行数";
inline constexpr const char kCols[] = "列数";
inline constexpr const char kRowHeight[] = "行高";
inline constexpr const char kColWidth[] = "列宽";
inline constexpr const char kConfig[] = "配置";
inline constexpr const char kOutput[] = "输出";
// The card last used with each window, keyed by a keyed hash of the window's title
// (core/store/window_cards.h).
inline constexpr const char kWindowCards[] = "窗口卡片";
}  // namespace sec

// The seven card sections, in the order a delete removes them.
inline constexpr const char* kCardSections[] = {sec::kSerial, sec::kData,      sec::kRows,
                                               sec::kCols,   sec::kRowHeight, sec::kColWidth,
                                               sec::kSeparator};

inline constexpr const char kTrue[] = "真";
inline constexpr const char kFalse[] = "假";
inline bool IsTrueText(std::string_view v) { return v == kTrue; }
inline const char* BoolText(bool b) { return b ? kTrue : kFalse; }

class ProfileDocument;

// message, and on the next line why the file failed when that is known ("" for kNone): how every
// refused read or change of a file is told.
std::string WithFaultReason(std::string_view message, const fileio::Fault& fault);

// Whether the bytes are text in another encoding than GBK, as an editor may save the store: a
// UTF-16 byte-order mark, a zero byte (UTF-16 or UTF-32 without a mark), or valid UTF-8 that
// holds non-ASCII characters (a UTF-8 byte-order mark alone does not count). Read as GBK such a
// file has none of the store's sections, and writing GBK lines into it would leave a file in two
// encodings. A GBK store cannot pass for UTF-8: its section names are never valid UTF-8.
bool IsNotGbkText(std::string_view bytes);

// What the store file is to the reads and writes.
enum class StoreCondition {
  kMissing,     // no file: a first start
  kReadable,
  kUnreadable,  // there, but its bytes cannot be read
  kNotGbk,      // IsNotGbkText
};

// The card names of the store, shared with the store's cache: taking the list costs the same for
// ten cards or ten thousand, and a list once taken stays as it was when the store changes.
class CardNameList {
 public:
  CardNameList() = default;
  explicit CardNameList(std::shared_ptr<const std::vector<std::string>> names)
      : names_(std::move(names)) {}

  const std::vector<std::string>& vector() const { return names_ ? *names_ : Empty(); }
  operator const std::vector<std::string>&() const { return vector(); }
  std::vector<std::string>::const_iterator begin() const { return vector().begin(); }
  std::vector<std::string>::const_iterator end() const { return vector().end(); }
  std::size_t size() const { return vector().size(); }
  bool empty() const { return vector().empty(); }
  const std::string& operator[](std::size_t i) const { return vector()[i]; }
  const std::string& at(std::size_t i) const { return vector().at(i); }
  const std::string& front() const { return vector().front(); }
  friend bool operator==(const CardNameList& a, const std::vector<std::string>& b) {
    return a.vector() == b;
  }

 private:
  static const std::vector<std::string>& Empty() {
    static const std::vector<std::string> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<std::string>> names_;
};

// The card list's spelling of card names. A card's sections may spell its name in other letter
// case; its [数据] and [序列号] values are sealed and opened under the list's spelling, the one
// the card view reads them by.
class CardListSpelling {
 public:
  // card_names: the [数据] entries' names in file order (CardStore::ListCardNames).
  explicit CardListSpelling(const std::vector<std::string>& card_names);
  // The spelling of the first [数据] entry that names name, or name itself when none does.
  const std::string& Of(const std::string& name) const;

 private:
  std::unordered_map<std::string, std::string> names_;  // by AsciiUpper
};

// A set of changes applied to the store as one atomic replacement.
class StoreBatch {
 public:
  StoreBatch& Write(std::string section, std::string key, std::string value);
  StoreBatch& Delete(std::string section, std::string key);
  // Renames the key in the given sections only (the entry keeps its line).
  StoreBatch& RenameKey(std::string section, std::string old_key, std::string new_key);
  // Replaces every entry of the section by these, in this order.
  StoreBatch& ReplaceSectionEntries(std::string section,
                                    std::vector<std::pair<std::string, std::string>> entries);
  // On a protected store: the key this batch's card set is sealed with (the session's, or for a
  // batch that writes a new key's header, that key); without one a protected store takes only
  // changes of its settings. key must outlive the Apply.
  StoreBatch& SealWith(const sealed::StoreKey& key) {
    seal_key_ = &key;
    return *this;
  }
  // For a batch that writes a new key's header: the key that opens the store as it is before
  // the change (the session's). Without it the seal key must.
  StoreBatch& OpenWith(const sealed::StoreKey& key) {
    open_key_ = &key;
    return *this;
  }
  // The card set as it is now, changed outside the program or not, is sealed as the program's:
  // for the login that has just told the user so.
  StoreBatch& AcceptOutsideChanges() {
    accept_outside_changes_ = true;
    return *this;
  }
  bool empty() const { return ops_.empty(); }
  const sealed::StoreKey* seal_key() const { return seal_key_; }
  const sealed::StoreKey* open_key() const { return open_key_ != nullptr ? open_key_ : seal_key_; }
  bool accepts_outside_changes() const { return accept_outside_changes_; }

  struct Op {
    enum Kind { kWrite, kDelete, kRename, kReplaceSection } kind;
    std::string section, key, value;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const std::vector<Op>& ops() const { return ops_; }

 private:
  std::vector<Op> ops_;
  const sealed::StoreKey* seal_key_ = nullptr;
  const sealed::StoreKey* open_key_ = nullptr;
  bool accept_outside_changes_ = false;
};

// The file layer of a store: where it takes the file's stamp, its bytes, its replacement and the
// current time from, the platform's (fileio::GetStamp, ReadAll, ReplaceAtomically, NowNs) where a
// function is left empty. Tests set their own to put several changes of the file into one tick of
// its clock, or to make a read or a write fail as a disk or another program would.
struct StoreFiles {
  std::function<std::optional<fileio::Stamp>(const std::filesystem::path&)> stamp;
  std::function<std::int64_t()> now;
  std::function<std::optional<std::string>(const std::filesystem::path&, fileio::Fault*)> read;
  std::function<bool(const std::filesystem::path&, const std::string&, fileio::Fault*)> replace;
  // How long a change waits for the write lock that another writer holds before it is refused.
  std::chrono::milliseconds lock_wait = kDefaultLockWait;
  static constexpr std::chrono::milliseconds kDefaultLockWait{3000};
};

class CardStore {
 public:
  explicit CardStore(std::filesystem::path path, StoreFiles files = {});
  ~CardStore();
  CardStore(const CardStore&) = delete;
  CardStore& operator=(const CardStore&) = delete;

  const std::filesystem::path& StoreFilePath() const { return path_; }
  bool Exists() const;
  // A store that is unreadable or not GBK reads as empty (every read gives its default) and
  // refuses every change, so that nothing is written over what cannot be understood.
  StoreCondition Condition() const;
  // Why the last read of the file or the last change failed (kNone when it was not the file's
  // doing: a name that cannot be stored, a change that could not be sealed). Tells the user
  // "in use", "read-only" or "no space" instead of a bare failure.
  const fileio::Fault& LastFault() const { return last_fault_; }

  // Empty section or key gives "" (the default is not used).
  std::string ReadStoreValue(std::string_view section, std::string_view key,
                             std::string_view default_value = "") const;
  // The stored value, or nullopt where ReadStoreValue would give its default.
  std::optional<std::string> FindStoreValue(std::string_view section, std::string_view key) const;
  // Each returns whether the store now holds the change: false when the file could not be
  // replaced (the old file stays intact), its write lock was not had within the files'
  // lock_wait (LastFault kInUse), or a name cannot be stored (empty, a line break, "=" in a key, "]" in a section).
  // Under the lock the file is read afresh, the change applied to what it holds and the file
  // replaced, so a change written meanwhile by another process is kept, never overwritten.
  // A change that leaves the bytes as they are writes nothing.
  bool WriteStoreValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteStoreKey(std::string_view section, std::string_view key);
  bool Apply(const StoreBatch& batch);
  // What ApplyBuilt did.
  enum class Built { kWritten, kDeclined, kNotWritten };
  // A change made of what the file holds when it is written, for a batch built from many reads
  // (every card enciphered again): takes the write lock, reads the file afresh and calls build
  // with this store, whose reads then give that file. build fills the batch or returns false to
  // write nothing (kDeclined); the batch is applied as Apply does, and `written`, when given,
  // runs after the replacement, all under the one hold, so no other writer's change made
  // meanwhile is undone. Slow work that does not depend on the file (a key derivation) belongs
  // before the call: every other writer waits while the lock is held. kNotWritten as Apply
  // refuses, the lock not had within the files' lock_wait included.
  Built ApplyBuilt(const std::function<bool(const CardStore& fresh, StoreBatch& batch)>& build,
                   const std::function<void()>& written = {});
  // The store's write lock, waited for as a change waits, for a write that goes round the store
  // (a restore's copy over the file).
  fileio::WriteLock LockForWriting() const;
  // Every entry of [数据], in file order, each name as a lookup finds it
  // (ProfileDocument::KeyName: blanks, tabs and full-width spaces trimmed at both ends).
  CardNameList ListCardNames() const;
  // Whether a card of this name is listed, ASCII letter case aside (two such names are one key).
  bool HasCardNamed(std::string_view name) const;
  // Every entry of a section, in file order: key as written (blanks and tabs trimmed) and value
  // as ReadStoreValue reads it, whole.
  std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view section) const;

 private:
  // Cached, validated by size and modification time; `fresh` compares the bytes whatever the
  // stamp says.
  const ProfileDocument* Load(bool fresh = false) const;
  std::optional<fileio::Stamp> Stamp() const;
  // The file's bytes through the file layer; LastFault says why when they cannot be read.
  std::optional<std::string> ReadFile() const;
  // Whether a file of this stamp can no longer change without its stamp changing too.
  bool IsSettled(const fileio::Stamp& stamp) const;
  std::filesystem::path path_;
  StoreFiles files_;
  mutable fileio::Fault last_fault_;
  bool lock_held_ = false;  // by ApplyBuilt, whose Apply then takes no second hold
  struct Cache;
  mutable std::unique_ptr<Cache> cache_;
};

}  // namespace tessaly
