#pragma once
// Making a classic store protected (core/store/sealed.h), the user's choice. Under the store's
// write lock the file is read, every card sealed, the classic file copied beside the store and
// the copy verified, then the settings and every sealed value written in one atomic replacement,
// so a failure at any step leaves the classic store as it was. The new file is then read back
// under the key; only when every value opens to what it was is the copy, which holds the
// password under the fixed key, overwritten and deleted.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/store/card_store.h"

namespace tessaly {

enum class UpgradeOutcome {
  kUpgraded,
  kAlreadyProtected,
  kWrongPassword,  // not the running password
  kForeignCards,   // cards that do not decipher under the password: refused, named in foreign
  kCopyFailed,     // the classic copy could not be written or did not match
  kSealFailed,     // the platform's random source or derivation failed
  kNotWritten,     // the store could not be replaced
};

// What became of the classic copy once the store was upgraded.
enum class ClassicCopyFate {
  kRemoved,     // every value read back as it was sealed: the copy overwritten and deleted
  kKept,        // the new file did not read back so: the copy stays, the only whole record
  kNotRemoved,  // read back right, but the copy could not be overwritten and deleted
};

struct UpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::kNotWritten;
  // kForeignCards: the cards whose text does not decipher under the password to GBK text
  // (restored from a backup made under another password, or damaged).
  std::vector<std::string> foreign;
  // kUpgraded: the copy's fate, and for kKept the cards that did not read back as they were
  // (none named when the new file's settings themselves did not fit the key).
  ClassicCopyFate copy = ClassicCopyFate::kRemoved;
  std::vector<std::string> unverified;
};

// The copy of the classic store made before the upgrade: "KWB.ini.classic.bak" beside it.
std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path);

// Upgrades the store under password, which must be the running one; iterations as
// sealed::CalibrateIterations() chose it. On kUpgraded state.StoreKey holds the new key. The key
// is derived before the write lock is taken, and the cards are read under it, so a card another
// program saves meanwhile is sealed as saved.
UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations);

// At a login (key and password the session's; key empty for a classic store): a classic copy
// that a killed upgrade left beside the store gives away the password it was made under and
// every card, through every later password change. Killed between the copy and the replacement,
// the upgrade left the store classic; killed after, protected. Either way the copy is removed as
// the upgrade would have removed it, once every card of it reads the same from the store; a copy
// that does not (changed since, or not the upgrade's) stays, and the user is told what it gives
// away.
void FinishInterruptedUpgrade(const CardStore& store, const sealed::StoreKey& key,
                              std::string_view password, Platform& platform);

// The count of the upgrade's derivation: sealed::CalibrateIterations() for this machine.
std::uint32_t MachineIterations();

// The menu item "升级为强加密…": a Yes/No explanation of what changes, the password asked again
// (a wrong one changes nothing), then UpgradeStore with the count iterations() gives. Every
// outcome is told; on any failure the classic store is as it was and the message says why. A
// copy that stays after the upgrade is named with what it gives away.
// After the upgrade the menu item is greyed.
void UpgradeStoreCommand(MainContext& ctx,
                         std::uint32_t (*iterations)() = MachineIterations);

}  // namespace tessaly
