#include "core/store/card_vault.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "build_config.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/store/window_cards.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

// ---- The store, whatever the session.

bool CardVault::IsProtectedStore(const CardStore& store) { return sealed::IsProtected(store); }

CardLayout CardVault::LayoutOf(const CardStore& store, std::string_view name) {
  return sealed::ReadCardLayout(store, name);
}

std::string CardVault::StoredClassicPassword(const CardStore& store) {
  return sealed::StoredClassicPassword(store);
}

bool CardVault::HeaderUsable(const CardStore& store, std::string* why) {
  sealed::Header header;
  const sealed::HeaderStatus status = sealed::ReadHeader(store, header);
  if (status == sealed::HeaderStatus::kOk) return true;
  if (why) *why = sealed::HeaderMessage(status);
  return false;
}

std::uint32_t CardVault::MachineIterations() { return sealed::CalibrateIterations(); }

bool CardVault::Restore(CardStore& store, const std::filesystem::path& file,
                        fileio::Fault* fault) {
  const fileio::WriteLock lock = store.LockForWriting();
  if (!lock.held()) {
    if (fault) *fault = store.LastFault();
    return false;
  }
  return fileio::CopyVerified(file, store.StoreFilePath(), fault);
}

BackupFit CardVault::FitOfBackup(const CardStore& backup) const {
  BackupFit fit;
  if (backup.Condition() != StoreCondition::kReadable) return fit;
  fit.readable = true;
  fit.is_protected = sealed::IsProtected(backup);
  fit.same_password = OpensStore(backup) || PasswordOpens(backup, fit.key);
  return fit;
}

bool CardVault::FollowStore(const CardStore& store, sealed::StoreKey derived) {
  if (!open_ || store.Condition() != StoreCondition::kReadable) return false;
  if (OpensStore(store)) return true;
  // The key derived for the backup opens the store only when the file restored is that backup
  // (its check value and form); any other file is looked at anew.
  const bool derived_fits = !derived.empty() && sealed::IsProtected(store) &&
                            sealed::KeyFitsStore(store, derived, "");
  if (!derived_fits) derived = sealed::StoreKey();
  if (!derived_fits && !PasswordOpens(store, derived)) return false;
  // A classic store leaves derived empty: the session becomes the classic one of the same
  // password, and the key of the store it replaced is wiped.
  Begin(password_, std::move(derived));
  return true;
}

bool CardVault::PasswordOpens(const CardStore& store, sealed::StoreKey& derived) const {
  if (!open_ || store.Condition() != StoreCondition::kReadable) return false;
  if (!sealed::IsProtected(store)) {
    std::string stored = sealed::StoredClassicPassword(store);
    const bool same = stored == password_;
    SecureWipe(stored);
    return same;
  }
  sealed::Header header;
  if (sealed::ReadHeader(store, header) != sealed::HeaderStatus::kOk) return false;
  sealed::StoreKey key;
  if (sealed::Unlock(password_, header, key) != sealed::UnlockResult::kOk) return false;
  // The check value opens; the store's form must be one this key reads too.
  if (!sealed::KeyFitsStore(store, key, "")) return false;
  derived = std::move(key);
  return true;
}

std::filesystem::path DefaultBackupPath(const std::filesystem::path& store_path) {
  return store_path.parent_path() / "KWB.ini.bak";
}

bool IsClassicStoreFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const CardStore file(path);
  if (file.Condition() != StoreCondition::kReadable || sealed::IsProtected(file)) return false;
  std::optional<std::string> password = file.FindStoreValue(sec::kConfig, key::kPassword);
  const bool holds_password = password.has_value();
  if (password) SecureWipe(*password);
  if (holds_password || !file.ListCardNames().empty()) return true;
  // Serials alone lie in clear in a classic store.
  std::vector<std::pair<std::string, std::string>> serials = file.SectionEntries(sec::kSerial);
  WipeOnExit<std::vector<std::pair<std::string, std::string>>> wipe_serials(serials);
  return !serials.empty();
}

bool HoldsAStore(const CardStore& file) {
  if (file.Condition() != StoreCondition::kReadable) return false;
  if (sealed::IsProtected(file) || !file.ListCardNames().empty()) return true;
  for (const char* section : {sec::kConfig, sec::kSerial}) {
    std::vector<std::pair<std::string, std::string>> entries = file.SectionEntries(section);
    WipeOnExit<std::vector<std::pair<std::string, std::string>>> wipe_entries(entries);
    if (!entries.empty()) return true;
  }
  return false;
}

