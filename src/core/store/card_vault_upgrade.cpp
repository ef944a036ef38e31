#include <algorithm>
#include <limits>
#include <optional>

#include "core/store/card_vault.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

// The upgrade of a classic store, and the check of the classic copy a killed one left.

namespace tessaly {

std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path) {
  std::filesystem::path copy = store_path;
  copy += ".classic.bak";
  return copy;
}

namespace {

// Whether the cell text is what the program can have saved for a card: text that converting to
// code page 936 gives (IsCp936Text: the euro sign included), with no control character but a
// pasted tab, ending with the card's separator (every cell is followed by it). A value of
// another password deciphers to bytes that pass this about never, even for a card of a few
// cells; taking such bytes for the card would seal them as its cells and let the classic copy,
// the one place they could still be read, go.
bool IsSavedCardText(std::string_view text, std::string_view separator) {
  if (!IsCp936Text(text) || !text.ends_with(separator)) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

// The cell text of a classic [数据] value when it deciphers under password, byte for byte (no
// zero byte cuts it short), to a text the program can have saved for a card of this separator;
// nullopt for a value of another password or a damaged one. Such a value, kept in the classic
// cipher inside the protected file, would test guesses at the password with no derivation to
// slow them.
std::optional<std::string> DecipherWhole(std::string_view value, std::string_view password,
                                         std::string_view separator) {
  if (value.empty()) return std::string();
  if (!IsCipherTextForm(value)) return std::nullopt;
  std::string plain = DecipherText(value, password);
  if (plain.size() == value.size() / 3 && IsSavedCardText(plain, separator)) return plain;
  SecureWipe(plain);
  return std::nullopt;
}

// A value the upgrade writes, kept to be read back from the new file.
struct SealedValue {
  std::string_view section;
  std::string name;  // the card list's spelling
  std::string plain;
};

struct SealedValues {
  // Its storage is wiped when the list grows: the texts it moves may be short ones, held inside
  // the elements themselves.
  std::vector<SealedValue, WipingAllocator<SealedValue>> values;
  ~SealedValues() { Wipe(); }
  void Wipe() {
    for (SealedValue& value : values) SecureWipe(value.plain);
    values.clear();
  }
};

// The cards of the file at path as the program reads them under key: the names of those whose
// value does not open to what was sealed. One entry, "", when the file would not open at the
// next login as it opens now: its settings are not the ones written (a salt or count that derives
// another key from the same password, a format name this program refuses) or the key does not
// open its check value. Anything that cannot be read back is a difference.
std::vector<std::string> ReadBackDifferences(const std::filesystem::path& path,
                                             const sealed::Header& header,
                                             const sealed::StoreKey& key,
                                             const std::vector<SealedValue, WipingAllocator<SealedValue>>& values) {
  // Read once from the disk: the upgrade still holds the write lock, so the file cannot change
  // under the many lookups below, which then need not ask the file system each time.
  StoreFiles once;
  once.stamp = [](const std::filesystem::path&) {
    return std::optional<fileio::Stamp>(fileio::Stamp{});
  };
  once.now = [] { return std::numeric_limits<std::int64_t>::max() / 2; };
  const CardStore written(path, once);
  sealed::Header on_file;
  if (sealed::ReadHeader(written, on_file) != sealed::HeaderStatus::kOk ||
      on_file.salt != header.salt || on_file.iterations != header.iterations ||
      !sealed::KeyFitsStore(written, key, "")) {
    return {""};
  }
  std::vector<std::string> differ;
  for (const SealedValue& value : values) {
    std::optional<std::string> read =
        sealed::ReadCardSecret(written, key, "", value.section, value.name);
    const bool same = read && *read == value.plain;
    if (read) SecureWipe(*read);
    if (!same && std::find(differ.begin(), differ.end(), value.name) == differ.end())
      differ.push_back(value.name);
  }
  return differ;
}

enum class ClassicSealing { kSealed, kForeign, kSealFailed };

// A classic store, read under the write lock as fresh, made protected in batch: every 密码 line
// deleted (a second one, a hand edit, included: each holds the password under the fixed key) and
// the header of key written, its decoy in their place; every card's cells deciphered whole under
// password and sealed with its serial under key. Each section is written whole: the second line
// of a name (other letter case, other spaces), which no lookup reaches, is sealed under the same
// name like the first, so that no classic value or serial in clear stays. A line without a name
// (an empty item in the list that opens nothing) is left out. What a lookup reaches goes to
// values, to be read back from the new file. A card whose cells do not decipher so is named in
// foreign (kForeign): left in the classic cipher inside the protected file it would test guesses
// at its password with no derivation to slow them.
ClassicSealing SealClassicStore(const CardStore& fresh, std::string_view password,
                                const sealed::Header& header, const sealed::StoreKey& key,
                                StoreBatch& batch, SealedValues& values,
                                std::vector<std::string>& foreign) {
  std::vector<std::pair<std::string, std::string>> config = fresh.SectionEntries(sec::kConfig);
  WipeOnExit<std::vector<std::pair<std::string, std::string>>> wipe_config(config);
  for (const auto& entry : config) {
    if (ProfileDocument::KeyName(entry.first) == key::kPassword) {
      batch.Delete(sec::kConfig, key::kPassword);
    }
  }
  sealed::WriteHeader(batch, header, key);
  std::vector<std::pair<std::string, std::string>> entries[2];
  const bool sealed_all = sealed::ForEachCardSecret(fresh, [&](const sealed::CardSecretEntry& e) {
    const bool data = e.section == sec::kData;
    std::optional<std::string> plain =
        data ? DecipherWhole(e.value, password, sealed::ReadCardLayout(fresh, e.name).separator)
             : e.value;
    if (!plain || !ProfileDocument::IsWritableKey(e.entry_key)) {
      if (plain) SecureWipe(*plain);
      if (std::find(foreign.begin(), foreign.end(), e.name) == foreign.end()) {
        foreign.push_back(e.name);
      }
      return true;
    }
    const std::optional<std::string> sealed_value = sealed::SealValue(
        key, e.section, e.name,
        data ? sealed::ReadCardLayout(fresh, e.name) : sealed::CardLayout{}, *plain);
    // Copied, then wiped: a short text moved out of a string stays behind in it.
    if (e.first) values.values.push_back({e.section, e.name, *plain});
    SecureWipe(*plain);
    if (!sealed_value) return false;
    entries[data ? 0 : 1].emplace_back(e.entry_key, *sealed_value);
    return true;
  });
  if (!sealed_all) return ClassicSealing::kSealFailed;
  batch.ReplaceSectionEntries(sec::kData, std::move(entries[0]));
  batch.ReplaceSectionEntries(sec::kSerial, std::move(entries[1]));
  return foreign.empty() ? ClassicSealing::kSealed : ClassicSealing::kForeign;
}

}  // namespace

std::optional<UpgradeOutcome> CardVault::RefusedAtOnce(const CardStore& store,
                                                      std::string_view password) const {
  if (sealed::IsProtected(store)) return UpgradeOutcome::kAlreadyProtected;
  if (!open_ || password != password_) return UpgradeOutcome::kWrongPassword;
  return std::nullopt;
}

UpgradeResult CardVault::Upgrade(CardStore& store, std::string_view password,
                                 std::uint32_t iterations) {
  UpgradeResult result;
  if (const std::optional<UpgradeOutcome> refused = RefusedAtOnce(store, password)) {
    result.outcome = *refused;
    return result;
  }
  // The slow derivation depends on nothing in the file, so it comes before the write lock.
  sealed::Header header;
  sealed::StoreKey key;
  if (!sealed::NewHeader(password, iterations, header, key)) {
    result.outcome = UpgradeOutcome::kSealFailed;
    return result;
  }
  return Upgrade(store, password, std::move(key));
}

UpgradeResult CardVault::Upgrade(CardStore& store, std::string_view password,
                                 sealed::StoreKey key) {
  UpgradeResult result;
  std::optional<UpgradeOutcome> refused = RefusedAtOnce(store, password);
  if (!refused && !sealed::SettingsAllowed(key)) refused = UpgradeOutcome::kSealFailed;
  if (refused) {
    result.outcome = *refused;
    return result;
  }
  const sealed::Header header = key.header();
  const std::filesystem::path copy_path = ClassicCopyPath(store.StoreFilePath());
  bool copied = false;
  SealedValues sealed_values;
  UpgradeOutcome declined = UpgradeOutcome::kNotWritten;

  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    if (sealed::IsProtected(fresh)) {
      declined = UpgradeOutcome::kAlreadyProtected;
      return false;
    }
    // A classic store of another password put in place (a restored backup): its cards are not
    // the password's, and its own 密码 would be dropped for a key of the running one.
    if (!OpensStore(fresh)) {
      declined = UpgradeOutcome::kStoreReplaced;
      return false;
    }
    switch (SealClassicStore(fresh, password, header, key, batch, sealed_values, result.foreign)) {
      case ClassicSealing::kSealed: break;
      case ClassicSealing::kForeign: declined = UpgradeOutcome::kForeignCards; return false;
      case ClassicSealing::kSealFailed: declined = UpgradeOutcome::kSealFailed; return false;
    }
    // Made of the file as it is under the lock, the one the batch is built from.
    copied = fileio::CopyVerified(store.StoreFilePath(), copy_path);
    if (!copied) {
      declined = UpgradeOutcome::kCopyFailed;
      return false;
    }
    return true;
  };
  const auto written = [&] {
    result.unverified = ReadBackDifferences(store.StoreFilePath(), header, key, sealed_values.values);
    if (!result.unverified.empty()) {
      result.copy = ClassicCopyFate::kKept;
    } else if (!fileio::OverwriteAndRemove(copy_path)) {
      result.copy = ClassicCopyFate::kNotRemoved;
    }
  };

