// tessaly-cli: reads the cards of a store from the command line, never writing it.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "cli/console.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/key_names.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly::cli {
namespace {

enum ExitCode : int {
  kOk = 0,
  kCardProblem = 1,
  kUsage = 2,
  kNoStore = 3,  // also a store that cannot be read or is not GBK text
  kWrongPassword = 4,
};

constexpr char kUsageText[] =
    "usage: tessaly-cli [--store PATH] [--password-stdin] COMMAND\n"
    "       tessaly-cli --version | --help\n"
    "\n"
    "commands:\n"
    "  list             the card names, one a line\n"
    "  show NAME        card NAME as a grid, headers included\n"
    "  get NAME COORD   the cell of card NAME at COORD (such as B3)\n"
    "  check            whether every card and its serial decipher whole, and on a\n"
    "                   protected store whether the card set is as the program wrote it\n"
    "\n"
    "options:\n"
    "  --store PATH       the store file (default: KWB.ini in the current folder)\n"
    "  --password-stdin   read the password from the first line of standard input\n"
    "                     instead of asking for it\n"
    "\n"
    "exit codes: 0 done, 1 card missing or damaged, 2 bad arguments,\n"
    "            3 store missing, unreadable or not GBK text, 4 wrong password\n";

struct Options {
  std::filesystem::path store = "KWB.ini";
  bool password_stdin = false;
  std::vector<std::string> words;  // command and its operands, GBK
};

std::optional<Options> ParseOptions(const Arguments& args) {
  Options options;
  for (std::size_t i = 0; i < args.gbk.size(); ++i) {
    const std::string& arg = args.gbk[i];
    if (arg == "--store") {
      if (++i == args.gbk.size()) return std::nullopt;
      options.store = args.as_path[i];
    } else if (arg.rfind("--store=", 0) == 0) {
      options.store = args.as_path[i].native().substr(std::string_view("--store=").size());
    } else if (arg == "--password-stdin") {
      options.password_stdin = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return std::nullopt;
    } else {
      options.words.push_back(arg);
    }
  }
  if (options.words.empty()) return std::nullopt;
  static const std::pair<std::string_view, std::size_t> kArity[] = {
      {"list", 0}, {"show", 1}, {"get", 2}, {"check", 0}};
  for (const auto& [command, operands] : kArity) {
    if (options.words[0] == command) {
      if (options.words.size() != operands + 1) return std::nullopt;
      return options;
    }
  }
  return std::nullopt;
}

// A deciphered card: its cells and serial are wiped when it goes.
struct Card {
  Card() = default;
  Card(Card&&) = default;
  Card& operator=(Card&&) = default;
  ~Card() {
    for (std::string& cell : cells) SecureWipe(cell);
    SecureWipe(serial);
  }
  std::int32_t rows = 0;
  std::int32_t cols = 0;
  std::vector<std::string> cells;  // row by row, headers included
  std::string serial;
  const std::string& At(std::int32_t r, std::int32_t c) const {
    return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols + 1) +
                 static_cast<std::size_t>(c)];
  }
};

// The card as the card view reads it; nullopt with a message when it is missing or damaged.
// On a protected store key is the one derived at the login; empty for a classic store.
std::optional<Card> LoadCard(const CardStore& store, const std::string& name,
                             const std::string& password, std::string& problem,
                             const sealed::StoreKey& key = sealed::StoreKey()) {
  const std::optional<std::string> data = store.FindStoreValue(sec::kData, name);
  if (!data) {
    problem = "no card named \"" + name + "\"";
    return std::nullopt;
  }
  Card card;
  const sealed::CardLayout layout = sealed::ReadCardLayout(store, name);
  card.rows = layout.rows;
  card.cols = layout.cols;
  const std::string& separator = layout.separator;
  std::optional<std::string> plain = sealed::ReadCardSecret(store, key, password, sec::kData, name);
  if (!plain) {
    problem = "card \"" + name + "\" is damaged: its sealed cells do not open (changed, cut, "
              "moved from another card, or its rows, columns or separator changed)";
    return std::nullopt;
  }
  card.cells = SplitBySeparator(*plain, separator);
  SecureWipe(*plain);
  // The card view refuses a card whose serial does not open; so does the command line.
  std::optional<std::string> serial =
      sealed::ReadCardSecret(store, key, password, sec::kSerial, name);
  if (!serial) {
    problem = "card \"" + name + "\" is damaged: its sealed serial does not open (changed, "
              "emptied, removed, or moved from another card)";
    return std::nullopt;
  }
  card.serial.reserve(serial->size());
  card.serial.append(*serial);
  SecureWipe(*serial);
  const std::int64_t expected =
      (static_cast<std::int64_t>(card.rows) + 1) * (static_cast<std::int64_t>(card.cols) + 1);
  if (card.rows < 0 || card.cols < 0 || static_cast<std::int64_t>(card.cells.size()) != expected) {
    problem = "card \"" + name + "\" is damaged: " + std::to_string(card.cells.size()) +
              " cells where " + std::to_string(card.rows) + " x " + std::to_string(card.cols) +
              " needs " + std::to_string(expected);
    return std::nullopt;
  }
  return card;
}

