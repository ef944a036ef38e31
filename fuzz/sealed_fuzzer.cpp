// The protected format on any bytes: the [配置] settings read and bounded, base64 both ways, sealed
// values that open only in the place, form and layout they were sealed for, and a whole protected
// store loaded by the card view and by tessaly-cli's loader, whose verdicts, cells and serials
// must agree, then written by the program under the session's key.
//
// Deriving a key takes most of a second, so it happens once per process: the key of the password
// kPassword under the settings of fuzz/seeds/sealed-demo.ini, a store made by the program's own
// upgrade (fuzz/sealed_seed.cpp) with the smallest count the format allows. Every input is then
// read twice: as it is (the settings' bounds), and with those settings written over its own, so
// that whatever it holds sealed under that key opens. A [数据] or [序列号] value that starts with
// kPlainMarker is sealed by the program for the card before the loaders read it, so the fuzzer
// reaches the cells of opened cards as well as the values it cannot forge. The only other values
// the key sealed are the seed's: a value opens exactly where the seed or the marker put it, and
// the seal over the card set fits exactly the seed's card set. One input in eight then has a
// card written through the session's transaction (CardVault::Change); one in 32 is upgraded as a
// classic store of the seed's password, and one in 32 brought to the current form as a store of
// the first form, each under settings derived once for the whole run.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build_config.h"
#include "fuzz_check.h"

// The command line's loader lives in the file with its main().
#define main tessaly_cli_main
#include "cli/main.cpp"
#undef main

#include "core/session/app_state.h"
#include "core/crypto/crypto.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/ui/card_view.h"
#include "core/session/main_context.h"
#include "fake/fake_main_view.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;

constexpr char kPassword[] = "demo";
constexpr char kFirstPassword[] = "旧格式pw";
constexpr std::string_view kPlainMarker = "plain:";
constexpr std::size_t kMaxSealed = 4096;
constexpr char kDamagedMessage[] = "数据错误！";

using Entries = std::vector<std::pair<std::string, std::string>>;

bool SameLayout(const sealed::CardLayout& a, const sealed::CardLayout& b) {
  return a.rows == b.rows && a.cols == b.cols && a.separator == b.separator;
}

// A value the key sealed, and the place it was sealed for.
struct Placed {
  std::string section;
  std::string name;
  sealed::CardLayout layout;
};

struct Fixed {
  sealed::Header header;
  sealed::StoreKey key;
  // The seed's own sealed values by text, and its card set with the seal over it.
  std::map<std::string, Placed> values;
  std::vector<Entries> card_set;
  std::optional<std::string> card_set_seal;
  // The store of the version before the layout and the card set were sealed (the test data's,
  // password kFirstPassword): its settings and key make an input a store of the first form; and
  // the settings and key its form change writes, made once for every input.
  sealed::Header first_header;
  sealed::StoreKey first_key;
  sealed::StoreKey first_new_key;
};

std::vector<Entries> CardSet(const CardStore& store) {
  std::vector<Entries> set;
  for (const char* section : kCardSections) set.push_back(store.SectionEntries(section));
  return set;
}

const Fixed& FixedKey() {
  static const Fixed fixed = [] {
    Fixed f;
    const CardStore seed{fs::path(TESSALY_SEALED_SEED)};
    if (sealed::ReadHeader(seed, f.header) != sealed::HeaderStatus::kOk ||
        f.header.iterations != sealed::kMinIterations ||
        sealed::Unlock(kPassword, f.header, f.key) != sealed::UnlockResult::kOk ||
        sealed::StoreForm(seed, f.key) != sealed::kCurrentForm ||
        sealed::CheckCardSet(seed, f.key) != sealed::CardSetStatus::kSound) {
      std::fprintf(stderr,
                   "%s: not a sound protected store of the current form, of password %s at the "
                   "smallest count\n",
                   TESSALY_SEALED_SEED, kPassword);
      std::abort();
    }
    for (const char* section : {sec::kData, sec::kSerial}) {
      for (const auto& [entry_key, value] : seed.SectionEntries(section)) {
        const std::string name = ProfileDocument::KeyName(entry_key);
        f.values[value] = Placed{section, name, sealed::ReadCardLayout(seed, name)};
      }
    }
    f.card_set = CardSet(seed);
    f.card_set_seal = seed.FindStoreValue(sec::kConfig, key::kSealCardSet);

    const CardStore first{fs::path(TESSALY_FIRST_FORM_SEED)};
    sealed::Header first_new_header;
    if (sealed::ReadHeader(first, f.first_header) != sealed::HeaderStatus::kOk ||
        sealed::Unlock(kFirstPassword, f.first_header, f.first_key) != sealed::UnlockResult::kOk ||
        sealed::StoreForm(first, f.first_key) != sealed::kFirstForm ||
        !sealed::NewHeader(kFirstPassword, sealed::kMinIterations, first_new_header,
                           f.first_new_key)) {
      std::fprintf(stderr, "%s: not a protected store of the first form, of its password\n",
                   TESSALY_FIRST_FORM_SEED);
      std::abort();
    }
    return f;
  }();
  return fixed;
}

// No other program writes the fuzzer's file while a store of it lives (each input gets stores
// of its own, made after the file is written): the file's stamp is one of the store's own for
// its life, and settled at once, so the store reads the file once and again only for its own
// writes, instead of asking the file system at every lookup. The reads, the writes and the lock
// are the store's own.
StoreFiles SettledClock() {
  static std::int64_t stores = 0;
  StoreFiles clock;
  clock.stamp = [n = ++stores](const fs::path&) -> std::optional<fileio::Stamp> {
    return fileio::Stamp{1, n, n};
  };
  clock.now = [] { return std::numeric_limits<std::int64_t>::max() / 2; };
  return clock;
}

fs::path StorePath() {
  static const fs::path path = [] {
    const fs::path shm = "/dev/shm";
    const fs::path dir = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                         ("tessaly-sealed-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each process has its own folder; it goes with the process. Its name is kept in a plain
    // array, which the end of the program does not destroy before the removal runs.
    static char folder[4096];
    std::snprintf(folder, sizeof folder, "%s", dir.c_str());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    });
    return dir / "KWB.ini";
  }();
  return path;
}

void WriteFile(std::string_view bytes) {
  std::ofstream out(StorePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
  // Under the fixed key the check value opens exactly when it is the seed's own, and names the
  // seed's form: the fuzzer cannot seal one, and no other text, however close, is a value that
  // key sealed there.
  const Fixed& fixed = FixedKey();
  const bool own = header.check == fixed.header.check;
  FUZZ_CHECK(sealed::StoreForm(store, fixed.key) ==
             (own ? std::optional<int>(sealed::kCurrentForm) : std::nullopt));
  FUZZ_CHECK(sealed::KeyFitsStore(store, fixed.key, kPassword) == own);
}

// A layout from the input, and one that differs from it in one way: a row or a column more, its
// rows and columns swapped (the same number of cells in other places), another separator.
std::pair<sealed::CardLayout, sealed::CardLayout> Layouts(std::string_view words,
                                                          std::uint64_t h) {
  sealed::CardLayout layout;
  layout.rows = static_cast<std::int32_t>((h >> 20) % 40);
  layout.cols = static_cast<std::int32_t>((h >> 26) % 40);
  const std::size_t from = words.empty() ? 0 : (h >> 32) % words.size();
  layout.separator = std::string(words.substr(from, 1 + (h >> 38) % 3));
  if (layout.separator.empty()) layout.separator = ",";
  sealed::CardLayout other = layout;
  switch ((h >> 42) % 4) {
    case 0: ++other.rows; break;
    case 1: ++other.cols; break;
    case 2:
      if (other.rows != other.cols) {
        std::swap(other.rows, other.cols);
      } else {
        other.rows = -other.rows - 1;
      }
      break;
    default: other.separator += other.separator == ";" ? ',' : ';'; break;
  }
  return {layout, other};
}

// A sealed value opens under its own section, name and (for cells) layout, in the current form,
// to the text sealed, and never once any byte of it, its section, its name or the cells' layout
// has changed, nor as a value of the first form.
void CheckSealed(std::string_view bytes) {
  const sealed::StoreKey& key = FixedKey().key;
  constexpr int kForm = sealed::kCurrentForm;
  const std::uint64_t h = Hash(bytes);
  std::string words(bytes.substr(0, 64));
  // Section, name and separator come from the input; a zero byte is the separator of the
  // associated data, which no section, key or value of a store can hold.
  for (char& c : words) {
    if (c == '\0') c = '0';
  }
  // Most often a place of the input's own making; a card's cells or serial now and then, where
  // the layout counts or must not.
  const std::size_t split = words.empty() ? 0 : h % (words.size() + 1);
  std::string section = words.substr(0, split);
  std::string name = words.substr(split);
  const std::uint64_t place = (h >> 56) % 4;
  if (place < 2) {
    section = place == 0 ? sec::kData : sec::kSerial;
    name = words;
  }
  const auto [layout, other_layout] = Layouts(words, h);
  const std::string_view plain = bytes.substr(0, kMaxSealed);

  const std::optional<std::string> value = sealed::SealValue(key, section, name, layout, plain);
  FUZZ_CHECK(value.has_value());
  const std::optional<std::string> opened =
      sealed::OpenValue(key, kForm, section, name, layout, *value);
  FUZZ_CHECK(opened && *opened == plain);
  FUZZ_CHECK(!sealed::OpenValue(key, sealed::kFirstForm, section, name, layout, *value));

  // Cells moved to another layout do not open; a serial has none.
  const std::optional<std::string> reshaped =
      sealed::OpenValue(key, kForm, section, name, other_layout, *value);
  if (section == sec::kData) {
    FUZZ_CHECK(!reshaped);
  } else {
    FUZZ_CHECK(reshaped == opened);
  }

  // The same bytes split elsewhere between section and name are another value's place.
  if (place >= 2 && !words.empty()) {
    const std::size_t other = (split + 1 + (h >> 8) % words.size()) % (words.size() + 1);
    if (other != split) {
      FUZZ_CHECK(!sealed::OpenValue(key, kForm, words.substr(0, other), words.substr(other),
                                    layout, *value));
    }
  }
  FUZZ_CHECK(!sealed::OpenValue(key, kForm, section + "x", name, layout, *value));
  FUZZ_CHECK(!sealed::OpenValue(key, kForm, section, name + "x", layout, *value));
  if (place < 2) {
    // The cells' value under the serial's name and the other way round.
    const char* swapped = place == 0 ? sec::kSerial : sec::kData;
    FUZZ_CHECK(!sealed::OpenValue(key, kForm, swapped, name, layout, *value));
  }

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
  const std::optional<std::string> reopened =
      sealed::OpenValue(key, kForm, section, name, layout, changed);
  FUZZ_CHECK(changed == *value ? reopened == opened : !reopened);

  // The input itself, read as a value of the store: it was never sealed for this place.
  CheckBase64(bytes);
  FUZZ_CHECK(!sealed::OpenValue(key, kForm, section, name, layout, bytes));
  FUZZ_CHECK(!sealed::OpenValue(key, sealed::kFirstForm, section, name, layout, bytes));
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

// The input under the fixed key, as a file put in place by whoever holds it: the seed's settings
// written over its own, and every marked value sealed for its card by the program's own writing
// of a card secret, each recorded in `marked` with the place it was sealed for. The card set is
// left as the input has it, with whatever seal the input holds. nullopt for bytes the store
// refuses to read (not GBK).
std::optional<std::string> ProtectedBytes(std::string_view bytes,
                                          std::map<std::string, Placed>& marked) {
  if (IsNotGbkText(bytes)) return std::nullopt;
  const Fixed& fixed = FixedKey();
  ProfileDocument doc{std::string(bytes)};
  StoreBatch batch;
  sealed::WriteHeader(batch, fixed.header, fixed.key);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [entry_key, value] : doc.Entries(section)) {
      const std::string_view text = value;
      if (!text.starts_with(kPlainMarker)) continue;
      // Its own values are what the base64 and opening properties are tried on first.
      if (text.size() > kPlainMarker.size()) CheckBase64(text.substr(kPlainMarker.size()));
      const std::string name = ProfileDocument::KeyName(entry_key);
      if (name.empty() || !ProfileDocument::IsWritableKey(entry_key)) continue;
      const sealed::CardLayout layout = sealed::ReadCardLayout(doc, name);
      const std::optional<std::string> sealed_value = sealed::CardSecretValue(
          fixed.key, kPassword, section, name, layout, text.substr(kPlainMarker.size()));
      FUZZ_CHECK(sealed_value.has_value());
      marked[*sealed_value] = Placed{section, name, layout};
      batch.Write(section, entry_key, *sealed_value);
    }
  }
  for (const StoreBatch::Op& op : batch.ops()) {
    FUZZ_CHECK(op.kind == StoreBatch::Op::kWrite);
    doc.Write(op.section, op.key, op.value);
  }
  return doc.Serialize();
}

