#pragma once
// Making a classic store protected (core/store/sealed.h), the user's choice. The classic file is
// first copied beside the store and the copy verified; then every card is sealed and the
// settings written in one atomic replacement, so a failure at any step leaves the classic store
// as it was.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/app_state.h"
#include "core/store/card_store.h"
#include "core/ui/main_context.h"

namespace tessaly {

enum class UpgradeOutcome {
  kUpgraded,
  kAlreadyProtected,
  kWrongPassword,  // not the running password
  kCopyFailed,     // the classic copy could not be written or did not match
  kSealFailed,     // the platform's random source or derivation failed
  kNotWritten,     // the store could not be replaced
};

struct UpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::kNotWritten;
  // Cards whose cells do not decipher whole under the password (damaged, or restored from a
  // backup made under another password): kept byte for byte as they were.
  std::vector<std::string> kept;
};

// The copy of the classic store made before the upgrade: "KWB.ini.classic.bak" beside it.
std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path);

// Upgrades the store under password, which must be the running one; iterations as
// sealed::CalibrateIterations() chose it. On kUpgraded state.StoreKey holds the new key.
UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations);

// The count of the upgrade's derivation: sealed::CalibrateIterations() for this machine.
std::uint32_t MachineIterations();

// The menu item "升级为强加密…": a Yes/No explanation of what changes, the password asked again
// (a wrong one changes nothing), then UpgradeStore with the count iterations() gives. Every
// outcome is told; on any failure the classic store is as it was and the message says why.
// After the upgrade the menu item is greyed.
void UpgradeStoreCommand(MainContext& ctx,
                         std::uint32_t (*iterations)() = MachineIterations);

}  // namespace tessaly
