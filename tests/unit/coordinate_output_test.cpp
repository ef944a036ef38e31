#include "core/output/coordinate_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/output/hotkey_ways.h"
#include "core/output/output_modes.h"
#include "core/output/output_routines.h"
#include "core/store/key_names.h"
#include "core/store/window_cards.h"
#include "fake/fake_coordinate_box.h"
#include "fake/gbk_print.h"
#include "core/text/secure_wipe.h"
#include "output_fixture.h"
#include "unit/management_support.h"
#include "unit/memory_search.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tessaly {
namespace {

using testing::LabelledCells;
using testing::LettersAcross;
using testing::OutputContextTest;
using testing::StoredCard;

constexpr FocusTarget kTarget{0x500, 0x501};
constexpr std::uint32_t kLow = 0x1000, kMedium = 0x2000, kHigh = 0x3000;

// Rows A-J down, columns 1-8 across; cell (r, c) reads "r<r>c<c>".
std::vector<std::string> RowLettersCells() {
  std::vector<std::string> cols, rows;
  for (int c = 1; c <= 8; ++c) cols.push_back(std::to_string(c));
  for (int r = 0; r < 10; ++r) rows.push_back(std::string(1, static_cast<char>('A' + r)));
  return LabelledCells(cols, rows);
}

class CoordinateOutputTest : public OutputContextTest {
 protected:
  CoordinateOutputTest() {
    ctx.coordinate_box = &box;
    device.foreground = kTarget;
  }

  // "工行" with columns A-H and rows 1-10, "招行" the other way round, "招行" shown.
  void TwoCards() {
    Store(StoredCard("工行", 10, 8, LettersAcross(10, 8)));
    Store(StoredCard("招行", 10, 8, RowLettersCells()));
    ShowCardList(ctx, {"工行", "招行"}, 1);
  }

  // The box opened by the hotkey, with this card picked and this text typed.
  void Typed(const std::string& card, const std::string& text, bool tab = false) {
    CoordinateHotkey(ctx);
    ASSERT_TRUE(box.open);
    box.card = card;
    box.text = text;
    box.tab = tab;
  }

  std::u16string Received() const { return fake::Receive(device.layout, device.sent, false); }
  bool NothingSent() const { return device.sent.empty() && device.posts.empty(); }

  fake::FakeCoordinateBox box;
};

TEST_F(CoordinateOutputTest, TheHotkeyOpensTheBoxOnTheShownCardAndRemembersTheTarget) {
  TwoCards();
  // The list control is not where the cards come from: the core's list is.
  view.ClearCards();
  view.AppendCard("假卡");
  state.CoordTabBetween = true;
  CoordinateHotkey(ctx);
  ASSERT_EQ(box.shown.size(), 1u);
  const CoordinateBoxStart& start = box.shown[0];
  EXPECT_EQ(start.target, kTarget);
  EXPECT_GBK_LIST_EQ(start.cards, (std::vector<std::string>{"工行", "招行"}));
  EXPECT_EQ(start.card, 1);
  EXPECT_TRUE(start.tab);
  EXPECT_TRUE(NothingSent());
  EXPECT_EQ(platform.beeps, 0);
}

TEST_F(CoordinateOutputTest, TheHotkeyOpensNothingWhileLockedDuringAnOutputOrWithoutCards) {
  enum class Case { kLocked, kOutputRuns, kNoCard };
  const struct {
    const char* what;
    Case which;
    int beeps;
    const char* status;
  } cases[] = {
      {"locked", Case::kLocked, 0, " 欢迎使用本软件！"},
      {"another output runs", Case::kOutputRuns, 0, " 欢迎使用本软件！"},
      {"no card", Case::kNoCard, 1, kCoordinateNoCard},
  };
  TwoCards();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutputTurn held;
    if (c.which == Case::kLocked) {
      state.Locked = true;
      turns.Close();
    } else if (c.which == Case::kOutputRuns) {
      held = turns.Take();
      ASSERT_TRUE(held);
    } else {
      ShowCardList(ctx, {}, 0);
      view.AppendCard("假卡");  // the control holds a name the core does not list
    }
    view.SetStatusText(" 欢迎使用本软件！");
    platform.beeps = 0;
    CoordinateHotkey(ctx);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(platform.beeps, c.beeps);
    EXPECT_GBK_EQ(view.StatusText(), c.status);
    state.Locked = false;
    turns.Open();
  }
}