// Whether text, read as card name's value in section at this layout, is one the key sealed for
// that very place: the seed's, or one the marker had sealed.
bool SealedFor(const std::map<std::string, Placed>& marked, std::string_view section,
               const std::string& name, const sealed::CardLayout& layout,
               const std::string& text) {
  for (const std::map<std::string, Placed>* values : {&FixedKey().values, &marked}) {
    const auto it = values->find(text);
    if (it == values->end()) continue;
    const Placed& placed = it->second;
    return placed.section == section && placed.name == name &&
           (section != sec::kData || SameLayout(placed.layout, layout));
  }
  return false;
}

struct Loaded {
  std::string name;
  std::vector<std::string> cells;
  std::string serial;
};

// The cards of the list, each name once and at most `most`: a second entry of a name reads as
// the first (every lookup finds the first), so reading it again would only repeat the same work.
std::vector<std::string> DistinctNames(const CardStore& store, std::size_t most) {
  std::vector<std::string> names;
  for (const std::string& name : store.ListCardNames()) {
    if (names.size() == most) break;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

sealed::StoreKey CopyOf(const sealed::StoreKey& key) {
  return sealed::StoreKey(std::string(key.bytes()), key.header());
}

std::string FileBytes() { return fileio::ReadAll(StorePath()).value_or(std::string()); }

// A card as a session reads it: cells and serial, each nullopt where it does not open.
struct Opened {
  std::string name;
  std::optional<std::string> cells, serial;
};

// Each card of the list by its own name. An item without a name (a line of [数据] whose name is
// blanks) holds nothing, since no lookup reaches its line; nor does a later line of a name in
// other letter case ("X" after "x"), whose lookups reach the first line, sealed under the first
// spelling. A classic store or one of the first form reads a value it finds missing as empty, the
// current form as damaged, and neither has anything to lose.
std::vector<Opened> OpenEach(const CardVault& vault, const CardStore& store) {
  const CardListSpelling spelling(store.ListCardNames());
  std::vector<Opened> cards;
  for (const std::string& name : DistinctNames(store, 8)) {
    if (name.empty() || spelling.Of(name) != name) continue;
    cards.push_back({name, vault.OpenCells(store, name), vault.OpenSerial(store, name)});
  }
  return cards;
}

// Every card of before reads in the store now as it read then: what opened opens to the same
// text, and what did not open still does not.
void ExpectReadAsBefore(const CardVault& vault, const CardStore& now,
                        const std::vector<Opened>& before) {
  for (const Opened& card : before) {
    FUZZ_CHECK(vault.OpenCells(now, card.name) == card.cells);
    FUZZ_CHECK(vault.OpenSerial(now, card.name) == card.serial);
  }
}

// The input as a classic store of the seed's password: the protected settings taken out, the
// password put in under the fixed key, and every marked value written as the program writes a
// classic card (the cells enciphered under the password, the serial in clear).
std::string ClassicBytes(std::string_view bytes) {
  ProfileDocument doc{std::string(bytes)};
  for (const char* setting : {key::kSealFormat, key::kSealSalt, key::kSealIterations,
                              key::kSealCheck, key::kSealCardSet}) {
    for (int line = 0; line < 8 && doc.Find(sec::kConfig, setting); ++line) {
      doc.Delete(sec::kConfig, setting);
    }
  }
  doc.Write(sec::kConfig, key::kPassword, EncipherText(kPassword, config::kFixedKey));
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [entry_key, value] : doc.Entries(section)) {
      const std::string_view text = value;
      if (!text.starts_with(kPlainMarker) || !ProfileDocument::IsWritableKey(entry_key)) continue;
      const std::string_view plain = text.substr(kPlainMarker.size());
      doc.Write(section, entry_key,
                section == std::string_view(sec::kData) ? EncipherText(plain, kPassword)
                                                        : std::string(plain));
    }
  }
  return doc.Serialize();
}

