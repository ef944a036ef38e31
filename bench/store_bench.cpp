// The store at 10, 1,000 and 10,000 cards of 10 x 8 cells. Reads should stay flat as the store
// grows (the parsed file is cached), one write should cost about one copy of the file flushed to
// disk (the floor of a durable replacement), and re-enciphering every card should grow linearly
// with the cards. The protected format's counterparts: sealing every card again under a new key
// (a password change without its derivation) and the whole upgrade of a classic store (its copy,
// one derivation at the floor count, every card sealed, one replacement).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "core/app/store_upgrade.h"
#include "core/crypto/crypto.h"
#include "core/session/app_state.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/sealed.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "bench";
constexpr char kOtherPassword[] = "bench2";

std::string CardCellText(int seed) {
  std::string text = "序号,";
  for (int c = 1; c <= 8; ++c) text += std::to_string(c) + ",";
  for (int r = 0; r < 10; ++r) {
    text += static_cast<char>('A' + r);
    text += ',';
    for (int c = 0; c < 8; ++c) {
      text += std::to_string(100 + (seed * 7 + r * 8 + c) % 900);
      text += ',';
    }
  }
  return text;
}

std::string CardName(int i) { return "卡片" + std::to_string(i); }

// One store file per size, made once: a run would spend most of its time generating otherwise.
// It is never written after that: a benchmark that changes a store works on a copy of its own
// (CopyOfStore), so every benchmark meets the same store whatever ran before it.
fs::path StoreOf(int cards) {
  static std::map<int, fs::path> made;
  if (auto it = made.find(cards); it != made.end()) return it->second;
  const fs::path dir = fs::temp_directory_path() / "tessaly-bench" / std::to_string(cards);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "KWB.ini";
  StoreBatch batch;
  batch.Write(sec::kConfig, "密码", EncipherText(kPassword, config::kFixedKey));
  for (int i = 0; i < cards; ++i) {
    const std::string name = CardName(i);
    batch.Write(sec::kSerial, name, "6222 0200 " + std::to_string(i))
        .Write(sec::kData, name, EncipherText(CardCellText(i), kPassword))
        .Write(sec::kSeparator, name, ",")
        .Write(sec::kRows, name, "10")
        .Write(sec::kCols, name, "8")
        .Write(sec::kRowHeight, name, "18")
        .Write(sec::kColWidth, name, "40");
  }
  CardStore store(path);
  if (!store.Apply(batch)) return {};
  made[cards] = path;
  return path;
}

// A fresh copy of the store of `cards` cards, in a folder named for the benchmark that uses it.
fs::path CopyOfStore(const std::string& purpose, int cards) {
  const fs::path dir =
      fs::temp_directory_path() / "tessaly-bench" / (purpose + "-" + std::to_string(cards));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(StoreOf(cards), dir / "KWB.ini");
  return dir / "KWB.ini";
}

// A store as the program meets it: written a while ago, so its stamp is past the window in
// which the cache still checks the bytes. A benchmark that writes gets a copy of its own.
std::unique_ptr<CardStore> RestedStore(benchmark::State& state, const char* writer = nullptr) {
  const int cards = static_cast<int>(state.range(0));
  const fs::path path = writer ? CopyOfStore(writer, cards) : StoreOf(cards);
  auto store = std::make_unique<CardStore>(path);
  store->ListCardNames();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  store->ListCardNames();
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  return store;
}

void BM_ListCardNames(benchmark::State& state) {
  auto store = RestedStore(state);
  for (auto _ : state) benchmark::DoNotOptimize(store->ListCardNames());
}

void BM_ReadOneCard(benchmark::State& state) {
  auto store = RestedStore(state);
  const std::string name = CardName(static_cast<int>(state.range(0)) / 2);
  for (auto _ : state) {
    for (const char* section : kCardSections) {
      benchmark::DoNotOptimize(store->ReadStoreValue(section, name, ""));
    }
  }
}

void BM_WriteOneValue(benchmark::State& state) {
  auto store = RestedStore(state, "write");
  const std::string name = CardName(static_cast<int>(state.range(0)) / 2);
  const std::string values[] = {"6222 0200 AAAA", "6222 0200 BBBB"};
  int turn = 0;
  for (auto _ : state) {
    if (!store->WriteStoreValue(sec::kSerial, name, values[turn ^= 1])) {
      state.SkipWithError("write failed");
      break;
    }
  }
}

void BM_ReEncipherEveryCard(benchmark::State& state) {
  auto store = RestedStore(state, "re-encipher");
  for (auto _ : state) {
    // The copy keeps whichever password the previous iteration left, as the program would.
    const std::string from =
        DecipherText(store->ReadStoreValue(sec::kConfig, "密码", ""), config::kFixedKey);
    const std::string to = from == kPassword ? kOtherPassword : kPassword;
    StoreBatch batch;
    for (const auto& [name, data] : store->SectionEntries(sec::kData)) {
      batch.Write(sec::kData, name, EncipherText(DecipherText(data, from), to));
    }
    batch.Write(sec::kConfig, "密码", EncipherText(to, config::kFixedKey));
    if (!store->Apply(batch)) {
      state.SkipWithError("batch failed");
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

sealed::StoreKey RandomKey() {
  std::string bytes;
  crypto::RandomBytes(crypto::kKeyBytes, bytes);
  return sealed::StoreKey(std::move(bytes));
}

// A copy of the store of this size with every card sealed under key (its settings, which cost
// nothing here, left out).
std::unique_ptr<CardStore> ProtectedStore(benchmark::State& state, const sealed::StoreKey& key) {
  const fs::path path = CopyOfStore("sealed", static_cast<int>(state.range(0)));
  auto store = std::make_unique<CardStore>(path);
  StoreBatch batch;
  for (const auto& [name, data] : store->SectionEntries(sec::kData)) {
    batch.Write(sec::kData, name,
                *sealed::SealValue(key, sec::kData, name, sealed::ReadCardLayout(*store, name),
                                   DecipherText(data, kPassword)));
  }
  if (!store->Apply(batch)) state.SkipWithError("sealing failed");
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  return store;
}

void BM_ResealEveryCard(benchmark::State& state) {
  sealed::StoreKey keys[2] = {RandomKey(), RandomKey()};
  auto store = ProtectedStore(state, keys[0]);
  int from = 0;
  for (auto _ : state) {
    StoreBatch batch;
    for (const auto& [name, data] : store->SectionEntries(sec::kData)) {
      const sealed::CardLayout layout = sealed::ReadCardLayout(*store, name);
      std::optional<std::string> plain =
          sealed::OpenValue(keys[from], sealed::kCurrentForm, sec::kData, name, layout, data);
      if (!plain) {
        state.SkipWithError("open failed");
        return;
      }
      batch.Write(sec::kData, name,
                  *sealed::SealValue(keys[from ^ 1], sec::kData, name, layout, *plain));
    }
    if (!store->Apply(batch)) {
      state.SkipWithError("batch failed");
      break;
    }
    from ^= 1;
  }
  state.SetComplexityN(state.range(0));
}

void BM_UpgradeStore(benchmark::State& state) {
  const int cards = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<CardStore>(CopyOfStore("upgrade", cards));
    AppState app;
    app.Vault.BeginClassic(kPassword);
    state.ResumeTiming();
    if (UpgradeStore(*store, app, kPassword, sealed::kMinIterations).outcome !=
        UpgradeOutcome::kUpgraded) {
      state.SkipWithError("upgrade failed");
      break;
    }
  }
}

void BM_CopyStoreFile(benchmark::State& state) {
  const fs::path path = StoreOf(static_cast<int>(state.range(0)));
  const fs::path copy = path.parent_path() / "KWB.copy";
  for (auto _ : state) {
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  }
}

// The floor of a durable write: the bytes copied to a new file in the store's folder, the file
// and the folder flushed to disk, as the store's own replacement does.
void BM_CopyAndFlushStoreFile(benchmark::State& state) {
  const fs::path path = StoreOf(static_cast<int>(state.range(0)));
  const fs::path copy = path.parent_path() / "KWB.copy";
  for (auto _ : state) {
    const std::optional<std::string> bytes = fileio::ReadAll(path);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = bytes && fd >= 0 &&
              ::write(fd, bytes->data(), bytes->size()) == static_cast<ssize_t>(bytes->size()) &&
              ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!ok) {
      state.SkipWithError("copy failed");
      break;
    }
  }
}

BENCHMARK(BM_ListCardNames)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneCard)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteOneValue)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyStoreFile)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAndFlushStoreFile)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReEncipherEveryCard)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ResealEveryCard)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UpgradeStore)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaly

BENCHMARK_MAIN();
