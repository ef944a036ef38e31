// Makes the protected seed of sealed_fuzzer: a classic store upgraded by the program's own
// upgrade, with the smallest count the format allows so that the fuzzer's one derivation is
// quick. The fuzzer takes its key from the settings of this file, and its sealed values and card
// set as the only ones that key sealed, so a seed made again (another salt) needs no change
// anywhere else but the header of fuzz/seeds/sealed-marked-cells.ini and its values copied from
// this one.
//   sealed_seed CLASSIC PASSWORD OUT
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "build_config.h"
#include "core/session/app_state.h"
#include "core/store/key_names.h"
#include "core/app/store_upgrade.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/sealed.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tessaly;
  if (argc != 4) {
    std::fprintf(stderr, "usage: sealed_seed CLASSIC PASSWORD OUT\n");
    return 2;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("tessaly-sealed-seed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path work = dir / "KWB.ini";
  fs::copy_file(argv[1], work);
  CardStore store(work);
  AppState state;
  state.Vault.BeginClassic(
      DecipherText(store.ReadStoreValue(sec::kConfig, key::kPassword, ""), config::kFixedKey));
  if (!state.Vault.PasswordIs(argv[2])) {
    std::fprintf(stderr, "sealed_seed: %s is not the password of %s\n", argv[2], argv[1]);
    return 1;
  }
  const UpgradeResult result = UpgradeStore(store, state, argv[2], sealed::kMinIterations);
  if (result.outcome != UpgradeOutcome::kUpgraded || result.copy != ClassicCopyFate::kRemoved) {
    std::fprintf(stderr, "sealed_seed: the upgrade did not seal every card\n");
    return 1;
  }
  // The fuzzer takes this store's card set and values as the only ones its key sealed.
  if (sealed::StoreForm(store, state.Vault.key()) != sealed::kCurrentForm ||
      sealed::CheckCardSet(store, state.Vault.key()) != sealed::CardSetStatus::kSound) {
    std::fprintf(stderr, "sealed_seed: the upgraded store is not sound in the current form\n");
    return 1;
  }
  fs::copy_file(work, argv[3], fs::copy_options::overwrite_existing);
  fs::remove_all(dir);
  return 0;
}
