// The protected store's costs as the user feels them: one key derivation per login (the count
// is chosen so that it takes about half a second; BM_DeriveStoreKey at the floor and
// BM_CalibratedCount at the count this machine would choose), and one seal and one open per card
// saved or shown, which should stay in microseconds beside the store's own write.
#include <benchmark/benchmark.h>

#include <string>

#include "core/crypto/crypto.h"
#include "core/store/card_store.h"
#include "core/store/sealed.h"

namespace tessaly {
namespace {

// The cells of a 10 x 8 card of three-character codes, headers included.
std::string CardText() {
  std::string text;
  for (int i = 0; i < 99; ++i) text += "A" + std::to_string(100 + i) + ",";
  return text;
}

sealed::StoreKey BenchKey() {
  std::string bytes;
  crypto::RandomBytes(crypto::kKeyBytes, bytes);
  return sealed::StoreKey(std::move(bytes));
}

void BM_DeriveStoreKey(benchmark::State& state) {
  const std::string salt(sealed::kSaltBytes, '\x11');
  const auto iterations = static_cast<std::uint32_t>(state.range(0));
  std::string key;
  for (auto _ : state) {
    crypto::DerivePbkdf2Sha256("bench password", salt, iterations, crypto::kKeyBytes, key);
    benchmark::DoNotOptimize(key.data());
  }
}

void BM_CalibratedCount(benchmark::State& state) {
  std::uint32_t count = 0;
  for (auto _ : state) count = sealed::CalibrateIterations();
  state.counters["iterations"] = count;
}

void BM_SealCardValue(benchmark::State& state) {
  const sealed::StoreKey key = BenchKey();
  const std::string plain = CardText();
  for (auto _ : state) {
    auto sealed_text = sealed::SealValue(key, sec::kData, "工商银行", {}, plain);
    benchmark::DoNotOptimize(sealed_text);
  }
}

void BM_OpenCardValue(benchmark::State& state) {
  const sealed::StoreKey key = BenchKey();
  const std::string text = *sealed::SealValue(key, sec::kData, "工商银行", {}, CardText());
  for (auto _ : state) {
    auto plain = sealed::OpenValue(key, sealed::kCurrentForm, sec::kData, "工商银行", {}, text);
    benchmark::DoNotOptimize(plain);
  }
}

BENCHMARK(BM_DeriveStoreKey)->Arg(sealed::kMinIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibratedCount)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealCardValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCardValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessaly
