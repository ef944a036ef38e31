// The protected format on any bytes: the [配置] settings read and bounded, base64 both ways, sealed
// values that open only as they were sealed, and a whole protected store loaded by the card view
// and by tessaly-cli's loader, whose verdicts and cells must agree.
//
// Deriving a key takes most of a second, so it happens once per process: the key of the password
// kPassword under the settings of fuzz/seeds/sealed-demo.ini, a store made by the program's own
// upgrade (fuzz/sealed_seed.cpp) with the smallest count the format allows. Every input is then
// read twice: as it is (the settings' bounds), and with those settings written over its own, so
// that whatever it holds sealed under that key opens. A [数据] or [序列号] value that starts with
// kPlainMarker is sealed by the program for the card before the loaders read it, so the fuzzer
// reaches the cells of opened cards as well as the values it cannot forge.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"

// The command line's loader lives in the file with its main().
#define main tessaly_cli_main
#include "cli/main.cpp"
#undef main

#include "core/session/app_state.h"
#include "core/crypto/crypto.h"
#include "core/store/profile.h"
#include "core/ui/card_view.h"
#include "core/session/main_context.h"
#include "fake/fake_main_view.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;

constexpr char kPassword[] = "demo";
constexpr std::string_view kPlainMarker = "plain:";
constexpr std::size_t kMaxSealed = 4096;

struct Fixed {
  sealed::Header header;
  sealed::StoreKey key;
};

const Fixed& FixedKey() {
  static const Fixed fixed = [] {
    Fixed f;
    const CardStore seed{fs::path(TESSALY_SEALED_SEED)};
    if (sealed::ReadHeader(seed, f.header) != sealed::HeaderStatus::kOk ||
        f.header.iterations != sealed::kMinIterations ||
        sealed::Unlock(kPassword, f.header, f.key) != sealed::UnlockResult::kOk) {
      std::fprintf(stderr, "%s: not a protected store of password %s at the smallest count\n",
                   TESSALY_SEALED_SEED, kPassword);
      std::abort();
    }
    return f;
  }();
  return fixed;
}

fs::path StorePath() {
  static const fs::path path = [] {
    const fs::path shm = "/dev/shm";
    const fs::path dir = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                         ("tessaly-sealed-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / "KWB.ini";
  }();
  return path;
}

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// Strict base64: every byte string has one text, and every text accepted is that one.
void CheckBase64(std::string_view text) {
  const std::string encoded = sealed::Base64Encode(text);
  FUZZ_CHECK(encoded.size() == (text.size() + 2) / 3 * 4);
  const std::optional<std::string> back = sealed::Base64Decode(encoded);
  FUZZ_CHECK(back && *back == text);
  if (const std::optional<std::string> decoded = sealed::Base64Decode(text)) {
    FUZZ_CHECK(sealed::Base64Encode(*decoded) == text);
  }
  // One character of the encoding changed, most often the last one before the padding, whose
  // low bits must be zero: a text that decodes is again the one encoding of what it gives.
  if (encoded.empty()) return;
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  const std::uint64_t h = Hash(text);
  const std::size_t last = encoded.find_last_not_of('=');
  std::string changed = encoded;
  changed[h % 2 == 0 ? last : (h >> 1) % encoded.size()] = kAlphabet[(h >> 8) % kAlphabet.size()];
  if (const std::optional<std::string> decoded = sealed::Base64Decode(changed)) {
    FUZZ_CHECK(sealed::Base64Encode(*decoded) == changed);
    FUZZ_CHECK((*decoded == text) == (changed == encoded));
  }
}

// The settings as read from the bytes themselves: what ReadHeader accepts is within its bounds
// and is what the file says.
void CheckHeader(const CardStore& store) {
  sealed::Header header;
  const sealed::HeaderStatus status = sealed::ReadHeader(store, header);
  const std::string format = store.ReadStoreValue(sec::kConfig, key::kSealFormat);
  FUZZ_CHECK((status == sealed::HeaderStatus::kUnknownFormat) == (format != sealed::kFormatName));
  if (status != sealed::HeaderStatus::kOk) {
    FUZZ_CHECK(header.salt.empty() && header.check.empty() && header.iterations == 0);
    FUZZ_CHECK(!sealed::HeaderMessage(status).empty());
    return;
  }
  FUZZ_CHECK(sealed::IsProtected(store));
  FUZZ_CHECK(header.salt.size() == sealed::kSaltBytes);
  FUZZ_CHECK(SameNameIgnoringAsciiCase(BytesToHex(header.salt),
                                       store.ReadStoreValue(sec::kConfig, key::kSealSalt)));
  FUZZ_CHECK(header.iterations >= sealed::kMinIterations &&
             header.iterations <= sealed::kMaxIterations);
  const std::string count = store.ReadStoreValue(sec::kConfig, key::kSealIterations);
  FUZZ_CHECK(!count.empty() && count.find_first_not_of("0123456789") == std::string::npos &&
             std::stoull(count) == header.iterations);
  FUZZ_CHECK(header.check == store.ReadStoreValue(sec::kConfig, key::kSealCheck));
  const std::string_view check = header.check;
  FUZZ_CHECK(check.starts_with(sealed::kSealedPrefix));
  FUZZ_CHECK(sealed::Base64Decode(check.substr(std::string_view(sealed::kSealedPrefix).size())));
  // Under the fixed key the check value opens exactly when it is the seed's own: the fuzzer
  // cannot seal one, and no other text, however close, is a value that key sealed there.
  const Fixed& fixed = FixedKey();
  FUZZ_CHECK(
      sealed::OpenValue(fixed.key, sec::kConfig, key::kSealCheck, header.check).has_value() ==
      (header.check == fixed.header.check));
}

// A sealed value opens under its own section and name to the text sealed, and never once any
// byte of it, its section or its name has changed.
void CheckSealed(std::string_view bytes) {
  const sealed::StoreKey& key = FixedKey().key;
  const std::uint64_t h = Hash(bytes);
  std::string words(bytes.substr(0, 64));
  // Section and name come from the input; a zero byte is the separator of the associated data,
  // which no section or key of a store can hold.
  for (char& c : words) {
    if (c == '\0') c = '0';
  }
  const std::size_t split = words.empty() ? 0 : h % (words.size() + 1);
  const std::string section = words.substr(0, split);
  const std::string name = words.substr(split);
  const std::string_view plain = bytes.substr(0, kMaxSealed);

  const std::optional<std::string> value = sealed::SealValue(key, section, name, plain);
  FUZZ_CHECK(value.has_value());
  const std::optional<std::string> opened = sealed::OpenValue(key, section, name, *value);
  FUZZ_CHECK(opened && *opened == plain);

  // The same bytes split elsewhere between section and name are another value's place.
  if (!words.empty()) {
    const std::size_t other = (split + 1 + (h >> 8) % words.size()) % (words.size() + 1);
    if (other != split) {
      FUZZ_CHECK(!sealed::OpenValue(key, words.substr(0, other), words.substr(other), *value));
    }
  }
  FUZZ_CHECK(!sealed::OpenValue(key, section + "x", name, *value));
  FUZZ_CHECK(!sealed::OpenValue(key, section, name + "x", *value));

  // One change of the text, chosen by the input.
  const std::size_t at = (h >> 16) % value->size();
  const char with = static_cast<char>(bytes.empty() ? '+' : bytes[(h >> 32) % bytes.size()]);
  std::string changed = *value;
  switch ((h >> 48) % 5) {
    case 0: changed[at] = with; break;
    case 1: changed[at] = static_cast<char>(changed[at] ^ (1 << ((h >> 40) % 8))); break;
    case 2: changed.erase(at, 1 + (h >> 44) % 4); break;
    case 3: changed.insert(at, 1, with); break;
    default: changed.append(4, with); break;
  }
  const std::optional<std::string> reopened = sealed::OpenValue(key, section, name, changed);
  FUZZ_CHECK(changed == *value ? reopened == opened : !reopened);

  // The input itself, read as a value of the store: it was never sealed for this place.
  CheckBase64(bytes);
  FUZZ_CHECK(!sealed::OpenValue(key, section, name, bytes));
}

void CheckGrid(const CardGrid& grid) {
  const int rows = grid.RowCount();
  const int cols = grid.ColCount();
  for (int r = 0; r < rows && r < 64; ++r) {
    for (int c = 0; c < cols && c < 64; ++c) {
      const Cell* cell = grid.CellAt(r, c);
      FUZZ_CHECK(cell != nullptr);
      FUZZ_CHECK(grid.DisplayText(r, c).size() == cell->text.size());
    }
  }
  FUZZ_CHECK(grid.CellAt(rows, 0) == nullptr && grid.CellAt(0, cols) == nullptr);
}

bool GridIsBlank(const CardGrid& grid) {
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c)
      if (!grid.GetCellText(r, c).empty()) return false;
  return true;
}