TEST_F(CoordinateOutputTest, ThePreviewMasksEveryCodeAndGreysOutputWhileACoordinateIsMissing) {
  TwoCards();
  const struct {
    const char* card;
    const char* text;
    const char* preview;
    bool enabled;
  } cases[] = {
      {"工行", "b3 d7", "B3 ●●●  D7 ●●●", true},
      {"招行", "b3 d7", "B3 ●●●  D7 ●●●", true},
      {"招行", "J8", "J8 ●●●", true},
      {"工行", "J8", "没有坐标 J8", false},
      {"工行", "B3 K9", "没有坐标 K9", false},
      {"工行", "B3 D", "没有坐标 D", false},
      {"工行", "", "", false},
  };
  Typed("工行", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " " + c.text);
    box.card = c.card;
    box.text = c.text;
    OnCoordinateBoxChanged(ctx, box);
    EXPECT_GBK_EQ(box.preview, c.preview);
    EXPECT_EQ(box.output_enabled, c.enabled);
  }
}

class CoordinateTypingTest : public CoordinateOutputTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(CoordinateTypingTest, EnterTypesTheCodesInTheTypedOrderIntoTheRememberedTarget) {
  if (GetParam()) ProtectStore("pw-protected");
  TwoCards();
  const struct {
    const char* card;
    const char* text;
    bool tab;
    std::u16string typed;
    const char* status;
  } cases[] = {
      {"工行", "b3 d7", false, u"r3c2r7c4", " 已按坐标输出：B3 D7"},
      {"工行", "F1、b10，A1", false, u"r1c6r10c2r1c1", " 已按坐标输出：F1 B10 A1"},
      {"工行", "B3D7", true, u"r3c2\tr7c4", " 已按坐标输出：B3 D7"},
      {"招行", "3b j8", false, u"r2c3r10c8", " 已按坐标输出：B3 J8"},
      {"招行", "c5", true, u"r3c5", " 已按坐标输出：C5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " " + c.text);
    device = fake::FakeOutputDevice();
    device.foreground = kTarget;
    box = fake::FakeCoordinateBox();
    Typed(c.card, c.text, c.tab);
    device.foreground = {0x900, 0};  // the box itself, in front while it is open
    SubmitCoordinateBox(ctx, box);
    EXPECT_FALSE(box.open);
    EXPECT_EQ(device.focus_restored, (std::vector<FocusTarget>{kTarget}));
    ASSERT_FALSE(device.batch_foreground.empty());
    for (const FocusTarget& front : device.batch_foreground) EXPECT_EQ(front, kTarget);
    EXPECT_TRUE(Received() == c.typed);
    EXPECT_TRUE(device.posts.empty());
    EXPECT_GBK_EQ(view.StatusText(), c.status);
    EXPECT_FALSE(turns.Busy());
  }
}

INSTANTIATE_TEST_SUITE_P(Store, CoordinateTypingTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Protected" : "Classic"; });

TEST_F(CoordinateOutputTest, TheBoxOpensOnTheCardOfTheWindowAndSaysWhy) {
  const struct {
    const char* what;
    const char* title;
    const char* remembered;  // taught for the title beforehand
    const char* by_window;   // [配置] 按窗口选卡, nullptr: missing
    int card;
    const char* note;  // on the preview line; the status bar shows it after a space
  } cases[] = {
      {"the title names a card", "工行网上银行", nullptr, nullptr, 0,
       "已选“工行”：窗口标题含有卡名"},
      {"the title names the shown card", "招行首页", nullptr, nullptr, 1, ""},
      {"remembered over the name in the title", "招行首页", "工行", nullptr, 0,
       "已选“工行”：上次在此窗口使用"},
      {"nothing known of the window", "网上银行登录", nullptr, nullptr, 1, ""},
      {"picking by window switched off", "工行网上银行", nullptr, "假", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store.Apply(StoreBatch()
                                .ReplaceSectionEntries(sec::kWindowCards, {})
                                .Delete(sec::kConfig, key::kPickCardByWindow)));
    TwoCards();
    if (c.remembered) {
      ASSERT_TRUE(RememberWindowCard(store, c.title, c.remembered));
    }
    if (c.by_window) {
      ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kPickCardByWindow, c.by_window));
    }
    box = fake::FakeCoordinateBox();
    device.titles[kTarget.window] = c.title;
    view.SetStatusText(" 欢迎使用本软件！");
    CoordinateHotkey(ctx);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].card, c.card);
    OnCoordinateBoxChanged(ctx, box);  // as the shell does when it shows the box
    EXPECT_GBK_EQ(box.preview, c.note);
    EXPECT_GBK_EQ(view.StatusText(), *c.note ? " " + std::string(c.note) : " 欢迎使用本软件！");
    // Once coordinates are typed, or another card chosen, the line is theirs.
    box.text = "b3";
    OnCoordinateBoxChanged(ctx, box);
    EXPECT_GBK_EQ(box.preview, "B3 ●●●");
    box.text = "";
    box.card = c.card == 0 ? "招行" : "工行";
    OnCoordinateBoxChanged(ctx, box);
    EXPECT_GBK_EQ(box.preview, "");
  }
}