  switch (store.ApplyBuilt(build, written)) {
    case CardStore::Built::kWritten:
      Begin(password, std::move(key));
      result.outcome = UpgradeOutcome::kUpgraded;
      return result;
    case CardStore::Built::kDeclined: result.outcome = declined; break;
    case CardStore::Built::kNotWritten: result.outcome = UpgradeOutcome::kNotWritten; break;
  }
  // The store is still the classic file this copies; no copy of it is left lying about.
  if (copied) fileio::OverwriteAndRemove(copy_path);
  if (result.outcome != UpgradeOutcome::kForeignCards) result.foreign.clear();
  return result;
}


PasswordChangeResult CardVault::ProtectUnderNewPassword(CardStore& store,
                                                        std::string_view new_password,
                                                        sealed::StoreKey key) {
  PasswordChangeResult result;
  const sealed::Header header = key.header();
  SealedValues sealed_values;
  ChangeResult refused = ChangeResult::kNotWritten;
  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    result.foreign.clear();
    sealed_values.Wipe();
    // Still the classic store of the empty password the session holds (a restore can have put
    // another in place).
    if (!OpensStore(fresh)) {
      refused = ChangeResult::kMismatch;
      return false;
    }
    switch (SealClassicStore(fresh, password_, header, key, batch, sealed_values, result.foreign)) {
      case ClassicSealing::kSealed: return true;
      case ClassicSealing::kForeign: refused = ChangeResult::kDeclined; break;
      case ClassicSealing::kSealFailed: refused = ChangeResult::kSealFailed; break;
    }
    return false;
  };
  // No classic copy is made to fall back on: under the empty password it would give every card
  // away. The read-back tells what the new file does not give back, while the lock still holds.
  const auto written = [&] {
    result.unverified =
        ReadBackDifferences(store.StoreFilePath(), header, key, sealed_values.values);
  };
  if (store.ApplyBuilt(build, written) != CardStore::Built::kWritten) {
    result.outcome = refused;
    if (refused != ChangeResult::kDeclined) result.foreign.clear();
    return result;
  }
  // Whatever read back, the file now holds the new settings, which only the new key opens: the
  // classic session of the empty password would write cards no later run could read.
  Begin(new_password, std::move(key));
  result.protected_now = true;
  result.outcome = ChangeResult::kWritten;
  return result;
}