namespace {

bool EndsInBak(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return ext == ".bak";
}

}  // namespace

std::vector<std::filesystem::path> ClassicBackupsBeside(
    const std::filesystem::path& store_path, const std::vector<std::filesystem::path>& also) {
  const std::filesystem::path folder = store_path.parent_path();
  std::vector<std::filesystem::path> candidates{DefaultBackupPath(store_path)};
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
       !error && it != end; it.increment(error)) {
    if (EndsInBak(it->path())) candidates.push_back(folder / it->path().filename());
  }
  for (const std::filesystem::path& path : also) {
    if (!path.has_parent_path()) continue;
    std::error_code same_error;
    if (std::filesystem::equivalent(path.parent_path(), folder.empty() ? "." : folder, same_error))
      candidates.push_back(folder / path.filename());
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const std::filesystem::path upgrade_copy = ClassicCopyPath(store_path);
  std::vector<std::filesystem::path> found;
  for (const std::filesystem::path& candidate : candidates) {
    if (candidate.filename() == upgrade_copy.filename()) continue;
    std::error_code same_error;
    if (std::filesystem::equivalent(candidate, store_path, same_error)) continue;
    // A link would have its target zeroed and only itself deleted, a second name the file of the
    // first: the program's own backups are lone plain files.
    if (!fileio::IsLoneFile(candidate)) continue;
    if (IsClassicStoreFile(candidate)) found.push_back(candidate);
  }
  return found;
}

// ---- The session.

CardVault::~CardVault() { Wipe(); }

CardVault::CardVault(CardVault&& other) noexcept { *this = std::move(other); }

CardVault& CardVault::operator=(CardVault&& other) noexcept {
  if (this == &other) return *this;
  Wipe();
  // Copied, then wiped: a short password sits in the string itself, and a move would leave its
  // bytes behind in other.
  password_.assign(other.password_);
  key_ = std::move(other.key_);
  open_ = other.open_;
  locked_ = other.locked_;
  lock_check_ = other.lock_check_;
  lock_header_ = std::move(other.lock_header_);
  other.Wipe();
  return *this;
}

void CardVault::Wipe() {
  SecureWipe(password_);
  key_.Wipe();
  SecureWipe(lock_check_.salt);
  SecureWipe(lock_check_.value);
  lock_header_.reset();
  open_ = false;
  locked_ = false;
}

void CardVault::BeginClassic(std::string_view password) { Begin(password, sealed::StoreKey()); }

void CardVault::Begin(std::string_view password, sealed::StoreKey key) {
  // password may be the one held now (a change to the same password).
  std::string next(password);
  Wipe();
  password_.assign(next);
  SecureWipe(next);
  key_ = std::move(key);
  open_ = true;
}

OpenResult CardVault::BeginProtected(const CardStore& store, std::string_view typed,
                                     std::string* why) {
  sealed::Header header;
  const sealed::HeaderStatus status = sealed::ReadHeader(store, header);
  if (status != sealed::HeaderStatus::kOk) {
    if (why) *why = sealed::HeaderMessage(status);
    return OpenResult::kBadHeader;
  }
  sealed::StoreKey key;
  switch (sealed::Unlock(typed, header, key)) {
    case sealed::UnlockResult::kOk: break;
    case sealed::UnlockResult::kWrongPassword: return OpenResult::kWrongPassword;
    case sealed::UnlockResult::kFailed: return OpenResult::kFailed;
  }
  Begin(typed, std::move(key));
  return OpenResult::kOk;
}

void CardVault::End() { Wipe(); }

bool CardVault::PasswordIs(std::string_view typed) const { return open_ && typed == password_; }

std::string CardVault::AutoLoginValue() const { return EncipherText(password_, config::kFixedKey); }

void CardVault::Lock() {
  if (!open_) return;
  if (key_.empty()) {
    lock_check_ = MakePasswordCheck(password_);
  } else {
    lock_header_ = key_.header();
  }
  SecureWipe(password_);
  key_.Wipe();
  open_ = false;
  locked_ = true;
}

OpenResult CardVault::Unlock(std::string_view typed) {
  if (!locked_) return OpenResult::kWrongPassword;
  sealed::StoreKey key;
  if (lock_header_) {
    switch (sealed::Unlock(typed, *lock_header_, key)) {
      case sealed::UnlockResult::kOk: break;
      case sealed::UnlockResult::kWrongPassword: return OpenResult::kWrongPassword;
      case sealed::UnlockResult::kFailed: return OpenResult::kFailed;
    }
  } else if (!CheckMatches(lock_check_, typed)) {
    return OpenResult::kWrongPassword;
  }
  Begin(typed, std::move(key));
  return OpenResult::kOk;
}

