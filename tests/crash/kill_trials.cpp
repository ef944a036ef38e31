// Kill trials: a writer drives the program's own store changes (the editor's save of a new and
// of an edited card, the direct-editing save, rename, reorder, delete, password change) on a
// store of some 200 cards and is killed with SIGKILL at a random moment. After each kill the
// store must be byte for byte the state before or after the change in flight, and every card
// must decipher whole. The states come from a replay of the same seeded changes, run to the end.
//
//   tessaly_kill_trials [--trials N] [--dir DIR] [--seed S] [--cards C] [--ops K]
//                       [--trials-per-seed T]
//
// Each seed gives K changes; T trials kill a writer of the same seed at different moments.
//
// Prints good / corrupted / lost and how many kills left temporary files; exits 1 unless every
// trial was good.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "core/app/app_state.h"
#include "core/app/password_change.h"
#include "core/app/store_keys.h"
#include "core/grid/card_grid.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/text/gbk.h"
#include "core/ui/card_order.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"
#include "core/ui/editor.h"
#include "core/ui/editor_form.h"
#include "core/ui/lifecycle.h"
#include "core/ui/main_context.h"
#include "core/ui/rename.h"
#include "fake/fake_editor_view.h"
#include "fake/fake_main_view.h"

namespace tessaly::crash {
namespace {

namespace fs = std::filesystem;

constexpr char kFirstPassword[] = "trial";

enum Op { kEditorNew, kEditorEdit, kDirectSave, kRename, kReorder, kDelete, kPassword, kOpCount };
constexpr const char* kOpNames[] = {"editor new", "editor edit", "direct save", "rename",
                                    "reorder",    "delete",      "password"};

// Shared with the parent across fork: the change in flight (its index) and what it is.
struct Progress {
  std::atomic<int> started;
  std::atomic<int> kind;
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "kill_trials: %s\n", what.c_str());
  std::_Exit(3);
}

std::string Digits(std::mt19937_64& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// The cells of a card: letters across, numbers down, three digits in every cell.
std::string CardText(std::mt19937_64& rng, int rows, int cols) {
  std::string text = ",";
  for (int c = 0; c < cols; ++c) text += std::string(1, static_cast<char>('A' + c)) + ",";
  for (int r = 1; r <= rows; ++r) {
    text += std::to_string(r) + ",";
    for (int c = 0; c < cols; ++c) text += Digits(rng, 3) + ",";
  }
  return text;
}

void MakeInitialStore(const fs::path& path, int cards, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  StoreBatch batch;
  batch.Write(sec::kConfig, key::kPassword, EncipherText(kFirstPassword, config::kFixedKey));
  for (int i = 0; i < cards; ++i) {
    const std::string name = "卡片" + std::to_string(i);
    batch.Write(sec::kSerial, name, "6222 " + Digits(rng, 4))
        .Write(sec::kData, name, EncipherText(CardText(rng, 10, 8), kFirstPassword))
        .Write(sec::kSeparator, name, ",")
        .Write(sec::kRows, name, "10")
        .Write(sec::kCols, name, "8")
        .Write(sec::kRowHeight, name, "18")
        .Write(sec::kColWidth, name, "40");
  }
  fs::remove(path);
  if (!CardStore(path).Apply(batch)) Die("cannot write " + path.string());
}

class PasswordBoxes : public PasswordView {
 public:
  PasswordBoxes(std::string old_password, std::string new_password)
      : old_(std::move(old_password)), new_(std::move(new_password)) {}
  std::string OldPassword() const override { return old_; }
  std::string NewPassword() const override { return new_; }
  std::string RepeatPassword() const override { return new_; }
  void ClearNewAndRepeat() override {}
  void FocusNewPassword() override {}
  void Close() override {}

 private:
  std::string old_, new_;
};

// The program's main window over the store, as the writer process holds it.
struct Program {
  explicit Program(const fs::path& path) : store(path) {
    platform.view = &view;
    ctx.windows = &windows;
    state.ActivePassword = DecipherText(
        store.ReadStoreValue(sec::kConfig, key::kPassword, ""), config::kFixedKey);
  }

  // The card list refilled from the store and card k shown, as a pick in the list does.
  std::string Pick(std::size_t k) {
    const CardNameList names = store.ListCardNames();
    view.ClearCards();
    for (const std::string& n : names) view.AppendCard(n);
    view.SelectCard(static_cast<int>(k % names.size()));
    ShowCard(ctx, view.CardListText());
    return view.CardListText();
  }

  AppState state;
  CardStore store;
  fake::FakeMainView view;
  fake::FakePlatform platform;
  fake::FakeAutoLogin auto_login;
  fake::FakeWindows windows;
  CardGrid grid;
  MainContext ctx{state, store, view, platform, auto_login, grid};
};

// One change of the store through the program's own functions; which one, and on what, comes
// from rng, so a replay with the same seed makes the same changes.
void RunOne(Program& p, std::mt19937_64& rng, int index, Op op) {
  const std::size_t pick = rng();
  const std::size_t before = p.platform.messages.size();
  switch (op) {
    case kEditorNew:
    case kEditorEdit: {
      fake::FakeEditorView editor;
      Editor& e = editor.Create(p.ctx);
      const int rows = 3 + static_cast<int>(rng() % 8);
      if (op == kEditorNew) {
        e.OpenNew();
        editor.Click(kEdCardTemplate);
        editor.Type(kEdName, "新卡" + std::to_string(index));
      } else {
        p.Pick(pick);
        e.OpenEdit();
      }
      editor.Type(kEdSerial, "SN " + Digits(rng, 6));
      editor.Type(kEdRows, std::to_string(rows));
      editor.Type(kEdCols, "8");
      editor.Type(kEdRowHeight, std::to_string(16 + rng() % 8));
      editor.Type(kEdRowHeaders, "A,B,C,D,E,F,G,H,I,J");
      editor.Type(kEdColHeaders, "1,2,3,4,5,6,7,8");
      for (int k = 1; k <= rows; ++k) {
        std::string row;
        for (int c = 0; c < 8; ++c) row += Digits(rng, 3) + ",";
        editor.Type(RowBoxId(k), row);
      }
      editor.Click(kEdSave);
      break;
    }
    case kDirectSave: {
      p.Pick(pick);
      for (int n = 0; n < 4; ++n) {
        const int r = 1 + static_cast<int>(rng() % static_cast<unsigned>(p.grid.RowCount() - 1));
        const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(p.grid.ColCount() - 1));
        p.grid.SetCellText(r, c, Digits(rng, 3));
      }
      if (!StoreCurrentCard(p.ctx)) Die("direct save refused");
      break;
    }
    case kRename:
      p.Pick(pick);
      p.platform.inputs.push_back("改名" + std::to_string(index));
      RenameCard(p.ctx);
      break;
    case kReorder: {
      CardOrderList list = LoadCardOrderList(p.store);
      for (int n = 0; n < 6; ++n) {
        list.selected = static_cast<int>(rng() % list.names.size());
        MoveSelectedName(list, static_cast<OrderMove>(rng() % 4));
      }
      if (!RewriteCardOrder(p.ctx, list.names)) Die("reorder refused");
      break;
    }
    case kDelete:
      p.Pick(pick);
      p.platform.answers.push_back(MsgAnswer::kYes);
      DeleteCardCommand(p.ctx);
      break;
    default: {
      PasswordBoxes boxes(p.state.ActivePassword, "pw" + Digits(rng, 5));
      if (ConfirmPasswordChange(p.ctx, boxes) != PasswordChangeOutcome::kChanged) {
        Die("password change refused");
      }
      break;
    }
  }
  // Success messages (the password change's) are fine; a refusal is the writer's own mistake.
  for (std::size_t m = before; m < p.platform.messages.size(); ++m) {
    if (p.platform.messages[m].icon == MsgIcon::kError ||
        p.platform.messages[m].icon == MsgIcon::kWarning) {
      Die(std::string(kOpNames[op]) + " refused");
    }
  }
}

Op ChooseOp(std::mt19937_64& rng, std::size_t cards, int target_cards) {
  Op op = static_cast<Op>(rng() % kOpCount);
  // New cards and deletes keep the store near its size.
  if (op == kEditorNew && cards > static_cast<std::size_t>(target_cards) + 5) op = kDelete;
  if (op == kDelete && cards < static_cast<std::size_t>(target_cards) - 5) op = kEditorNew;
  return op;
}

// The writer: changes 0..ops-1 of the seed in order, each announced in progress before it runs.
void Write(const fs::path& path, std::uint64_t seed, int ops, int target_cards,
           Progress* progress, const std::function<void(int)>& after_each) {
  Program p(path);
  std::mt19937_64 rng(seed);
  for (int i = 0; i < ops; ++i) {
    const Op op = ChooseOp(rng, p.store.ListCardNames().size(), target_cards);
    if (progress) {
      progress->kind.store(op);
      progress->started.store(i);
    }
    RunOne(p, rng, i, op);
    if (after_each) after_each(i);
  }
  if (progress) progress->started.store(ops);
}

std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
  return h ^ bytes.size();
}