// The status-bar coordinate of a data cell: the letter part first, as the card view names it.
std::string CoordinateText(const Card& card, std::int32_t r, std::int32_t c) {
  const std::string& row_label = card.At(r, 0);
  const std::string& col_label = card.At(0, c);
  return TextToInt(row_label) != 0 ? col_label + row_label : row_label + col_label;
}

// A cell as the grid prints it: a control character (a line break, an escape, ...; no GBK
// character has such a byte) as \xHH, so that each row stays one line and nothing in a cell
// speaks to the terminal.
std::string GridCellText(const std::string& cell) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(4 * cell.size());  // room for every byte as \xHH: the text never moves
  for (const char ch : cell) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b != 0x7F) {
      out += ch;
      continue;
    }
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// In GBK a character's byte count is also the number of columns a terminal gives it. The text is
// built in storage reserved whole, so no half-built copy of the codes is left behind; the shown
// cells are wiped once placed.
std::string FormatGrid(const Card& card) {
  std::vector<std::string> shown;
  shown.reserve(card.cells.size());
  for (const std::string& cell : card.cells) shown.push_back(GridCellText(cell));
  const auto at = [&](std::int32_t r, std::int32_t c) -> const std::string& {
    return shown[static_cast<std::size_t>(r) * static_cast<std::size_t>(card.cols + 1) +
                 static_cast<std::size_t>(c)];
  };
  std::vector<std::size_t> widths(static_cast<std::size_t>(card.cols) + 1, 0);
  std::size_t line_size = 1;
  for (std::int32_t c = 0; c <= card.cols; ++c) {
    auto& w = widths[static_cast<std::size_t>(c)];
    for (std::int32_t r = 0; r <= card.rows; ++r) w = std::max(w, at(r, c).size());
    line_size += w + 2;
  }
  std::string out;
  out.reserve(line_size * (static_cast<std::size_t>(card.rows) + 1));
  for (std::int32_t r = 0; r <= card.rows; ++r) {
    for (std::int32_t c = 0; c <= card.cols; ++c) {
      const std::string& cell = at(r, c);
      out += cell;
      if (c < card.cols) out.append(widths[static_cast<std::size_t>(c)] - cell.size() + 2, ' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
  for (std::string& cell : shown) SecureWipe(cell);
  return out;
}

int Fail(int code, const std::string& message) {
  WriteErr("tessaly-cli: " + message + "\n");
  return code;
}

int RunCommand(const Options& options, const CardStore& store, const std::string& password,
               const sealed::StoreKey& key) {
  const std::string& command = options.words[0];
  if (command == "list") {
    std::string out;
    for (const std::string& name : store.ListCardNames()) out += name + "\n";
    WriteOut(out);
    return kOk;
  }
  if (command == "check") {
    std::string out;
    int bad = 0;
    if (!key.empty() && sealed::CheckCardSet(store, key) == sealed::CardSetStatus::kChanged) {
      out.append("BAD  the card set: changed outside the program (cards removed, renamed, "
                 "reordered or reshaped, or a value put back or emptied)\n");
      ++bad;
    }
    for (const std::string& name : store.ListCardNames()) {
      std::string problem;
      if (LoadCard(store, name, password, problem, key)) {
        out.append("ok   ").append(name).append("\n");
      } else {
        out.append("BAD  ").append(name).append(": ").append(problem).append("\n");
        ++bad;
      }
    }
    WriteOut(out);
    if (bad > 0) return Fail(kCardProblem, std::to_string(bad) + " problem(s) found");
    return kOk;
  }
  const std::string& name = options.words[1];
  std::string problem;
  const std::optional<Card> card = LoadCard(store, name, password, problem, key);
  if (!card) return Fail(kCardProblem, problem);
  if (command == "show") {
    std::string grid = FormatGrid(*card);
    WriteOut(grid);
    SecureWipe(grid);
    return kOk;
  }
  const std::string& wanted = options.words[2];
  for (std::int32_t r = 1; r <= card->rows; ++r) {
    for (std::int32_t c = 1; c <= card->cols; ++c) {
      std::string coordinate = CoordinateText(*card, r, c);
      const bool found = SameNameIgnoringAsciiCase(coordinate, wanted);
      SecureWipe(coordinate);
      if (found) {
        std::string line;
        line.reserve(card->At(r, c).size() + 1);
        line.append(card->At(r, c)).push_back('\n');
        WriteOut(line);
        SecureWipe(line);
        return kOk;
      }
    }
  }
  return Fail(kCardProblem, "card \"" + name + "\" has no cell " + wanted);
}

int LogInAndRun(const Options& options, const CardStore& store, const std::string& typed);

int Run(int argc, char** argv) {
  const Arguments args = GetArguments(argc, argv);
  if (args.gbk.size() == 1 && (args.gbk[0] == "--help" || args.gbk[0] == "-h")) {
    WriteOut(kUsageText);
    return kOk;
  }
  if (args.gbk.size() == 1 && args.gbk[0] == "--version") {
    WriteOut(std::string("tessaly-cli ") + config::kVersion + "\n");
    return kOk;
  }
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    WriteErr(kUsageText);
    return kUsage;
  }
  const CardStore store(options->store);
  switch (store.Condition()) {
    case StoreCondition::kMissing:
      return Fail(kNoStore, "store file not found: " + PathToGbk(options->store));
    case StoreCondition::kUnreadable:
      return Fail(kNoStore, "store file cannot be read: " + PathToGbk(options->store));
    case StoreCondition::kNotGbk:
      return Fail(kNoStore, "store file is not GBK text (saved as UTF-8 or UTF-16?): " +
                                PathToGbk(options->store));
    case StoreCondition::kReadable:
      break;
  }
  // Each read initialises its variable in place: a password moved from one string to another
  // would leave its bytes in the first.
  if (options->password_stdin) {
    std::string typed = ReadStdinLine();
    WipeOnExit<std::string> wipe(typed);
    return LogInAndRun(*options, store, typed);
  }
  std::optional<std::string> entered = PromptPassword("Password: ");
  if (!entered) return Fail(kUsage, "no terminal to ask for the password; use --password-stdin");
  WipeOnExit<std::string> wipe(*entered);
  return LogInAndRun(*options, store, *entered);
}

int LogInAndRun(const Options& options, const CardStore& store, const std::string& typed) {
  if (sealed::IsProtected(store)) {
    // The protected login's rule: the key the typed text gives opens the check value.
    sealed::Header header;
    const sealed::HeaderStatus status = sealed::ReadHeader(store, header);
    if (status != sealed::HeaderStatus::kOk) {
      return Fail(kNoStore, "store's protection settings are damaged or unknown ([配置] " +
                                std::string(status == sealed::HeaderStatus::kUnknownFormat
                                                ? key::kSealFormat
                                            : status == sealed::HeaderStatus::kBadSalt
                                                ? key::kSealSalt
                                            : status == sealed::HeaderStatus::kBadIterations
                                                ? key::kSealIterations
                                                : key::kSealCheck) +
                                ")");
    }
    sealed::StoreKey store_key;
    switch (sealed::Unlock(typed, header, store_key)) {
      case sealed::UnlockResult::kOk:
        return RunCommand(options, store, typed, store_key);
      case sealed::UnlockResult::kWrongPassword:
        return Fail(kWrongPassword, "wrong password");
      case sealed::UnlockResult::kFailed:
        return Fail(kNoStore, "the platform's key derivation failed");
    }
  }
  // The login's rule: the typed text must be the stored password byte for byte.
  std::string password = sealed::StoredClassicPassword(store);
  WipeOnExit<std::string> wipe_password(password);
  if (typed != password) return Fail(kWrongPassword, "wrong password");
  return RunCommand(options, store, password, sealed::StoreKey());
}

}  // namespace
}  // namespace tessaly::cli

int main(int argc, char** argv) { return tessaly::cli::Run(argc, argv); }
