// Kill trials: a writer drives the program's own store changes (the editor's save of a new and
// of an edited card, the direct-editing save, rename, reorder, delete, password change) on a
// store of some 200 cards and is killed with SIGKILL at a random moment. After each kill the
// store must be the state before or after the change in flight, and every card must open whole.
// The states come from a replay of the same seeded changes, run to the end.
//
// The trials run in five modes:
//   classic    the series on a classic store; the state is the file byte for byte
//   protected  the same series on a store upgraded first; a sealed value is new at every write
//              (a fresh nonce), so the state is what the program shows of every card once the
//              store is opened under the password of that state (the protected settings, the key
//              the password gives, every card loaded by the card view)
//   upgrade    the upgrade of the classic store: after a kill the store opens either as the
//              classic file or as the protected one, every card whole
//   password   the password change of the protected store
//   form       the login's change of a store of the first form (as the version before sealed
//              it) to the current form under a new salt
// The last four derive keys, which takes most of their run; so half of their kills wait for the
// k-th file the changes create (a write has begun) and land in the rest of that change, as long
// as the replay took for it.
//
//   tessaly_kill_trials [--trials N] [--dir DIR] [--seed S] [--cards C] [--ops K]
//                       [--trials-per-seed T] [--mode NAME]
//
// Each seed gives K changes; T trials kill a writer of the same seed at different moments. The
// trials are shared among the modes (classic the most: it is the quickest); --mode runs one.
//
// Prints good / corrupted / lost per mode and how many kills left temporary files; exits 1
// unless every trial was good.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "build_config.h"
#include "core/app/password_change.h"
#include "core/app/store_upgrade.h"
#include "core/grid/card_grid.h"
#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/ui/card_order.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"
#include "core/ui/editor.h"
#include "core/ui/editor_form.h"
#include "core/ui/lifecycle.h"
#include "core/ui/rename.h"
#include "fake/fake_editor_view.h"
#include "fake/fake_main_view.h"
#include "fake/first_form_value.h"
#include "fake/typed_passwords.h"

namespace tessaly::crash {
namespace {

namespace fs = std::filesystem;

constexpr char kFirstPassword[] = "trial";

// The series draws from the first kOpCount; the upgrade is a mode's only change.
enum Op {
  kEditorNew,
  kEditorEdit,
  kDirectSave,
  kRename,
  kReorder,
  kDelete,
  kPassword,
  kOpCount,
  kUpgrade = kOpCount,
  kFormChange,
  kAfterLast
};
constexpr const char* kOpNames[] = {"editor new", "editor edit", "direct save", "rename",
                                    "reorder",    "delete",      "password",    "upgrade",
                                    "form change"};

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

// A value sealed as the version before the layout and the card set were sealed did.
std::string FirstFormValue(const sealed::StoreKey& key, const std::string& section,
                           const std::string& name, const std::string& plain) {
  std::optional<std::string> value = fake::FirstFormValue(key, section, name, plain);
  if (!value) Die("cannot seal");
  return *value;
}

// The classic store at path made a store of the first form under password, in place: its
// header of that form and every card's values sealed so. key is the key of its salt.
void MakeFirstFormStore(const fs::path& path, const std::string& password, sealed::StoreKey& key) {
  sealed::Header header;
  if (!sealed::NewHeader(password, sealed::kMinIterations, header, key)) Die("no header");
  header.check = FirstFormValue(key, sec::kConfig, key::kSealCheck, "Tessaly store check");
  ProfileDocument doc(fileio::ReadAll(path).value_or(""));
  doc.Write(sec::kConfig, key::kSealFormat, sealed::kFormatName);
  doc.Write(sec::kConfig, key::kSealSalt, BytesToHex(header.salt));
  doc.Write(sec::kConfig, key::kSealIterations, std::to_string(header.iterations));
  doc.Write(sec::kConfig, key::kSealCheck, header.check);
  doc.Write(sec::kConfig, key::kPassword, sealed::ClassicDecoy());
  for (const std::string& name : doc.EntryNames(sec::kData)) {
    const std::string cells = DecipherText(*doc.Find(sec::kData, name), password);
    doc.Write(sec::kData, name, FirstFormValue(key, sec::kData, name, cells));
    doc.Write(sec::kSerial, name,
              FirstFormValue(key, sec::kSerial, name, doc.Find(sec::kSerial, name).value_or("")));
  }
  if (!fileio::ReplaceAtomically(path, doc.Serialize())) Die("cannot write " + path.string());
}

// The program's main window over the store, as the writer process holds it after a login with
// password (and, for a protected store, the key it gave).
struct Program {
  Program(const fs::path& path, const std::string& password, const sealed::StoreKey& key)
      : store(path) {
    platform.view = &view;
    ctx.windows = &windows;
    state.Vault.Begin(password, key.empty() ? sealed::StoreKey()
                                            : sealed::StoreKey(std::string(key.bytes()), key.header()));
  }