// The input as a classic store of the seed's password, made protected by the program's upgrade
// under the seed's settings (derived once). Refused (only for cards that do not decipher), it
// leaves the file as it was and no copy beside it. Done, no classic value, serial in clear or second 密码 line stays, the card set is
// sealed, every card reads as the classic session read it, and the classic copy is gone.
void CheckUpgrade(std::string_view input) {
  if (IsNotGbkText(input)) return;
  const std::string bytes = ClassicBytes(input);
  WriteFile(bytes);
  CardStore store(StorePath(), SettledClock());
  // Settings it repeats more often than they were taken out (or a password line it repeats, of
  // which a lookup reads the first) leave it protected or of another password.
  if (CardVault::IsProtectedStore(store) ||
      CardVault::StoredClassicPassword(store) != kPassword) {
    return;
  }
  CardVault vault;
  vault.BeginClassic(kPassword);
  const std::vector<Opened> before = OpenEach(vault, store);
  const Fixed& fixed = FixedKey();
  const UpgradeResult result = vault.Upgrade(store, kPassword, CopyOf(fixed.key));
  const fs::path copy = ClassicCopyPath(StorePath());
  std::error_code error;
  const bool copy_left = fs::exists(copy, error);
  if (result.outcome != UpgradeOutcome::kUpgraded) {
    // Only cards of another password (or damaged) refuse it: the file can be written.
    FUZZ_CHECK(result.outcome == UpgradeOutcome::kForeignCards);
    FUZZ_CHECK(FileBytes() == bytes);
    FUZZ_CHECK(!copy_left);
    return;
  }
  FUZZ_CHECK(result.copy == ClassicCopyFate::kRemoved && result.unverified.empty());
  FUZZ_CHECK(!copy_left);
  const CardStore after(StorePath(), SettledClock());
  FUZZ_CHECK(sealed::StoreForm(after, fixed.key) == sealed::kCurrentForm);
  FUZZ_CHECK(sealed::CheckCardSet(after, fixed.key) == sealed::CardSetStatus::kSound);
  for (const char* section : {sec::kData, sec::kSerial}) {
    for (const auto& [entry_key, value] : after.SectionEntries(section)) {
      FUZZ_CHECK(std::string_view(value).starts_with(sealed::kSealedPrefix));
    }
  }
  int password_lines = 0;
  for (const auto& [entry_key, value] : after.SectionEntries(sec::kConfig)) {
    password_lines += ProfileDocument::KeyName(entry_key) == key::kPassword;
  }
  FUZZ_CHECK(password_lines <= 1 && CardVault::StoredClassicPassword(after) != kPassword);
  ExpectReadAsBefore(vault, after, before);
}