TEST_F(CoordinateOutputTest, ACardChosenAndTypedForAWindowIsPickedForItNextTime) {
  TwoCards();  // "招行" shown
  device.titles[kTarget.window] = "网上银行登录";
  device.titles[0x700] = "另一个窗口";
  const std::string title_bytes = "网上银行登录";

  // Chosen but not typed teaches nothing.
  Typed("工行", "b3");
  CancelCoordinateBox(ctx, box);
  box = fake::FakeCoordinateBox();
  CoordinateHotkey(ctx);
  EXPECT_EQ(box.shown.back().card, 1);
  CancelCoordinateBox(ctx, box);

  box = fake::FakeCoordinateBox();
  Typed("工行", "b3");
  SubmitCoordinateBox(ctx, box);
  ASSERT_TRUE(Received() == u"r3c2");
  EXPECT_GBK_EQ(view.StatusText(), " 已按坐标输出：B3");

  box = fake::FakeCoordinateBox();
  CoordinateHotkey(ctx);
  EXPECT_EQ(box.shown.back().card, 0);
  EXPECT_GBK_EQ(view.StatusText(), " 已选“工行”：上次在此窗口使用");
  // Typed with the card the box picked: nothing more to learn, the store is not written.
  const std::string before = testing::FileBytes(store.StoreFilePath());
  box.text = "a1";
  SubmitCoordinateBox(ctx, box);
  EXPECT_EQ(testing::FileBytes(store.StoreFilePath()), before);
  EXPECT_EQ(before.find(title_bytes), std::string::npos);

  // Another window keeps the shown card.
  box = fake::FakeCoordinateBox();
  device.foreground = {0x700, 0};
  CoordinateHotkey(ctx);
  EXPECT_EQ(box.shown.back().card, 1);
}

TEST_F(CoordinateOutputTest, TheTabChoiceIsKeptInTheStore) {
  TwoCards();
  for (bool tab : {true, false}) {
    Typed("工行", "A1", tab);
    SubmitCoordinateBox(ctx, box);
    EXPECT_EQ(state.CoordTabBetween, tab);
    EXPECT_GBK_EQ(OutputValue(key::kCoordTab), tab ? "真" : "假");
  }
}