  // The card list refilled from the store and card k shown, as a pick in the list does.
  std::string Pick(std::size_t k) {
    const CardNameList names = store.ListCardNames();
    ShowCardList(ctx, names, static_cast<int>(k % names.size()));
    ShowCard(ctx, SelectedCardName(ctx));
    return SelectedCardName(ctx);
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
    case kFormChange:
      if (!p.state.Vault.BringToCurrentForm(p.store)) Die("form change refused");
      break;
    case kUpgrade:
      p.platform.answers.push_back(MsgAnswer::kYes);
      p.platform.inputs.push_back(p.state.Vault.password());
      UpgradeStoreCommand(p.ctx, [] { return sealed::kMinIterations; });
      if (!sealed::IsProtected(p.store) || !p.state.Vault.IsProtectedSession()) Die("upgrade refused");
      break;
    default: {
      fake::TypedPasswords boxes(p.state.Vault.password(), "pw" + Digits(rng, 5));
      if (ConfirmPasswordChange(p.ctx, boxes, [] { return sealed::kMinIterations; }) !=
          PasswordChangeOutcome::kChanged) {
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

// What a mode starts from and what its writer does.
struct Start {
  fs::path store;
  std::string password;
  const sealed::StoreKey* key;
  std::optional<Op> only;  // the one change of the mode; none: the seeded series
};

// The writer: changes 0..ops-1 of the seed in order, each announced in progress before it runs.
void Write(const fs::path& path, const Start& start, std::uint64_t seed, int ops, int target_cards,
           Progress* progress, const std::function<void(int, const Program&)>& after_each) {
  Program p(path, start.password, *start.key);
  std::mt19937_64 rng(seed);
  for (int i = 0; i < ops; ++i) {
    const Op op =
        start.only ? *start.only : ChooseOp(rng, p.store.ListCardNames().size(), target_cards);
    if (progress) {
      progress->kind.store(op);
      progress->started.store(i);
    }
    RunOne(p, rng, i, op);
    if (after_each) after_each(i, p);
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

// Unlock of the protected settings, remembered: a derivation takes most of a second, and the
// trials of a seed meet the same few settings again and again.
class KeyCache {
 public:
  bool Unlock(const std::string& password, const sealed::Header& header, sealed::StoreKey& key) {
    std::string id = password;
    for (const std::string& part : {header.salt, std::to_string(header.iterations), header.check})
      id.append(1, '\0').append(part);
    auto it = known_.find(id);
    if (it == known_.end()) {
      sealed::StoreKey derived;
      const bool ok = sealed::Unlock(password, header, derived) == sealed::UnlockResult::kOk;
      it =
          known_.emplace(id, ok ? std::optional<std::string>(derived.bytes()) : std::nullopt).first;
    }
    if (!it->second) return false;
    key = sealed::StoreKey(*it->second);
    return true;
  }

 private:
  std::map<std::string, std::optional<std::string>> known_;
};

// The store as the program opens it under password, whatever its format: the login's rule (the
// classic stored password, or the protected settings and the key the password gives), then every
// card shown by the card view, none refused. nullopt when it does not open so; else a digest of
// what the cards show (names, layout, serials, cells) and the password. is_protected tells which
// format opened.
std::optional<std::uint64_t> OpenedState(const fs::path& path, const std::string& password,
                                         KeyCache& keys, bool* is_protected = nullptr) {
  sealed::StoreKey key;
  {
    const CardStore store(path);
    if (store.Condition() != StoreCondition::kReadable) return std::nullopt;
    if (sealed::IsProtected(store)) {
      sealed::Header header;
      if (sealed::ReadHeader(store, header) != sealed::HeaderStatus::kOk ||
          !keys.Unlock(password, header, key)) {
        return std::nullopt;
      }
    } else if (DecipherText(store.ReadStoreValue(sec::kConfig, key::kPassword, ""),
                            config::kFixedKey) != password) {
      return std::nullopt;
    }
  }
  if (is_protected) *is_protected = !key.empty();
  Program p(path, password, key);
  std::string seen = password;
  for (const std::string& name : p.store.ListCardNames()) {
    ShowCard(p.ctx, name);
    if (!p.platform.messages.empty()) return std::nullopt;
    seen.append(1, '\0').append(name).append(1, '\0').append(p.view.SerialText());
    seen += '\0' + std::to_string(p.grid.RowCount()) + 'x' + std::to_string(p.grid.ColCount());
    for (int r = 0; r < p.grid.RowCount(); ++r) {
      seen += '\0' + std::to_string(p.grid.RowHeight(r));
      for (int c = 0; c < p.grid.ColCount(); ++c)
        seen.append(1, '\0').append(p.grid.GetCellText(r, c));
    }
    for (int c = 0; c < p.grid.ColCount(); ++c)
      seen += '\0' + std::to_string(p.grid.ColumnWidth(c));
  }
  return Hash(seen);
}

// The files created in a folder, one at a time: a change's write begins with its temporary file
// (or the write lock's file, or the upgrade's copy).
class CreateWatch {
 public:
  explicit CreateWatch(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE) < 0) Die("inotify");
  }
  ~CreateWatch() { ::close(fd_); }
  CreateWatch(const CreateWatch&) = delete;
  CreateWatch& operator=(const CreateWatch&) = delete;

  // Waits up to timeout for the next file created; false when none came.
  bool Next(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (pending_ == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        if (ev->mask & IN_CREATE) ++pending_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    --pending_;
    return true;
  }

 private:
  int fd_;
  int pending_ = 0;
};

std::optional<std::string> Arg(int argc, char** argv, const std::string& name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

struct Mode {
  const char* name;
  Start start;
  int ops;
  int trials;
  bool by_bytes;     // the state is the file's bytes (a classic store's writes are deterministic)
  bool write_kills;  // half the kills land in a write the replay timed
};

struct Tally {
  int good = 0, corrupted = 0, lost = 0, stale_trials = 0, stale_files = 0;
  int in_write = 0, opened_classic = 0, opened_protected = 0;
  std::map<int, int> kills_in;  // op kind -> kills that landed in it (kAfterLast: after the last)
};

Tally RunMode(const Mode& mode, const fs::path& dir, std::uint64_t first_seed, int cards,
              int per_seed, Progress* progress, KeyCache& keys) {
  using Clock = std::chrono::steady_clock;
  std::mt19937_64 timing(first_seed ^ 0x9E3779B97F4A7C15ULL ^ Hash(mode.name));
  Tally tally;
  std::vector<std::uint64_t> states;
  std::vector<std::string> passwords;  // the password of each state
  std::vector<double> write_ms;        // per file a change created: the rest of its change
  double replay_ms = 1;
  const fs::path trial = dir / "trial" / "KWB.ini";
  const auto state_of = [&](const fs::path& path, const std::string& password) {
    if (mode.by_bytes) return Hash(fileio::ReadAll(path).value_or(""));
    const std::optional<std::uint64_t> state = OpenedState(path, password, keys);
    if (!state)
      Die(std::string(mode.name) + ": the writer itself leaves a card that does not load");
    return *state;
  };

  for (int t = 0; t < mode.trials; ++t) {
    const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(t / per_seed);
    if (t % per_seed == 0) {
      // The replay, on the same file system as the trials: every state, its password, the
      // writer's own time and when each of its writes began.
      const fs::path replay = dir / "replay" / "KWB.ini";
      fs::remove_all(replay.parent_path());
      fs::create_directories(replay.parent_path());
      fs::copy_file(mode.start.store, replay);
      passwords = {mode.start.password};
      states = {state_of(replay, mode.start.password)};
      std::vector<Clock::time_point> creates, ends;
      std::atomic<bool> done{false};
      std::thread watcher;
      if (mode.write_kills) {
        watcher = std::thread([&, watch = std::make_shared<CreateWatch>(replay.parent_path())] {
          while (!done.load()) {
            if (watch->Next(std::chrono::milliseconds(20))) creates.push_back(Clock::now());
          }
        });
      }
      // The writer's own time: the states are taken outside it.
      Clock::duration taking{};
      const auto t0 = Clock::now();
      Write(replay, mode.start, seed, mode.ops, cards, nullptr, [&](int, const Program& p) {
        const auto t1 = Clock::now();
        ends.push_back(t1);
        passwords.push_back(p.state.Vault.password());
        states.push_back(state_of(replay, p.state.Vault.password()));
        taking += Clock::now() - t1;
      });
      replay_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0 - taking).count();
      done.store(true);
      if (watcher.joinable()) watcher.join();
      write_ms.clear();
      for (const Clock::time_point c : creates) {
        const auto end = std::lower_bound(ends.begin(), ends.end(), c);
        if (end != ends.end())
          write_ms.push_back(std::chrono::duration<double, std::milli>(*end - c).count());
      }
      if (mode.by_bytes && !EveryCardWhole(replay))
        Die("the writer itself leaves a card that does not load");
    }

    for (const auto& entry : fs::directory_iterator(trial.parent_path())) fs::remove_all(entry);
    fs::copy_file(mode.start.store, trial);
    CreateWatch watch(trial.parent_path());
    progress->started.store(-1);
    const pid_t pid = ::fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
      Write(trial, mode.start, seed, mode.ops, cards, progress, nullptr);
      std::_Exit(0);
    }
    const bool in_write = mode.write_kills && !write_ms.empty() && t % 2 == 1;
    double delay_ms = std::uniform_real_distribution<double>(0, replay_ms)(timing);
    if (in_write) {
      // The k-th file the change creates, then a moment of the rest of its write.
      const std::size_t k = timing() % write_ms.size();
      const auto patience = std::chrono::milliseconds(static_cast<long long>(3 * replay_ms) + 1000);
      bool reached = true;
      for (std::size_t n = 0; n <= k && reached; ++n) reached = watch.Next(patience);
      delay_ms = reached ? std::uniform_real_distribution<double>(0, write_ms[k])(timing) : 0;
      tally.in_write += reached;
    }
    // A moment anywhere in the run, the start of the process included.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(delay_ms * 1000)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) Die("the writer failed on its own");

    const int in_flight = std::max(progress->started.load(), 0);
    tally.kills_in[in_flight >= mode.ops ? kAfterLast : progress->kind.load()]++;
    int temps = 0;
    for (const auto& entry : fs::directory_iterator(trial.parent_path())) {
      // The lock file stays by design and holds nothing; the upgrade's copy of the classic
      // file is its own to keep or delete.
      const fs::path name = entry.path().filename();
      if (name != "KWB.ini" && name != "KWB.ini.lock" && name != "KWB.ini.classic.bak") ++temps;
    }
    tally.stale_files += temps;
    tally.stale_trials += temps > 0;

    const std::size_t at = static_cast<std::size_t>(std::min(in_flight, mode.ops));
    std::optional<std::uint64_t> seen;
    bool is_protected = false;
    if (mode.by_bytes) {
      const std::optional<std::string> bytes = fileio::ReadAll(trial);
      if (bytes && EveryCardWhole(trial)) seen = Hash(*bytes);
    } else {
      // Under the password before the change in flight, else the one after it.
      seen = OpenedState(trial, passwords[at], keys, &is_protected);
      if (!seen && at + 1 < passwords.size() && passwords[at + 1] != passwords[at])
        seen = OpenedState(trial, passwords[at + 1], keys, &is_protected);
    }
    const bool whole = seen.has_value();
    const std::uint64_t h = seen.value_or(0);
    const bool before_or_after =
        whole && (states[at] == h || (at + 1 < states.size() && states[at + 1] == h));
    bool older = false;
    for (std::size_t k = 0; whole && k < at; ++k) older = older || states[k] == h;
    if (before_or_after) {
      ++tally.good;
      ++(is_protected ? tally.opened_protected : tally.opened_classic);
    } else if (!whole || older) {
      ++tally.lost;
      std::printf("%s trial %d (seed %llu, change %d): a card or a finished change was lost\n",
                  mode.name, t, static_cast<unsigned long long>(seed), in_flight);
      fs::copy_file(trial, dir / (std::string(mode.name) + "-lost-" + std::to_string(t) + ".ini"),
                    fs::copy_options::overwrite_existing);
    } else {
      ++tally.corrupted;
      std::printf(
          "%s trial %d (seed %llu, change %d): the store is neither the state before nor "
          "after the change\n",
          mode.name, t, static_cast<unsigned long long>(seed), in_flight);
      fs::copy_file(trial,
                    dir / (std::string(mode.name) + "-corrupted-" + std::to_string(t) + ".ini"),
                    fs::copy_options::overwrite_existing);
    }
  }
  return tally;
}

int Main(int argc, char** argv) {
  const int trials = std::stoi(Arg(argc, argv, "--trials").value_or("100"));
  const int cards = std::stoi(Arg(argc, argv, "--cards").value_or("200"));
  const int ops = std::stoi(Arg(argc, argv, "--ops").value_or("20"));
  const int per_seed = std::stoi(Arg(argc, argv, "--trials-per-seed").value_or("25"));
  const std::uint64_t first_seed =
      std::stoull(Arg(argc, argv, "--seed").value_or(std::to_string(std::random_device{}())));
  const fs::path dir = Arg(argc, argv, "--dir").value_or("build/crash");
  const std::optional<std::string> only_mode = Arg(argc, argv, "--mode");

  fs::remove_all(dir);
  fs::create_directories(dir / "trial");
  const fs::path initial = dir / "initial.ini";
  MakeInitialStore(initial, cards, first_seed);
  if (!EveryCardWhole(initial)) Die("the initial store does not load");

  // The same store upgraded by the program, at the smallest count its format allows: its key
  // comes from the upgrade itself, and every writer inherits it.
  const fs::path upgraded = dir / "upgraded" / "KWB.ini";
  fs::create_directories(upgraded.parent_path());
  fs::copy_file(initial, upgraded);
  sealed::StoreKey key;
  {
    CardStore store(upgraded);
    AppState state;
    state.Vault.BeginClassic(kFirstPassword);
    const UpgradeResult result = UpgradeStore(store, state, kFirstPassword, sealed::kMinIterations);
    if (result.outcome != UpgradeOutcome::kUpgraded || result.copy != ClassicCopyFate::kRemoved)
      Die("the initial store does not upgrade");
    key = sealed::StoreKey(std::string(state.Vault.key().bytes()), state.Vault.key().header());
  }
  KeyCache keys;
  if (!OpenedState(upgraded, kFirstPassword, keys)) Die("the upgraded store does not load");
  // The same store as the version before the current form would have protected it.
  const fs::path first_form = dir / "first-form" / "KWB.ini";
  fs::create_directories(first_form.parent_path());
  fs::copy_file(initial, first_form);
  sealed::StoreKey first_form_key;
  MakeFirstFormStore(first_form, kFirstPassword, first_form_key);
  if (!OpenedState(first_form, kFirstPassword, keys)) Die("the first-form store does not load");

  auto* progress = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (progress == MAP_FAILED) Die("mmap");
  new (progress) Progress{};

  // Every mode that derives a key takes a share of the trials; the quick classic one the rest.
  // The protected series runs half the changes: each password change in it derives a key, and
  // its check derives it again.
  const sealed::StoreKey none;
  const int share = trials * 3 / 25;
  std::vector<Mode> modes = {
      {"classic",
       {initial, kFirstPassword, &none, std::nullopt},
       ops,
       trials - 4 * share,
       true,
       false},
      {"protected",
       {upgraded, kFirstPassword, &key, std::nullopt},
       std::max(1, ops / 2),
       share,
       false,
       true},
      {"upgrade", {initial, kFirstPassword, &none, kUpgrade}, 1, share, false, true},
      {"password", {upgraded, kFirstPassword, &key, kPassword}, 1, share, false, true},
      {"form", {first_form, kFirstPassword, &first_form_key, kFormChange}, 1, share, false, true},
  };
  if (only_mode) {
    std::erase_if(modes, [&](const Mode& m) { return m.name != *only_mode; });
    if (modes.empty()) Die("no mode " + *only_mode);
    modes[0].trials = trials;
  }

  std::printf("kill trials: %d on a store of %d cards, %d changes a run, seeds from %llu\n",
              trials, cards, ops, static_cast<unsigned long long>(first_seed));
  int all_good = 0, all = 0;
  for (const Mode& mode : modes) {
    if (mode.trials <= 0) continue;
    const Tally tally = RunMode(mode, dir, first_seed, cards, per_seed, progress, keys);
    all += mode.trials;
    all_good += tally.good;
    std::printf("  %-9s %d trials, %d changes a run; kills landed in:", mode.name, mode.trials,
                mode.ops);
    for (const auto& [kind, n] : tally.kills_in)
      std::printf(" %s %d,", kind == kAfterLast ? "after the last change" : kOpNames[kind], n);
    if (mode.write_kills) std::printf(" (%d waited for a write)", tally.in_write);
    std::printf(
        "\n            good %d, corrupted %d, lost %d, stale temporary files %d (in %d "
        "trials)\n",
        tally.good, tally.corrupted, tally.lost, tally.stale_files, tally.stale_trials);
    if (std::string_view(mode.name) == "upgrade") {
      std::printf(
          "            the store opened as the classic file %d times, as the protected "
          "one %d times\n",
          tally.opened_classic, tally.opened_protected);
    }
  }
  return all_good == all ? 0 : 1;
}

}  // namespace
}  // namespace tessaly::crash

int main(int argc, char** argv) { return tessaly::crash::Main(argc, argv); }
