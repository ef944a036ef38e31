#include "core/app/store_upgrade.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

// The loader's test: (行数 + 1) x (列数 + 1) cells.
bool WholeCard(const CardStore& store, const std::string& name, const std::string& plain) {
  const std::int64_t rows = TextToInt(store.ReadStoreValue(sec::kRows, name, "10"));
  const std::int64_t cols = TextToInt(store.ReadStoreValue(sec::kCols, name, "8"));
  if (rows < 0 || cols < 0) return false;
  std::string sep = store.ReadStoreValue(sec::kSeparator, name, ",");
  if (sep.empty()) sep = ",";
  const std::vector<std::string> cells = SplitBySeparator(plain, sep);
  return !cells.empty() && static_cast<std::int64_t>(cells.size()) == (rows + 1) * (cols + 1);
}

}  // namespace

std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path) {
  std::filesystem::path copy = store_path;
  copy += ".classic.bak";
  return copy;
}

UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations) {
  UpgradeResult result;
  if (sealed::IsProtected(store)) {
    result.outcome = UpgradeOutcome::kAlreadyProtected;
    return result;
  }
  if (password != state.ActivePassword) {
    result.outcome = UpgradeOutcome::kWrongPassword;
    return result;
  }
  sealed::Header header;
  sealed::StoreKey key;
  if (!sealed::NewHeader(password, iterations, header, key)) {
    result.outcome = UpgradeOutcome::kSealFailed;
    return result;
  }
  StoreBatch batch;
  sealed::WriteHeader(batch, header);
  // A key listed twice (another letter case, other spaces) names one entry for the store.
  std::set<std::string> done;
  for (const auto& [entry_key, value] : store.SectionEntries(sec::kData)) {
    const std::string name = ProfileDocument::KeyName(entry_key);
    if (name.empty() || !done.insert(AsciiUpper(name)).second) continue;
    std::string plain = DecipherText(value, password);
    if (!ProfileDocument::IsWritableKey(entry_key) || !WholeCard(store, name, plain)) {
      result.kept.push_back(name);
      SecureWipe(plain);
      continue;
    }
    const std::optional<std::string> sealed_value =
        sealed::SealValue(key, sec::kData, name, plain);
    SecureWipe(plain);
    if (!sealed_value) {
      result.outcome = UpgradeOutcome::kSealFailed;
      return result;
    }
    batch.Write(sec::kData, entry_key, *sealed_value);
  }
  done.clear();
  for (const auto& [entry_key, value] : store.SectionEntries(sec::kSerial)) {
    const std::string name = ProfileDocument::KeyName(entry_key);
    if (name.empty() || !ProfileDocument::IsWritableKey(entry_key) ||
        !done.insert(AsciiUpper(name)).second) {
      continue;
    }
    const std::optional<std::string> sealed_value =
        sealed::SealValue(key, sec::kSerial, name, value);
    if (!sealed_value) {
      result.outcome = UpgradeOutcome::kSealFailed;
      return result;
    }
    batch.Write(sec::kSerial, entry_key, *sealed_value);
  }
  if (!fileio::CopyVerified(store.StoreFilePath(), ClassicCopyPath(store.StoreFilePath()))) {
    result.outcome = UpgradeOutcome::kCopyFailed;
    return result;
  }
  if (!store.Apply(batch)) {
    result.outcome = UpgradeOutcome::kNotWritten;
    return result;
  }
  state.StoreKey = std::move(key);
  result.outcome = UpgradeOutcome::kUpgraded;
  return result;
}

}  // namespace tessaly