// Whether every listed card deciphers under the store's password into the cells its 行数 and
// 列数 promise, as the card view and tessaly-cli load it.
bool EveryCardWhole(const fs::path& path) {
  const CardStore store(path);
  const std::string password =
      DecipherText(store.ReadStoreValue(sec::kConfig, key::kPassword, ""), config::kFixedKey);
  if (password.empty()) return false;
  for (const std::string& name : store.ListCardNames()) {
    const std::int64_t rows = TextToInt(store.ReadStoreValue(sec::kRows, name, "10"));
    const std::int64_t cols = TextToInt(store.ReadStoreValue(sec::kCols, name, "8"));
    std::string sep = store.ReadStoreValue(sec::kSeparator, name, ",");
    if (sep.empty()) sep = ",";
    const auto cells =
        SplitBySeparator(DecipherText(store.ReadStoreValue(sec::kData, name), password), sep);
    if (rows < 0 || cols < 0 || static_cast<std::int64_t>(cells.size()) != (rows + 1) * (cols + 1))
      return false;
  }
  return true;
}

std::optional<std::string> Arg(int argc, char** argv, const std::string& name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

int Main(int argc, char** argv) {
  const int trials = std::stoi(Arg(argc, argv, "--trials").value_or("100"));
  const int cards = std::stoi(Arg(argc, argv, "--cards").value_or("200"));
  const int ops = std::stoi(Arg(argc, argv, "--ops").value_or("20"));
  const int per_seed = std::stoi(Arg(argc, argv, "--trials-per-seed").value_or("25"));
  const std::uint64_t first_seed =
      std::stoull(Arg(argc, argv, "--seed").value_or(std::to_string(std::random_device{}())));
  const fs::path dir = Arg(argc, argv, "--dir").value_or("build/crash");

  fs::remove_all(dir);
  fs::create_directories(dir / "trial");
  const fs::path initial = dir / "initial.ini";
  MakeInitialStore(initial, cards, first_seed);
  if (!EveryCardWhole(initial)) Die("the initial store does not load");

  auto* progress = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (progress == MAP_FAILED) Die("mmap");
  new (progress) Progress{};

  std::mt19937_64 timing(first_seed ^ 0x9E3779B97F4A7C15ULL);
  int good = 0, corrupted = 0, lost = 0, stale_trials = 0, stale_files = 0;
  std::map<int, int> kills_in;  // op kind -> kills that landed in it (kOpCount: after the last)
  std::vector<std::uint64_t> states;
  double replay_ms = 1;
  const fs::path trial = dir / "trial" / "KWB.ini";

  for (int t = 0; t < trials; ++t) {
    const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(t / per_seed);
    if (t % per_seed == 0) {
      // The replay, on the same file system as the trials: every state and the time they take.
      const fs::path replay = dir / "replay" / "KWB.ini";
      fs::remove_all(replay.parent_path());
      fs::create_directories(replay.parent_path());
      fs::copy_file(initial, replay);
      states = {Hash(*fileio::ReadAll(replay))};
      // The writer's own time: the states are taken outside it.
      using Clock = std::chrono::steady_clock;
      Clock::duration taking{};
      const auto t0 = Clock::now();
      Write(replay, seed, ops, cards, nullptr, [&](int) {
        const auto t1 = Clock::now();
        states.push_back(Hash(fileio::ReadAll(replay).value_or("")));
        taking += Clock::now() - t1;
      });
      replay_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0 - taking).count();
      if (!EveryCardWhole(replay)) Die("the writer itself leaves a card that does not load");
    }

    for (const auto& entry : fs::directory_iterator(trial.parent_path())) fs::remove_all(entry);
    fs::copy_file(initial, trial);
    progress->started.store(-1);
    const pid_t pid = ::fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
      Write(trial, seed, ops, cards, progress, nullptr);
      std::_Exit(0);
    }
    // A moment anywhere in the run, the start of the process included.
    const auto delay = std::chrono::microseconds(
        static_cast<long long>(std::uniform_real_distribution<double>(0, replay_ms * 1000)(timing)));
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) Die("the writer failed on its own");

    const int in_flight = std::max(progress->started.load(), 0);
    kills_in[in_flight >= ops ? kOpCount : progress->kind.load()]++;
    int temps = 0;
    for (const auto& entry : fs::directory_iterator(trial.parent_path())) {
      // The lock file stays by design and holds nothing.
      const fs::path name = entry.path().filename();
      if (name != "KWB.ini" && name != "KWB.ini.lock") ++temps;
    }
    stale_files += temps;
    stale_trials += temps > 0;

    const std::optional<std::string> bytes = fileio::ReadAll(trial);
    const bool whole = bytes && EveryCardWhole(trial);
    const std::uint64_t h = bytes ? Hash(*bytes) : 0;
    const std::size_t at = static_cast<std::size_t>(std::min(in_flight, ops));
    const bool before_or_after =
        bytes && (states[at] == h || (at + 1 < states.size() && states[at + 1] == h));
    bool older = false;
    for (std::size_t k = 0; bytes && k < at; ++k) older = older || states[k] == h;
    if (before_or_after && whole) {
      ++good;
    } else if (!whole || older) {
      ++lost;
      std::printf("trial %d (seed %llu, change %d): a card or a finished change was lost\n", t,
                  static_cast<unsigned long long>(seed), in_flight);
    } else {
      ++corrupted;
      std::printf("trial %d (seed %llu, change %d): the store is neither the state before nor "
                  "after the change\n",
                  t, static_cast<unsigned long long>(seed), in_flight);
      fs::copy_file(trial, dir / ("corrupted-" + std::to_string(t) + ".ini"),
                    fs::copy_options::overwrite_existing);
    }
  }

  std::printf("kill trials: %d on a store of %d cards, %d changes a run, seeds from %llu\n",
              trials, cards, ops, static_cast<unsigned long long>(first_seed));
  std::printf("  kills landed in:");
  for (const auto& [kind, n] : kills_in)
    std::printf(" %s %d,", kind == kOpCount ? "after the last change" : kOpNames[kind], n);
  std::printf("\n  good %d, corrupted %d, lost %d, stale temporary files %d (in %d trials)\n",
              good, corrupted, lost, stale_files, stale_trials);
  return good == trials ? 0 : 1;
}

}  // namespace
}  // namespace tessaly::crash

int main(int argc, char** argv) { return tessaly::crash::Main(argc, argv); }