TEST_F(CoordinateOutputTest, NothingIsTypedForAMissingCoordinateEscOrAGoneTarget) {
  TwoCards();
  const struct {
    const char* what;
    const char* text;
    bool cancel;
    bool gone;
    bool box_open;
    std::vector<FocusTarget> focus_restored;
    const char* message;
  } cases[] = {
      {"missing coordinate", "B3 K9", false, false, true, {}, nullptr},
      {"nothing typed", " ", false, false, true, {}, nullptr},
      {"Esc", "B3", true, false, false, {kTarget}, nullptr},
      {"target gone", "B3", false, true, false, {kTarget}, kCoordinateTargetGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device = fake::FakeOutputDevice();
    device.foreground = kTarget;
    box = fake::FakeCoordinateBox();
    platform.messages.clear();
    view.SetStatusText(" 欢迎使用本软件！");
    Typed("工行", c.text);
    if (c.gone) device.closed_windows.insert(kTarget.window);
    if (c.cancel) {
      CancelCoordinateBox(ctx, box);
    } else {
      SubmitCoordinateBox(ctx, box);
    }
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(box.open, c.box_open);
    EXPECT_EQ(device.focus_restored, c.focus_restored);
    EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
    ASSERT_EQ(platform.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_GBK_EQ(platform.messages[0].text, c.message);
    }
    EXPECT_FALSE(turns.Busy());
  }
}

TEST_F(CoordinateOutputTest, ALockWhileTheBoxIsOpenTypesNothing) {
  TwoCards();
  Typed("工行", "B3");
  state.Locked = true;
  turns.Close();
  SubmitCoordinateBox(ctx, box);
  EXPECT_TRUE(NothingSent());
  EXPECT_FALSE(box.open);
}

TEST_F(CoordinateOutputTest, ItsMenuItemRegistersTheHotkeyThatOpensTheBox) {
  TwoCards();
  state.CoordHotkeyCode = 115;
  ToggleCoordOutput(ctx);
  EXPECT_TRUE(view.IsChecked(kCmdCoordOutput));
  EXPECT_GBK_EQ(view.Caption(kCmdCoordOutput), "坐标输出 F4");
  EXPECT_GBK_EQ(OutputValue(key::kCoordHotkeyOn), "真");
  EXPECT_GBK_EQ(view.StatusText(), " 注册热键F4成功！");
  system.Press(115);
  EXPECT_EQ(box.shown.size(), 1u);

  ToggleCoordOutput(ctx);
  EXPECT_FALSE(view.IsChecked(kCmdCoordOutput));
  EXPECT_GBK_EQ(OutputValue(key::kCoordHotkeyOn), "假");
  system.Press(115);
  EXPECT_EQ(box.shown.size(), 1u);
}

#ifndef _WIN32
TEST_F(CoordinateOutputTest, NoCodeIsLeftInMemoryAfterThePreviewAndTheOutput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the memory search runs in the build without AddressSanitizer";
#endif
  // Masked before the test runs; a literal of the program's image is in read-only memory, which
  // the search leaves out.
  static const testing::Masked kTypedCodes[] = {testing::Masked("Qx7#mZ2p"),
                                           testing::Masked("Kv9!tR4w"),
                                           testing::Masked("Hy6%nB8c")};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::string> cells{"", "A", "B", "C", "1"};
    for (const testing::Masked& code : kTypedCodes) cells.push_back(code.Reveal());
    Store(StoredCard("卡", 1, 3, cells));
    ::_exit(HasFatalFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const testing::Masked& code : kTypedCodes) ASSERT_EQ(testing::CopiesInMemory(code), 0);

  ShowCardList(ctx, {"卡"}, 0);
  Typed("卡", "a1 c1 b1", true);
  OnCoordinateBoxChanged(ctx, box);
  SubmitCoordinateBox(ctx, box);
  EXPECT_GBK_EQ(view.StatusText(), " 已按坐标输出：A1 C1 B1");
  // What the receiving window got is its own; the fake keeps it inside this process.
  SecureWipe(device.sent);
  for (std::vector<TypingStep>& batch : device.batches) SecureWipe(batch);
  for (const testing::Masked& code : kTypedCodes) EXPECT_EQ(testing::CopiesInMemory(code), 0);
}
#endif

// ---- the target above us

TEST(ElevatedTarget, ATargetAboveUsOrOneThatWillNotTellIsRefused) {
  const struct {
    const char* what;
    std::uintptr_t window;
    std::optional<std::optional<std::uint32_t>> level;  // none: no entry, our own level
    std::optional<std::uint32_t> own;
    bool refused;
  } cases[] = {
      {"same level", 0x10, std::nullopt, kMedium, false},
      {"lower level", 0x10, std::optional<std::uint32_t>(kLow), kMedium, false},
      {"equal level given", 0x10, std::optional<std::uint32_t>(kMedium), kMedium, false},
      {"higher level", 0x10, std::optional<std::uint32_t>(kHigh), kMedium, true},
      {"level cannot be read", 0x10, std::optional<std::uint32_t>(), kMedium, true},
      {"no window", 0, std::optional<std::uint32_t>(), kMedium, false},
      {"no levels on this system", 0x10, std::optional<std::uint32_t>(), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeOutputDevice device;
    device.own_integrity = c.own;
    if (c.level) device.integrity[c.window] = *c.level;
    EXPECT_EQ(TargetAboveUs(device, c.window), c.refused);
  }
}

enum class Way { kKey, kDirect, kWaitKey, kWaitDirect, kCoordinate };

class ElevatedTargetTest : public CoordinateOutputTest, public ::testing::WithParamInterface<Way> {
 protected:
  // Arranges an output of the way towards window 0x600 and runs it.
  void Run(Way way) {
    grid.SetCellText(1, 1, "abc");
    grid.SetCursor(1, 1);
    const bool direct = way == Way::kDirect || way == Way::kWaitDirect;
    device.foreground = direct ? FocusTarget{} : FocusTarget{0x600, 0x601};
    device.pointer = {5, 5};
    if (direct) device.windows[{5, 5}] = 0x600;
    state.WaitOutputOn = true;
    state.WaitOutputMethod = way == Way::kWaitDirect ? kDirectWayMethod : "按键输出";
    state.CurrentCursorPoint = {5, 5};
    switch (way) {
      case Way::kKey: KeyOutput(ctx); break;
      case Way::kDirect: DirectOutput(ctx); break;
      case Way::kWaitKey:
      case Way::kWaitDirect: WaitOutputTick(ctx); break;
      case Way::kCoordinate: CoordinateHotkey(ctx); break;
    }
  }
  bool WentOut(Way way) const {
    switch (way) {
      case Way::kKey: return !device.sent.empty();
      case Way::kDirect: return !device.posts.empty();
      case Way::kWaitKey:
      case Way::kWaitDirect: return !device.jobs.empty();
      case Way::kCoordinate: return !box.shown.empty();
    }
    return false;
  }
};

TEST_P(ElevatedTargetTest, EveryOutputRefusesATargetAboveUsAndServesOneBelow) {
  TwoCards();
  for (std::uint32_t level : {kHigh, kLow}) {
    SCOPED_TRACE(level == kHigh ? "above" : "below");
    device = fake::FakeOutputDevice();
    box = fake::FakeCoordinateBox();
    platform.beeps = 0;
    view.SetStatusText(" 欢迎使用本软件！");
    device.integrity[0x600] = level;
    Run(GetParam());
    if (level == kHigh) {
      EXPECT_FALSE(WentOut(GetParam()));
      EXPECT_EQ(platform.beeps, 1);
      EXPECT_GBK_EQ(view.StatusText(), kElevatedTargetStatus);
    } else {
      EXPECT_TRUE(WentOut(GetParam()));
      EXPECT_EQ(platform.beeps, 0);
      EXPECT_NE(view.StatusText(), kElevatedTargetStatus);
    }
    device.FinishWaitOutputs();
  }
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  static const char* const kNames[] = {"Key", "Direct", "WaitKey", "WaitDirect", "Coordinate"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Output, ElevatedTargetTest,
                         ::testing::Values(Way::kKey, Way::kDirect, Way::kWaitKey,
                                           Way::kWaitDirect, Way::kCoordinate),
                         WayName);

}  // namespace
}  // namespace tessaly