// The store under the fixed key: its settings, and every marked value sealed for its card by the
// program's own writing of a card secret. False when the store cannot take the change (a name
// it cannot write).
bool MakeProtected(CardStore& store) {
  const Fixed& fixed = FixedKey();
  StoreBatch batch;
  sealed::WriteHeader(batch, fixed.header);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [entry_key, value] : store.SectionEntries(section)) {
      const std::string_view text = value;
      if (!text.starts_with(kPlainMarker)) continue;
      // Its own values are what the base64 and opening properties are tried on first.
      if (text.size() > kPlainMarker.size()) CheckBase64(text.substr(kPlainMarker.size()));
      const std::string name = ProfileDocument::KeyName(entry_key);
      if (name.empty() || !ProfileDocument::IsWritableKey(entry_key)) continue;
      const std::optional<std::string> sealed_value = sealed::CardSecretValue(
          fixed.key, kPassword, section, name, text.substr(kPlainMarker.size()));
      FUZZ_CHECK(sealed_value.has_value());
      batch.Write(section, entry_key, *sealed_value);
    }
  }
  return store.Apply(batch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)FixedKey();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckSealed(bytes);
  {
    std::ofstream out(StorePath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  CardStore store(StorePath());
  CheckHeader(store);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [entry_key, value] : store.SectionEntries(section)) {
      const std::string_view text = value;
      if (text.starts_with(sealed::kSealedPrefix)) {
        CheckBase64(text.substr(std::string_view(sealed::kSealedPrefix).size()));
      }
    }
  }
  if (!MakeProtected(store)) return 0;
  sealed::Header header;
  FUZZ_CHECK(sealed::ReadHeader(store, header) == sealed::HeaderStatus::kOk);
  FUZZ_CHECK(header.check == FixedKey().header.check);

  const sealed::StoreKey& key = FixedKey().key;
  AppState state;
  state.ActivePassword = kPassword;
  state.StoreKey = sealed::StoreKey(std::string(key.bytes()));
  fake::FakeMainView view;
  fake::FakePlatform platform;
  fake::FakeAutoLogin auto_login;
  CardGrid grid;
  MainContext ctx{state, store, view, platform, auto_login, grid};

  int shown = 0;
  for (const std::string& name : store.ListCardNames()) {
    if (++shown > 8) break;
    std::string problem;
    const std::optional<cli::Card> card = cli::LoadCard(store, name, kPassword, problem, key);
    FUZZ_CHECK(card.has_value() == problem.empty());
    const bool cells_open =
        sealed::ReadCardSecret(store, key, kPassword, sec::kData, name).has_value();
    const bool serial_opens =
        sealed::ReadCardSecret(store, key, kPassword, sec::kSerial, name).has_value();
    if (card) FUZZ_CHECK(cells_open);

    platform.messages.clear();
    ShowCard(ctx, name);
    CheckGrid(grid);
    // A value that does not open shows nothing of what it holds.
    if (!cells_open) FUZZ_CHECK(GridIsBlank(grid) && !platform.messages.empty());
    if (!serial_opens) FUZZ_CHECK(view.SerialText().empty());

    const bool fits_grid = card && (card->rows + 1LL) * (card->cols + 1LL) <= CardGrid::kMaxCells;
    if (fits_grid && serial_opens) {
      // What the command line reads whole, the main window shows whole, cell for cell.
      FUZZ_CHECK(platform.messages.empty());
      FUZZ_CHECK(grid.RowCount() == card->rows + 1 && grid.ColCount() == card->cols + 1);
      for (int r = 0; r <= card->rows; ++r)
        for (int c = 0; c <= card->cols; ++c) FUZZ_CHECK(grid.GetCellText(r, c) == card->At(r, c));
    }
    // And what the main window shows whole at the stored size, the command line reads whole.
    const std::int64_t rows = TextToInt(store.ReadStoreValue(sec::kRows, name, "10"));
    const std::int64_t cols = TextToInt(store.ReadStoreValue(sec::kCols, name, "8"));
    if (platform.messages.empty() && rows >= 0 && cols >= 0 && grid.RowCount() == rows + 1 &&
        grid.ColCount() == cols + 1) {
      FUZZ_CHECK(card.has_value());
    }
    if (card && card->cells.size() <= 4096) {
      std::size_t lines = 0;
      for (char ch : cli::FormatGrid(*card)) lines += ch == '\n';
      FUZZ_CHECK(lines == static_cast<std::size_t>(card->rows) + 1);
    }
  }
  return 0;
}