LeftCopy CardVault::FinishInterruptedUpgrade(const CardStore& store) const {
  if (!open_) return LeftCopy::kNone;
  const sealed::StoreKey& key = key_;
  const std::string_view password = password_;
  const std::filesystem::path copy_path = ClassicCopyPath(store.StoreFilePath());
  std::error_code error;
  if (!std::filesystem::exists(copy_path, error)) return LeftCopy::kNone;
  // A classic store reads its cards under the password, a protected one under the key.
  const std::string_view store_password = key.empty() ? password : std::string_view();
  const CardStore copy(copy_path);
  bool same = copy.Condition() == StoreCondition::kReadable && !sealed::IsProtected(copy);
  if (same) {
    std::string stored = sealed::StoredClassicPassword(copy);
    same = stored == password;
    SecureWipe(stored);
  }
  // Each card of the copy, as a lookup reads it, against the same card of the store.
  same = same && sealed::ForEachCardSecret(copy, [&](const sealed::CardSecretEntry& e) {
    if (!e.first) return true;
    std::optional<std::string> before =
        e.section == sec::kData
            ? DecipherWhole(e.value, password, sealed::ReadCardLayout(copy, e.name).separator)
            : e.value;
    std::optional<std::string> now =
        sealed::ReadCardSecret(store, key, store_password, e.section, e.name);
    const bool equal = before && now && *before == *now;
    if (before) SecureWipe(*before);
    if (now) SecureWipe(*now);
    return equal;
  });
  return same && fileio::OverwriteAndRemove(copy_path) ? LeftCopy::kRemoved : LeftCopy::kStays;
}

}  // namespace tessaly
