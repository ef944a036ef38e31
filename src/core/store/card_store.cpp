#include "core/store/card_store.h"

#include <algorithm>

#include "core/store/file_io.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

StoreBatch& StoreBatch::Write(std::string section, std::string key, std::string value) {
  ops_.push_back({Op::kWrite, std::move(section), std::move(key), std::move(value), {}});
  return *this;
}

StoreBatch& StoreBatch::Delete(std::string section, std::string key) {
  ops_.push_back({Op::kDelete, std::move(section), std::move(key), {}, {}});
  return *this;
}

StoreBatch& StoreBatch::RenameKey(std::string section, std::string old_key, std::string new_key) {
  ops_.push_back({Op::kRename, std::move(section), std::move(old_key), std::move(new_key), {}});
  return *this;
}

StoreBatch& StoreBatch::ReplaceSectionEntries(
    std::string section, std::vector<std::pair<std::string, std::string>> entries) {
  ops_.push_back({Op::kReplaceSection, std::move(section), {}, {}, std::move(entries)});
  return *this;
}

CardListSpelling::CardListSpelling(const std::vector<std::string>& card_names) {
  for (const std::string& name : card_names) names_.emplace(AsciiUpper(name), name);
}

const std::string& CardListSpelling::Of(const std::string& name) const {
  const auto found = names_.find(AsciiUpper(name));
  return found == names_.end() ? name : found->second;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text) {
  const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    if (i >= text.size()) return false;
    const auto b = static_cast<unsigned char>(text[i]);
    return b >= lo && b <= hi;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n;
    if (b < 0x80) {
      n = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      if (!cont(i + 1)) return false;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
      if (!cont(i + 1, lo, hi) || !cont(i + 2)) return false;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
      if (!cont(i + 1, lo, hi) || !cont(i + 2) || !cont(i + 3)) return false;
    } else {
      return false;
    }
    i += n;
  }
  return true;
}

