#pragma once
// Making a classic store protected (core/store/card_vault.h), the user's choice. Under the store's
// write lock the file is read, every card sealed, the classic file copied beside the store and
// the copy verified, then the settings and every sealed value written in one atomic replacement,
// so a failure at any step leaves the classic store as it was. The new file is then read back
// under the key; only when every value opens to what it was is the copy, which holds the
// password under the fixed key, overwritten and deleted.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/store/card_store.h"
#include "core/store/card_vault.h"

namespace tessaly {

// Upgrades the store under password, which must be the running one (CardVault::Upgrade); on
// kUpgraded the session is the protected one. The key is derived before the write lock is taken,
// and the cards are read under it, so a card another program saves meanwhile is sealed as saved.
UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations);

// At a login: a classic copy that a killed upgrade left beside the store gives away the password it
// was made under and every card, through every later password change. Killed between the copy
// and the replacement, the upgrade left the store classic; killed after, protected. Either way the
// copy is removed as the upgrade would have removed it, once every card of it reads the same from
// the store (CardVault::FinishInterruptedUpgrade); a copy that does not (changed since, or not the
// upgrade's) stays, and the user is told what it gives away.
void FinishInterruptedUpgrade(const CardStore& store, const CardVault& vault, Platform& platform);

// The count of the upgrade's derivation for this machine.
std::uint32_t MachineIterations();

// The menu item "升级为强加密…": a Yes/No explanation of what changes, the password asked again
// (a wrong one changes nothing), then UpgradeStore with the count iterations() gives. Every
// outcome is told; on any failure the classic store is as it was and the message says why. A
// copy that stays after the upgrade is named with what it gives away.
// After the upgrade the menu item is greyed.
void UpgradeStoreCommand(MainContext& ctx,
                         std::uint32_t (*iterations)() = MachineIterations);

// The upgrade from the password asked again on: UpgradeStoreCommand after its explanation, and
// the offer after login.
void UpgradeWithPasswordAgain(MainContext& ctx,
                              std::uint32_t (*iterations)() = MachineIterations);

// How a backup is removed for good: overwritten, flushed and deleted, each step reported
// (fileio::OverwriteAndRemoveFile).
using RemoveFile = std::function<fileio::Removal(const std::filesystem::path&)>;
// Once the store is protected (the upgrade whose read-back held, or the first password whose
// new file read back right): the program's backups in the store's folder that are still classic
// stores (ClassicBackupsBeside, with the name this run's 备份数据 saved under) give the password
// they were made under and every card to anyone who has them. Named in one Yes/No message that
// says so and opens on "否" (they may hold older cards); "是" overwrites and deletes each (one
// that fails is named with what was done of it and why), "否" leaves them. Returns the files
// overwritten and deleted.
std::vector<std::filesystem::path> OfferToRemoveClassicBackups(
    MainContext& ctx, const RemoveFile& remove = fileio::OverwriteAndRemoveFile);

// Whether the upgrade is offered after this login: a classic store that holds cards under a
// password that is not empty (under the empty one the upgrade would protect nothing; setting a
// password protects the store), and the offer not put off ([配置] 升级提示 is not "假").
bool UpgradeOfferDue(const MainContext& ctx);
// The offer at the main window's first activation, when due: one Yes/No message of what the
// upgrade gives and what it costs; "是" goes on as the menu item does after its explanation,
// "否" (later) writes [配置] 升级提示 = "假", so it is not asked again. The menu item stays.
void OfferUpgrade(MainContext& ctx, std::uint32_t (*iterations)() = MachineIterations);

}  // namespace tessaly
