#include "core/store/window_cards.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/crypto/crypto.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

constexpr std::size_t kTitleKeyBytes = 32;

using Entries = std::vector<std::pair<std::string, std::string>>;

// The store's key, or nullopt when it has none of the right size (made anew at the next lesson).
std::optional<std::string> StoredTitleKey(const CardStore& store) {
  const std::optional<std::string> hex = store.FindStoreValue(sec::kConfig, key::kWindowTitleKey);
  if (!hex) return std::nullopt;
  std::optional<std::string> bytes = HexToBytes(*hex);
  if (!bytes || bytes->size() != kTitleKeyBytes) return std::nullopt;
  return bytes;
}

// HMAC-SHA-256 of the title under the key, hex: PBKDF2 of a single iteration and one block is
// exactly HMAC(key, title followed by the block number 1), which the platform's vetted library
// already gives through the crypto interface.
std::optional<std::string> TitleHash(std::string_view title_key, std::string_view title) {
  std::string mac;
  if (!crypto::DerivePbkdf2Sha256(title_key, title, 1, 32, mac)) return std::nullopt;
  std::string hex = BytesToHex(mac);
  SecureWipe(mac);
  return hex;
}

}  // namespace

std::optional<std::string> RememberedWindowCard(const CardStore& store, std::string_view title) {
  if (title.empty()) return std::nullopt;
  std::optional<std::string> title_key = StoredTitleKey(store);
  if (!title_key) return std::nullopt;
  const std::optional<std::string> hash = TitleHash(*title_key, title);
  SecureWipe(*title_key);
  if (!hash) return std::nullopt;
  // The newest entry of the hash wins over one a hand edit may have left before it.
  const Entries entries = store.SectionEntries(sec::kWindowCards);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (SameNameIgnoringAsciiCase(ProfileDocument::KeyName(it->first), *hash)) return it->second;
  }
  return std::nullopt;
}

bool RememberWindowCard(CardStore& store, std::string_view title, const std::string& card) {
  if (title.empty() || card.empty()) return false;
  const CardStore::Built built = store.ApplyBuilt([&](const CardStore& fresh, StoreBatch& batch) {
    std::optional<std::string> title_key = StoredTitleKey(fresh);
    Entries entries = fresh.SectionEntries(sec::kWindowCards);
    if (!title_key) {
      std::string made;
      if (!crypto::RandomBytes(kTitleKeyBytes, made)) return false;
      title_key = std::move(made);
      batch.Write(sec::kConfig, key::kWindowTitleKey, BytesToHex(*title_key));
      entries.clear();  // hashes under another key find nothing any more
    }
    const std::optional<std::string> hash = TitleHash(*title_key, title);
    SecureWipe(*title_key);
    if (!hash) return false;
    if (!entries.empty() && entries.back().first == *hash && entries.back().second == card)
      return false;
    std::erase_if(entries, [&](const auto& entry) {
      return SameNameIgnoringAsciiCase(ProfileDocument::KeyName(entry.first), *hash);
    });
    entries.emplace_back(*hash, card);
    if (entries.size() > kRememberedWindows)
      entries.erase(entries.begin(),
                    entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kRememberedWindows));
    batch.ReplaceSectionEntries(sec::kWindowCards, std::move(entries));
    return true;
  });
  return built == CardStore::Built::kWritten;
}

void ForgetWindowCards(const CardStore& fresh, StoreBatch& batch, std::string_view card) {
  Entries entries = fresh.SectionEntries(sec::kWindowCards);
  const std::size_t erased = std::erase_if(
      entries, [&](const auto& entry) { return SameNameIgnoringAsciiCase(entry.second, card); });
  if (erased > 0) batch.ReplaceSectionEntries(sec::kWindowCards, std::move(entries));
}

}  // namespace tessaly