// The input under the settings of the first form's store, brought to the current form by the
// program under new settings (made once): the store is then of the current form with its card
// set sealed, and every card reads as it read before: what opened opens the same, and what did
// not open (kept as it was) still does not.
void CheckFormChange(std::string_view bytes) {
  if (IsNotGbkText(bytes)) return;
  const Fixed& fixed = FixedKey();
  ProfileDocument doc{std::string(bytes)};
  StoreBatch batch;
  sealed::WriteHeader(batch, fixed.first_header, fixed.first_key);
  for (const StoreBatch::Op& op : batch.ops()) {
    FUZZ_CHECK(op.kind == StoreBatch::Op::kWrite);
    doc.Write(op.section, op.key, op.value);
  }
  const std::string file = doc.Serialize();
  WriteFile(file);
  CardStore store(StorePath(), SettledClock());
  CardVault vault;
  vault.Begin(kFirstPassword, CopyOf(fixed.first_key));
  FUZZ_CHECK(sealed::StoreForm(store, vault.key()) == sealed::kFirstForm);
  const std::vector<Opened> before = OpenEach(vault, store);
  // A store of the first form under the session's key, in a file that can be written, is always
  // brought over: what does not open is kept as it is.
  FUZZ_CHECK(vault.BringToCurrentForm(store, CopyOf(fixed.first_new_key)));
  const CardStore after(StorePath(), SettledClock());
  FUZZ_CHECK(sealed::StoreForm(after, vault.key()) == sealed::kCurrentForm);
  FUZZ_CHECK(sealed::CheckCardSet(after, vault.key()) == sealed::CardSetStatus::kSound);
  ExpectReadAsBefore(vault, after, before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)FixedKey();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::uint64_t h = Hash(bytes);
  CheckSealed(bytes);
  // The whole-store transactions write the file twice or more and read every card back: one
  // input in 32 takes each, chosen by its bytes.
  if ((h >> 8) % 32 == 1) CheckUpgrade(bytes);
  if ((h >> 13) % 32 == 1) CheckFormChange(bytes);
  WriteFile(bytes);
  {
    const CardStore raw(StorePath(), SettledClock());
    CheckHeader(raw);
    for (const char* section : {sec::kData, sec::kSerial}) {
      for (const auto& [entry_key, value] : raw.SectionEntries(section)) {
        const std::string_view text = value;
        if (text.starts_with(sealed::kSealedPrefix)) {
          CheckBase64(text.substr(std::string_view(sealed::kSealedPrefix).size()));
        }
      }
    }
  }
  std::map<std::string, Placed> marked;
  const std::optional<std::string> protected_bytes = ProtectedBytes(bytes, marked);
  if (!protected_bytes) return 0;
  WriteFile(*protected_bytes);
  CardStore store(StorePath(), SettledClock());
  const Fixed& fixed = FixedKey();
  const sealed::StoreKey& key = fixed.key;
  sealed::Header header;
  FUZZ_CHECK(sealed::ReadHeader(store, header) == sealed::HeaderStatus::kOk);
  FUZZ_CHECK(header.check == fixed.header.check);
  FUZZ_CHECK(sealed::StoreForm(store, key) == sealed::kCurrentForm);

  // The seal over the card set fits exactly the seed's card set, which the fuzzer cannot change
  // by a byte, nor make another seal for.
  const bool sound = sealed::CheckCardSet(store, key) == sealed::CardSetStatus::kSound;
  FUZZ_CHECK(sound == (store.FindStoreValue(sec::kConfig, key::kSealCardSet) ==
                           fixed.card_set_seal &&
                       CardSet(store) == fixed.card_set));

  AppState state;
  state.Vault.Begin(kPassword, sealed::StoreKey(std::string(key.bytes())));
  // One window, grid and platform for the whole run, as the program has one: a large card's
  // table is made once, not for every input, and so are the menu's tables. Each input starts
  // them as a new window has them where the card view reads or writes them: no serial shown, no
  // message told, the grid at the form's counts.
  static fake::FakeMainView view;
  static fake::FakePlatform platform;
  static fake::FakeAutoLogin auto_login;
  view.SetSerialText("");
  view.grid_changes = 0;
  platform.messages.clear();
  static CardGrid grid;
  grid.ResetGrid(CardGrid::kFormRows, CardGrid::kFormCols);
  FUZZ_CHECK(grid.RowCount() == CardGrid::kFormRows && grid.ColCount() == CardGrid::kFormCols);
  grid.SetWidth(CardGrid::kFormWidth);
  grid.SetHeight(CardGrid::kFormHeight);
  MainContext ctx{state, store, view, platform, auto_login, grid};

  std::vector<Loaded> loaded;
  struct ToWrite {
    std::string name, cells, serial;
  };
  std::optional<ToWrite> to_write;  // a card that opens whole
  for (const std::string& name : DistinctNames(store, 8)) {
    std::string problem;
    const std::optional<cli::Card> card = cli::LoadCard(store, name, kPassword, problem, key);
    FUZZ_CHECK(card.has_value() == problem.empty());
    const std::optional<std::string> cells =
        sealed::ReadCardSecret(store, key, kPassword, sec::kData, name);
    const std::optional<std::string> serial =
        sealed::ReadCardSecret(store, key, kPassword, sec::kSerial, name);
    // Nothing opens but what the key sealed for this card, and for its cells at this layout.
    const sealed::CardLayout layout = sealed::ReadCardLayout(store, name);
    FUZZ_CHECK(cells.has_value() ==
               SealedFor(marked, sec::kData, name, layout, store.ReadStoreValue(sec::kData, name)));
    FUZZ_CHECK(serial.has_value() == SealedFor(marked, sec::kSerial, name, layout,
                                               store.ReadStoreValue(sec::kSerial, name)));
    if (card) FUZZ_CHECK(cells && serial && card->serial == *serial);

    platform.messages.clear();
    ShowCard(ctx, name);
    CheckGrid(grid);
    // A value that does not open shows nothing of what it holds; the serial is told apart.
    if (!cells) FUZZ_CHECK(GridIsBlank(grid));
    if (!serial) FUZZ_CHECK(view.SerialText().empty());
    if (cells && serial) FUZZ_CHECK(view.SerialText() == *serial);
    if (!cells || !serial) {
      FUZZ_CHECK(platform.messages.size() == 1);
      const std::string& told = platform.messages[0].text;
      // Cells that open beside a serial that does not show (when they fit) and name the serial,
      // as the command line does.
      if (cells) {
        FUZZ_CHECK(told == kSerialDamagedMessage || told == kDamagedMessage);
        FUZZ_CHECK(!card && problem.find("serial") != std::string::npos);
      } else {
        FUZZ_CHECK(told == kDamagedMessage);
      }
    }

    const bool fits_grid = card && (card->rows + 1LL) * (card->cols + 1LL) <= CardGrid::kMaxCells;
    if (fits_grid) {
      // What the command line reads whole, the main window shows whole, cell for cell, serial
      // and all.
      FUZZ_CHECK(platform.messages.empty());
      FUZZ_CHECK(view.SerialText() == card->serial);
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
    if (card) loaded.push_back(Loaded{name, card->cells, card->serial});
    if (cells && serial && !to_write && ProfileDocument::IsWritableKey(name)) {
      to_write = ToWrite{name, *cells, *serial};
    }
  }

  // The program saves a card that opens as it was, through the session's own transaction. A
  // card set that was sound stays sound; one changed outside the program stays told as changed
  // unless the login accepted that first; every card that read whole before reads the same after.
  // The write goes through the store's own step (the lock, the temporary file, the replacement,
  // the read-back of every card), which costs more than all the reads above: one input in eight
  // takes it, chosen by its bytes, so the reads are tried eight times as often.
  if (!to_write || h % 8 != 0) return 0;
  const bool accept = (h >> 3) % 2 == 0;
  if (accept) FUZZ_CHECK(state.Vault.AcceptOutsideChanges(store));
  const CardLayout layout = CardVault::LayoutOf(store, to_write->name);
  FUZZ_CHECK(state.Vault.Change(store, [&](CardChange& change) {
    change.PutCard(to_write->name, layout, to_write->cells, to_write->serial);
    return true;
  }) == ChangeResult::kWritten);
  FUZZ_CHECK(sealed::StoreForm(store, key) == sealed::kCurrentForm);
  FUZZ_CHECK((sealed::CheckCardSet(store, key) == sealed::CardSetStatus::kSound) ==
             (sound || accept));
  for (const Loaded& before : loaded) {
    std::string problem;
    const std::optional<cli::Card> card =
        cli::LoadCard(store, before.name, kPassword, problem, key);
    FUZZ_CHECK(card && card->cells == before.cells && card->serial == before.serial);
  }
  return 0;
}