// ---- Reads.

bool CardVault::OpensStore(const CardStore& store) const {
  return open_ && sealed::KeyFitsStore(store, key_, password_);
}

std::string CardVault::MismatchMessage(const CardStore& store) const {
  // What cannot be read reads as an empty store, which no session's key fits: telling that as a
  // replaced store would send the user to restart for a file that is only held open.
  if (store.Condition() == StoreCondition::kUnreadable)
    return WithFaultReason(kUnreadableNowMessage, store.LastFault());
  return sealed::KeyMismatchMessage(store, key_);
}

std::optional<std::string> CardVault::Open(const CardStore& store, std::string_view section,
                                           std::string_view name) const {
  if (!open_) return std::nullopt;
  return sealed::ReadCardSecret(store, key_, password_, section, name);
}

std::optional<std::string> CardVault::OpenCells(const CardStore& store,
                                                std::string_view name) const {
  return Open(store, sec::kData, name);
}

std::optional<std::string> CardVault::OpenSerial(const CardStore& store,
                                                 std::string_view name) const {
  return Open(store, sec::kSerial, name);
}

bool CardVault::CardSetChangedOutside(const CardStore& store) const {
  return !key_.empty() && sealed::CheckCardSet(store, key_) == sealed::CardSetStatus::kChanged;
}

// ---- Changes.

CardChange& CardChange::PutCard(const std::string& name, const CardLayout& layout,
                                std::string_view cells, std::string_view serial) {
  const std::optional<std::string> data = sealed::CardSecretValue(
      vault_.key_, vault_.password_, sec::kData, name, layout, cells);
  const std::optional<std::string> serial_value = sealed::CardSecretValue(
      vault_.key_, vault_.password_, sec::kSerial, name, layout, serial);
  if (!data || !serial_value) {
    seal_failed_ = true;
    return *this;
  }
  batch_.Write(sec::kSerial, name, *serial_value)
      .Write(sec::kData, name, *data)
      .Write(sec::kRows, name, std::to_string(layout.rows))
      .Write(sec::kCols, name, std::to_string(layout.cols));
  return *this;
}

CardChange& CardChange::Write(std::string section, std::string key, std::string value) {
  // A secret goes through PutCard, sealed; a plain write of one would store it in clear.
  if (section == sec::kData || section == sec::kSerial) {
    seal_failed_ = true;
    return *this;
  }
  batch_.Write(std::move(section), std::move(key), std::move(value));
  return *this;
}

CardChange& CardChange::DeleteLeftovers(std::string_view name) {
  for (const char* section : kCardSections) {
    // A [数据] entry is a listed card, which the duplicate check has already refused.
    if (std::string_view(section) == sec::kData) continue;
    // One delete per entry: each removes the first entry of the name that is left.
    for (const auto& [key, value] : fresh_.SectionEntries(section)) {
      if (SameNameIgnoringAsciiCase(ProfileDocument::KeyName(key), name)) {
        batch_.Delete(section, std::string(name));
      }
    }
  }
  return *this;
}

CardChange& CardChange::DeleteCard(const std::string& name) {
  for (const char* section : kCardSections) batch_.Delete(section, name);
  ForgetWindowCards(fresh_, batch_, name);
  return *this;
}

CardChange& CardChange::RenameCard(const std::string& old_name, const std::string& name) {
  for (const char* section : kCardSections) batch_.RenameKey(section, old_name, name);
  // The windows it was used with may belong to what the new name names; a change of letter case
  // only keeps them, as names are matched so.
  if (!SameNameIgnoringAsciiCase(old_name, name)) ForgetWindowCards(fresh_, batch_, old_name);
  if (vault_.key_.empty()) return *this;
  for (const char* section : {sec::kData, sec::kSerial}) {
    if (!fresh_.FindStoreValue(section, old_name)) continue;
    std::optional<std::string> plain = vault_.Open(fresh_, section, old_name);
    if (!plain) continue;
    const std::optional<std::string> value = sealed::SealValue(
        vault_.key_, section, name, sealed::ReadCardLayout(fresh_, old_name), *plain);
    SecureWipe(*plain);
    if (!value) {
      seal_failed_ = true;
      return *this;
    }
    batch_.Write(section, name, *value);
  }
  return *this;
}

namespace {

// The [数据] entries of store in the order of names, each value carried over whole. Entries the
// list does not name (cards saved or renamed meanwhile) stay, before the reordered ones.
std::vector<std::pair<std::string, std::string>> ReorderedDataEntries(
    const CardStore& store, const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> entries = store.SectionEntries(sec::kData);
  std::vector<bool> taken(entries.size(), false);

  // A name finds its own entry first, then one that the store would match (letter case aside),
  // so two entries differing only in case both keep their values.
  auto take = [&](const std::string& name) -> std::optional<std::string> {
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) continue;
        const std::string key = ProfileDocument::KeyName(entries[i].first);
        if (pass == 0 ? key == name : SameNameIgnoringAsciiCase(key, name)) {
          taken[i] = true;
          return entries[i].second;
        }
      }
    }
    return std::nullopt;
  };

  // A listed card deleted or renamed while the window was open has no entry any more; written
  // back, it would return as a card without cells.
  std::vector<std::pair<std::string, std::string>> reordered;
  for (const std::string& name : names)
    if (std::optional<std::string> value = take(name)) reordered.emplace_back(name, *value);

  std::vector<std::pair<std::string, std::string>> result;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!taken[i]) result.push_back(std::move(entries[i]));
  result.insert(result.end(), std::make_move_iterator(reordered.begin()),
                std::make_move_iterator(reordered.end()));
  return result;
}

}  // namespace

CardChange& CardChange::ReorderCards(const std::vector<std::string>& names) {
  batch_.ReplaceSectionEntries(sec::kData, ReorderedDataEntries(fresh_, names));
  return *this;
}

ChangeResult CardVault::Change(CardStore& store,
                               const std::function<bool(CardChange&)>& build) const {
  ChangeResult refused = ChangeResult::kNotWritten;
  const auto built = store.ApplyBuilt([&](const CardStore& fresh, StoreBatch& batch) {
    // Cards written under a password or key the store no longer has would be lost to every
    // later run.
    if (!OpensStore(fresh)) {
      refused = ChangeResult::kMismatch;
      return false;
    }
    CardChange change(*this, fresh, batch);
    if (!build(change)) {
      refused = ChangeResult::kDeclined;
      return false;
    }
    if (change.seal_failed_) {
      refused = ChangeResult::kSealFailed;
      return false;
    }
    if (!key_.empty()) batch.SealWith(key_);
    return true;
  });
  return built == CardStore::Built::kWritten ? ChangeResult::kWritten : refused;
}

bool CardVault::AcceptOutsideChanges(CardStore& store) const {
  if (key_.empty()) return true;
  return store.Apply(StoreBatch().SealWith(key_).AcceptOutsideChanges());
}

// ---- The password change and the form change.

bool FillsCard(const CardStore& store, const std::string& name, std::string_view plain) {
  const CardLayout layout = sealed::ReadCardLayout(store, name);
  if (layout.rows < 0 || layout.cols < 0) return false;
  const std::vector<std::string_view> cells = SplitBySeparatorViews(plain, layout.separator);
  return !cells.empty() && static_cast<std::int64_t>(cells.size()) ==
                               (std::int64_t{layout.rows} + 1) * (std::int64_t{layout.cols} + 1);
}

StoreBatch PasswordChangeBatch(const CardStore& store, std::string_view old_password,
                               std::string_view new_password, std::vector<std::string>* kept) {
  StoreBatch batch;
  batch.Write(sec::kConfig, key::kPassword, EncipherText(new_password, config::kFixedKey));
  // A key listed twice (in another letter case, or with other spaces around it) names one entry
  // for the store; enciphering its value twice would make it unreadable.
  sealed::ForEachCardSecret(store, [&](const sealed::CardSecretEntry& e) {
    if (e.section != sec::kData || e.value.empty() || !e.first) return true;
    std::string plain = DecipherText(e.value, old_password);
    WipeOnExit<std::string> wipe(plain);
    if (!ProfileDocument::IsWritableKey(e.entry_key) || !FillsCard(store, e.entry_key, plain)) {
      if (kept) kept->push_back(e.own);
      return true;
    }
    batch.Write(sec::kData, e.entry_key, EncipherText(plain, new_password));
    return true;
  });
  return batch;
}