bool IsValid(const StoreBatch::Op& op) {
  using Op = StoreBatch::Op;
  if (!ProfileDocument::IsWritableSection(op.section)) return false;
  switch (op.kind) {
    case Op::kWrite:
      return ProfileDocument::IsWritableKey(op.key) && ProfileDocument::IsWritableValue(op.value);
    case Op::kDelete:
      return ProfileDocument::IsWritableKey(op.key);
    case Op::kRename:
      return ProfileDocument::IsWritableKey(op.key) && ProfileDocument::IsWritableKey(op.value);
    case Op::kReplaceSection:
      for (const auto& [key, value] : op.entries) {
        if (!ProfileDocument::IsWritableKey(key) || !ProfileDocument::IsWritableValue(value)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

}  // namespace

std::string WithFaultReason(std::string_view message, const fileio::Fault& fault) {
  std::string text(message);
  const std::string reason = fileio::FaultReason(fault);
  if (!reason.empty()) text.append("\r\n").append(reason);
  return text;
}

bool IsNotGbkText(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  if (bytes.find('\0') != std::string_view::npos) return true;
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  const bool non_ascii = std::any_of(bytes.begin(), bytes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return non_ascii && IsValidUtf8(bytes);
}

struct CardStore::Cache {
  std::unique_ptr<ProfileDocument> doc;
  fileio::Stamp stamp;
  bool settled = false;
  std::shared_ptr<const std::vector<std::string>> names;  // made on first use
};

CardStore::CardStore(std::filesystem::path path, StoreFiles files)
    : path_(std::move(path)), files_(std::move(files)) {
  if (!files_.stamp) files_.stamp = fileio::GetStamp;
  if (!files_.now) files_.now = fileio::NowNs;
  if (!files_.read) {
    files_.read = [](const std::filesystem::path& p, fileio::Fault* fault) {
      return fileio::ReadAll(p, fault);
    };
  }
  if (!files_.replace) {
    files_.replace = [](const std::filesystem::path& p, const std::string& bytes,
                        fileio::Fault* fault) { return fileio::ReplaceAtomically(p, bytes, fault); };
  }
}
CardStore::~CardStore() = default;

bool CardStore::Exists() const { return Stamp().has_value(); }

std::optional<fileio::Stamp> CardStore::Stamp() const { return files_.stamp(path_); }

// A file can change again without its stamp changing while the file system clock has not yet
// moved on. Stamps with sub-second digits come from file systems whose clock ticks within a few
// milliseconds; whole seconds suggest one that keeps only seconds (or FAT's two).
bool CardStore::IsSettled(const fileio::Stamp& stamp) const {
  constexpr std::int64_t kSecond = 1'000'000'000;
  const bool fine = stamp.mtime_ns % kSecond != 0;
  const std::int64_t window = fine ? kSecond / 10 : 3 * kSecond;
  const std::int64_t newest = std::max(stamp.mtime_ns, stamp.change_ns);
  return files_.now() - newest >= window;
}

StoreCondition CardStore::Condition() const {
  if (!Exists()) return StoreCondition::kMissing;
  if (Load()) return StoreCondition::kReadable;
  std::optional<std::string> bytes = ReadFile();
  WipeOnExit<std::optional<std::string>> wipe(bytes);
  if (!bytes) return Exists() ? StoreCondition::kUnreadable : StoreCondition::kMissing;
  return IsNotGbkText(*bytes) ? StoreCondition::kNotGbk : StoreCondition::kReadable;
}

const ProfileDocument* CardStore::Load(bool fresh) const {
  // The stamp is taken before the bytes are read: a change in between leaves the cache with
  // newer bytes than its stamp, which the next look at the stamp corrects.
  // Under ApplyBuilt's hold the file was just read afresh, and no writer can change it but this
  // one: the builder's many reads (a lookup per card and value) take that snapshot without asking
  // the file system each time.
  if (!fresh && lock_held_ && cache_) return cache_->doc.get();
  const std::optional<fileio::Stamp> stamp = Stamp();
  if (!stamp) {
    cache_.reset();
    return nullptr;
  }
  if (!fresh && cache_ && cache_->stamp == *stamp && cache_->settled) return cache_->doc.get();
  // Every copy of the file's bytes is wiped when it goes: they hold what the cards are
  // enciphered or sealed with, and a classic store's password under the fixed key.
  std::optional<std::string> bytes = ReadFile();
  WipeOnExit<std::optional<std::string>> wipe(bytes);
  if (!bytes || IsNotGbkText(*bytes)) {
    cache_.reset();
    return nullptr;
  }
  if (cache_ && cache_->stamp == *stamp && *bytes == cache_->doc->bytes()) {
    cache_->settled = IsSettled(*stamp);
    return cache_->doc.get();
  }
  auto doc = std::make_unique<ProfileDocument>(std::move(*bytes));
  cache_ = std::make_unique<Cache>(Cache{std::move(doc), *stamp, IsSettled(*stamp), {}});
  return cache_->doc.get();
}

std::optional<std::string> CardStore::FindStoreValue(std::string_view section,
                                                     std::string_view key) const {
  if (section.empty() || key.empty()) return std::nullopt;
  const ProfileDocument* doc = Load();
  if (!doc) return std::nullopt;
  return doc->Find(section, key);
}

std::string CardStore::ReadStoreValue(std::string_view section, std::string_view key,
                                      std::string_view default_value) const {
  if (section.empty() || key.empty()) return {};
  std::optional<std::string> value = FindStoreValue(section, key);
  return value ? std::move(*value) : std::string(default_value);
}

bool CardStore::WriteStoreValue(std::string_view section, std::string_view key,
                                std::string_view value) {
  return Apply(StoreBatch().Write(std::string(section), std::string(key), std::string(value)));
}

bool CardStore::DeleteStoreKey(std::string_view section, std::string_view key) {
  return Apply(StoreBatch().Delete(std::string(section), std::string(key)));
}

std::optional<std::string> CardStore::ReadFile() const {
  fileio::Fault fault;
  std::optional<std::string> bytes = files_.read(path_, &fault);
  last_fault_ = bytes ? fileio::Fault{} : fault;
  return bytes;
}

bool CardStore::Apply(const StoreBatch& batch) {
  last_fault_ = {};
  for (const StoreBatch::Op& op : batch.ops()) {
    if (!IsValid(op)) return false;
  }
  // Held from the read to the new stamp: another writer's change between them would otherwise be
  // lost in the replacement, or taken for this one's by the cache.
  fileio::WriteLock lock;
  if (!lock_held_) {
    lock = LockForWriting();
    if (!lock.held()) return false;
  }
  const bool existed = Exists();
  const ProfileDocument* loaded = Load(/*fresh=*/true);
  // A store that exists but cannot be read, or is not GBK, must not be replaced by what little
  // is known (ReadFile said why when it could not be read).
  if (existed && !loaded) return false;
  last_fault_ = {};
  if (!loaded)
    cache_ = std::make_unique<Cache>(Cache{std::make_unique<ProfileDocument>(), {}, false, {}});
  ProfileDocument& doc = *cache_->doc;
  cache_->names.reset();
  sealed::ProtectedWrite seal;
  if (!seal.Begin(doc, batch)) return false;  // not the file's doing: no fault

  for (const StoreBatch::Op& op : batch.ops()) {
    switch (op.kind) {
      case StoreBatch::Op::kWrite:
        doc.Write(op.section, op.key, op.value);
        break;
      case StoreBatch::Op::kDelete:
        doc.Delete(op.section, op.key);
        break;
      case StoreBatch::Op::kRename:
        doc.RenameKey(op.section, op.key, op.value);
        break;
      case StoreBatch::Op::kReplaceSection:
        doc.ReplaceEntries(op.section, op.entries);
        break;
    }
  }

  if (!seal.Finish(doc)) {
    cache_.reset();
    return false;
  }

  std::string text = doc.Serialize();
  WipeOnExit<std::string> wipe_text(text);
  if (loaded && text == doc.bytes()) return true;
  if (!loaded && text.empty()) {
    cache_.reset();
    return true;
  }
  if (!files_.replace(path_, text, &last_fault_)) {
    cache_.reset();  // the document holds changes the file does not
    return false;
  }
  doc.Adopt(text);
  if (const std::optional<fileio::Stamp> stamp = Stamp()) {
    cache_->stamp = *stamp;
    cache_->settled = false;
  } else {
    cache_.reset();
  }
  return true;
}

fileio::WriteLock CardStore::LockForWriting() const {
  fileio::Fault fault;
  fileio::WriteLock lock = fileio::LockForWriting(path_, files_.lock_wait, &fault);
  if (!lock.held()) last_fault_ = fault;
  return lock;
}

CardStore::Built CardStore::ApplyBuilt(
    const std::function<bool(const CardStore& fresh, StoreBatch& batch)>& build,
    const std::function<void()>& written) {
  last_fault_ = {};
  const fileio::WriteLock lock = LockForWriting();
  if (!lock.held()) return Built::kNotWritten;
  struct Holding {
    bool& held;
    explicit Holding(bool& h) : held(h) { held = true; }
    ~Holding() { held = false; }
  } holding(lock_held_);
  // The reads of build trust the cache only as far as its stamp: bytes written within the
  // stamp's tick by another writer just before the hold must be seen.
  if (Exists()) {
    if (!Load(/*fresh=*/true)) return Built::kNotWritten;
  } else {
    cache_.reset();  // a file removed meanwhile: build sees no store, never the one cached
  }
  StoreBatch batch;
  if (!build(*this, batch)) return Built::kDeclined;
  if (!Apply(batch)) return Built::kNotWritten;
  if (written) written();
  return Built::kWritten;
}

CardNameList CardStore::ListCardNames() const {
  const ProfileDocument* doc = Load();
  if (!doc) return {};
  if (!cache_->names)
    cache_->names = std::make_shared<const std::vector<std::string>>(doc->EntryNames(sec::kData));
  return CardNameList(cache_->names);
}

bool CardStore::HasCardNamed(std::string_view name) const {
  for (const std::string& listed : ListCardNames()) {
    if (SameNameIgnoringAsciiCase(listed, name)) return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> CardStore::SectionEntries(
    std::string_view section) const {
  const ProfileDocument* doc = Load();
  return doc ? doc->Entries(section) : std::vector<std::pair<std::string, std::string>>{};
}

}  // namespace tessaly