namespace {

// A protected store's change: the new salt, count and check value of header, and every sealed
// value opened under the old key and sealed under the new one, all in one replacement. Both
// sections' values are sealed under the card list's spelling of the name; a value that opens
// only under its own section's spelling (sealed so by an earlier upgrade) is taken too, and so
// mended. A value that does not open under the old key is kept as it is and its card named.
// False when the platform's random source fails.
bool ProtectedChangeBatch(const CardStore& store, const sealed::StoreKey& old_key,
                          const sealed::Header& header, const sealed::StoreKey& new_key,
                          StoreBatch& batch, std::vector<std::string>& kept) {
  sealed::WriteHeader(batch, header, new_key);
  batch.OpenWith(old_key);
  return sealed::ForEachCardSecret(store, [&](const sealed::CardSecretEntry& e) {
    if (!e.first) return true;
    std::optional<std::string> plain =
        sealed::ReadCardSecret(store, old_key, "", e.section, e.name);
    if (!plain && e.name != e.own) {
      plain = sealed::ReadCardSecret(store, old_key, "", e.section, e.own);
    }
    if (!plain || !ProfileDocument::IsWritableKey(e.entry_key)) {
      if (plain) SecureWipe(*plain);
      if (std::find(kept.begin(), kept.end(), e.name) == kept.end()) kept.push_back(e.name);
      return true;
    }
    const std::optional<std::string> resealed = sealed::SealValue(
        new_key, e.section, e.name, sealed::ReadCardLayout(store, e.name), *plain);
    SecureWipe(*plain);
    if (!resealed) return false;
    batch.Write(std::string(e.section), e.entry_key, *resealed);
    return true;
  });
}

}  // namespace

PasswordChangeResult CardVault::ChangePassword(CardStore& store, std::string_view new_password,
                                               std::uint32_t (*iterations)()) {
  PasswordChangeResult result;
  if (!open_) return result;
  const bool is_protected = !key_.empty();
  // An empty password protects nothing; the first one that is not empty protects the store.
  const bool protecting = !is_protected && password_.empty() && !new_password.empty();
  sealed::Header header;
  sealed::StoreKey new_key;
  // The derivation depends on nothing in the file, so it comes before the write lock; the cards
  // are read under it, so a card another program saves meanwhile is taken as saved.
  if ((is_protected || protecting) &&
      !sealed::NewHeader(new_password, iterations(), header, new_key)) {
    result.outcome = ChangeResult::kSealFailed;
    return result;
  }
  if (protecting) return ProtectUnderNewPassword(store, new_password, std::move(new_key));
  ChangeResult refused = ChangeResult::kNotWritten;
  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    result.kept.clear();
    if (!OpensStore(fresh)) {
      refused = ChangeResult::kMismatch;
      return false;
    }
    if (!is_protected) {
      batch = PasswordChangeBatch(fresh, password_, new_password, &result.kept);
      return true;
    }
    if (!ProtectedChangeBatch(fresh, key_, header, new_key, batch, result.kept)) {
      refused = ChangeResult::kSealFailed;
      return false;
    }
    return true;
  };
  if (store.ApplyBuilt(build) != CardStore::Built::kWritten) {
    result.outcome = refused;
    return result;
  }
  // Taking the new password while the store still holds the old one would encipher the next
  // saved card under a key the store does not know.
  Begin(new_password, std::move(new_key));
  result.outcome = ChangeResult::kWritten;
  return result;
}

bool CardVault::BringToCurrentForm(CardStore& store) {
  if (!open_ || key_.empty() || sealed::StoreForm(store, key_) != sealed::kFirstForm) return false;
  sealed::Header header;
  sealed::StoreKey new_key;
  if (!sealed::NewHeader(password_, key_.header().iterations, header, new_key)) return false;
  return BringToCurrentForm(store, std::move(new_key));
}

bool CardVault::BringToCurrentForm(CardStore& store, sealed::StoreKey new_key) {
  // Under the old salt the first form's values would stay valid beside the new ones.
  if (!open_ || key_.empty() || !sealed::SettingsAllowed(new_key) ||
      new_key.header().salt == key_.header().salt) {
    return false;
  }
  const sealed::Header header = new_key.header();
  std::vector<std::string> kept;
  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    if (sealed::StoreForm(fresh, key_) != sealed::kFirstForm) return false;
    return ProtectedChangeBatch(fresh, key_, header, new_key, batch, kept);
  };
  if (store.ApplyBuilt(build) != CardStore::Built::kWritten) return false;
  key_ = std::move(new_key);
  return true;
}

}  // namespace tessaly
