#include "core/ui/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "card_view_fixture.h"
#include "core/platform/dpi_scale.h"
#include "core/session/main_form.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/ui/backup_reminder.h"
#include "core/ui/main_commands.h"
#include "fake/gbk_print.h"

namespace tessaly {
namespace {

using testing::MainContextTest;

struct Entry {
  const char* section;
  const char* key;
  const char* value;
};

void WriteEntries(CardStore& store, const std::vector<Entry>& entries) {
  StoreBatch batch;
  for (const Entry& e : entries) batch.Write(e.section, e.key, e.value);
  if (!batch.empty()) {
    ASSERT_TRUE(store.Apply(batch));
  }
}

// ---- LoadMainSettings

struct Settings {
  int key_code;
  const char* key_caption;
  bool key_on;
  int direct_code;
  const char* direct_caption;
  bool direct_on;
  const char* wait_text;
  const char* wait_method;
  const char* wait_caption;
  bool wait_on;
  bool copy_on;
  bool all_visible;
  bool selected_visible;
  bool highlight;
  bool on_top;
  int clear_seconds = 12;
  int coord_code = 115;
  const char* coord_caption = "坐标输出 F4";
  bool coord_on = true;
  bool coord_tab = false;
};

constexpr Settings kDefaults{112,   "按键输出 F1", true, 113,  "直接输出 F2", true,  "800",
                             "按键输出", "等待输出 800", false, false,     false, true,
                             true,  true};

struct SettingsCase {
  const char* name;
  std::vector<Entry> stored;
  Settings expected;
};

Settings With(Settings s, void (*change)(Settings&)) {
  change(s);
  return s;
}

const SettingsCase kSettingsCases[] = {
    {"EmptyStoreGivesDefaults", {}, kDefaults},
    {"KeyCodeOutOfRangeFallsBackToF1",
     {{sec::kOutput, key::kKeyHotkeyCode, "200"}},
     kDefaults},
    {"DirectCodeOutOfRangeOrNotANumberFallsBackToF2",
     {{sec::kOutput, key::kDirectHotkeyCode, "130"}, {sec::kOutput, key::kKeyHotkeyCode, "111"}},
     kDefaults},
    {"DirectCodeText",
     {{sec::kOutput, key::kDirectHotkeyCode, "abc"}},
     kDefaults},
    {"CodesAtTheEndsOfTheRange",
     {{sec::kOutput, key::kKeyHotkeyCode, "123"}, {sec::kOutput, key::kDirectHotkeyCode, "112"}},
     With(kDefaults,
          [](Settings& s) {
            s.key_code = 123;
            s.key_caption = "按键输出 F12";
            s.direct_code = 112;
            s.direct_caption = "直接输出 F1";
          })},
    {"FullWidthDigitsCount",
     {{sec::kOutput, key::kDirectHotkeyCode, "１１５"}},
     With(kDefaults,
          [](Settings& s) {
            s.direct_code = 115;
            s.direct_caption = "直接输出 F4";
          })},
    {"OnlyTheWordZhenIsTrue",
     {{sec::kOutput, key::kDirectHotkeyOn, "true"},
      {sec::kOutput, key::kKeyHotkeyOn, "1"},
      {sec::kConfig, key::kSelectedCellVisible, ""},
      {sec::kConfig, key::kHighlight, "是"},
      {sec::kConfig, key::kAlwaysOnTop, ""}},
     With(kDefaults,
          [](Settings& s) {
            s.direct_on = s.key_on = false;
            s.selected_visible = s.highlight = s.on_top = false;
          })},
    {"ClipboardClearSecondsStored",
     {{sec::kOutput, key::kClipboardClearSeconds, " 30 "}},
     With(kDefaults, [](Settings& s) { s.clear_seconds = 30; })},
    {"ClipboardClearSecondsZeroMeansNever",
     {{sec::kOutput, key::kClipboardClearSeconds, "0"}},
     With(kDefaults, [](Settings& s) { s.clear_seconds = 0; })},
    {"ClipboardClearSecondsFullWidth",
     {{sec::kOutput, key::kClipboardClearSeconds, "１５"}},
     With(kDefaults, [](Settings& s) { s.clear_seconds = 15; })},
    {"ClipboardClearSecondsNotANumberFallsBackTo12",
     {{sec::kOutput, key::kClipboardClearSeconds, "abc"}},
     kDefaults},
    {"ClipboardClearSecondsNegativeFallsBackTo12",
     {{sec::kOutput, key::kClipboardClearSeconds, "-5"}},
     kDefaults},
    {"ClipboardClearSecondsWithTextAfterFallsBackTo12",
     {{sec::kOutput, key::kClipboardClearSeconds, "5s"}},
     kDefaults},
    {"ClipboardClearSecondsBeyondADayFallsBackTo12",
     {{sec::kOutput, key::kClipboardClearSeconds, "86401"}},
     kDefaults},
    {"CoordinateCodeOutOfRangeFallsBackToF4",
     {{sec::kOutput, key::kCoordHotkeyCode, "124"}},
     kDefaults},
    {"CoordinateCodeBelowTheRangeOrTextFallsBackToF4",
     {{sec::kOutput, key::kCoordHotkeyCode, "111"}, {sec::kOutput, key::kCoordTab, "1"}},
     kDefaults},
    {"CoordinateKeysStored",
     {{sec::kOutput, key::kCoordHotkeyCode, "123"},
      {sec::kOutput, key::kCoordHotkeyOn, "假"},
      {sec::kOutput, key::kCoordTab, "真"}},
     With(kDefaults,
          [](Settings& s) {
            s.coord_code = 123;
            s.coord_caption = "坐标输出 F12";
            s.coord_on = false;
            s.coord_tab = true;
          })},
    {"CoordinateCodeAtTheLowEnd",
     {{sec::kOutput, key::kCoordHotkeyCode, "112"}},
     With(kDefaults,
          [](Settings& s) {
            s.coord_code = 112;
            s.coord_caption = "坐标输出 F1";
          })},
    {"EveryOptionStored",
     {{sec::kOutput, key::kWaitTime, "1500ms"},
      {sec::kOutput, key::kWaitOutputMethod, "直接输出"},
      {sec::kOutput, key::kWaitOutputOn, "真"},
      {sec::kOutput, key::kCopyToClipboard, "真"},
      {sec::kOutput, key::kDirectHotkeyOn, "假"},
      {sec::kConfig, key::kAllCellsVisible, "真"},
      {sec::kConfig, key::kAlwaysOnTop, "假"}},
     With(kDefaults,
          [](Settings& s) {
            s.wait_text = "1500ms";
            s.wait_caption = "等待输出 1500ms";
            s.wait_method = "直接输出";
            s.wait_on = s.copy_on = s.all_visible = true;
            s.direct_on = false;
            s.on_top = false;
          })},
};

class LoadMainSettingsTest : public MainContextTest,
                             public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(LoadMainSettingsTest, SetsGlobalsCheckMarksAndCaptions) {
  WriteEntries(store, GetParam().stored);
  const std::optional<std::string> before = fileio::ReadAll(store.StoreFilePath());
  const Settings& e = GetParam().expected;

  LoadMainSettings(ctx);

  EXPECT_EQ(state.KeyHotkeyCode, e.key_code);
  EXPECT_GBK_EQ(view.Caption(kCmdKeyOutput), e.key_caption);
  EXPECT_EQ(state.KeyHotkeyOn, e.key_on);
  EXPECT_EQ(view.IsChecked(kCmdKeyOutput), e.key_on);
  EXPECT_EQ(state.DirectHotkeyCode, e.direct_code);
  EXPECT_GBK_EQ(view.Caption(kCmdDirectOutput), e.direct_caption);
  EXPECT_EQ(state.DirectHotkeyOn, e.direct_on);
  EXPECT_EQ(view.IsChecked(kCmdDirectOutput), e.direct_on);
  EXPECT_EQ(state.CoordHotkeyCode, e.coord_code);
  EXPECT_GBK_EQ(view.Caption(kCmdCoordOutput), e.coord_caption);
  EXPECT_EQ(state.CoordHotkeyOn, e.coord_on);
  EXPECT_EQ(view.IsChecked(kCmdCoordOutput), e.coord_on);
  EXPECT_EQ(state.CoordTabBetween, e.coord_tab);
  EXPECT_GBK_EQ(state.WaitTimeText, e.wait_text);
  EXPECT_GBK_EQ(state.WaitOutputMethod, e.wait_method);
  EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), e.wait_caption);
  EXPECT_EQ(state.WaitOutputOn, e.wait_on);
  EXPECT_EQ(view.IsChecked(kCmdWaitOutput), e.wait_on);
  EXPECT_EQ(state.CopyToClipboardOn, e.copy_on);
  EXPECT_EQ(view.IsChecked(kCmdCopyToClipboard), e.copy_on);
  EXPECT_EQ(state.ClipboardClearSeconds, e.clear_seconds);
  EXPECT_EQ(view.IsChecked(kCmdAllCellsVisible), e.all_visible);
  EXPECT_EQ(view.IsChecked(kCmdSelectedCellVisible), e.selected_visible);
  EXPECT_EQ(view.IsChecked(kCmdHighlight), e.highlight);
  EXPECT_EQ(view.IsAlwaysOnTop(), e.on_top);
  EXPECT_EQ(view.IsChecked(kCmdAlwaysOnTop), e.on_top);
  // A clamped code stays clamped in memory only.
  EXPECT_EQ(fileio::ReadAll(store.StoreFilePath()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadMainSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainContextTest, AutoLoginCheckMarkFollowsTheFlag) {
  for (bool flag : {true, false}) {
    state.AutoLoginFlag = flag;
    LoadMainSettings(ctx);
    EXPECT_EQ(view.IsChecked(kCmdAutoLogin), flag);
  }
}

// ---- RestoreWindowPosition and SaveWindowPosition

struct PositionCase {
  const char* name;
  const char* top;   // nullptr: not stored
  const char* left;
  std::vector<Rect> monitors;
  int expected_left;
  int expected_top;
};

const Rect kPrimary{0, 0, 1024, 768};
const Rect kLeftOfPrimary{-1280, 0, 1280, 1024};
const Rect kAbovePrimary{0, -768, 1024, 768};
constexpr int kCentredLeft = (1024 - 380) / 2;  // 322
constexpr int kCentredTop = 228;                 // 768/2 - 311/2 = 228.5, cut toward zero

const PositionCase kPositionCases[] = {
    {"NothingStoredCentres", nullptr, nullptr, {kPrimary}, kCentredLeft, kCentredTop},
    {"BothMinusOneCentres", "-1", "-1", {kPrimary}, kCentredLeft, kCentredTop},
    {"StoredPlaceKept", "100", "200", {kPrimary}, 200, 100},
    {"ZeroIsValid", "0", "0", {kPrimary}, 0, 0},
    {"OffEveryMonitorCentres", "5000", "100", {kPrimary}, kCentredLeft, kCentredTop},
    {"SecondaryMonitorAtNegativeXKept", "100", "-900", {kPrimary, kLeftOfPrimary}, -900, 100},
    {"SecondaryMonitorAboveKept", "-500", "40", {kPrimary, kAbovePrimary}, 40, -500},
    {"NegativeXWithoutThatMonitorCentres", "100", "-900", {kPrimary}, kCentredLeft, kCentredTop},
    {"BothInvalidCentresEvenOnAMonitor", "-500", "-900", {kPrimary, kLeftOfPrimary}, kCentredLeft,
     kCentredTop},
    {"PartlyVisibleKept", "700", "900", {kPrimary}, 900, 700},
};

class RestorePositionTest : public MainContextTest,
                            public ::testing::WithParamInterface<PositionCase> {};

TEST_P(RestorePositionTest, PlacesTheWindowAndSavesThePlace) {
  const PositionCase& c = GetParam();
  std::vector<Entry> stored;
  if (c.top) stored.push_back({sec::kConfig, key::kWindowTop, c.top});
  if (c.left) stored.push_back({sec::kConfig, key::kWindowLeft, c.left});
  WriteEntries(store, stored);
  platform.screens.clear();
  for (const Rect& m : c.monitors) platform.screens.push_back({m, 96});
  view.on_moved = [this] { SaveWindowPosition(ctx); };

  RestoreWindowPosition(ctx);

  EXPECT_EQ(view.WindowRect().left, c.expected_left);
  EXPECT_EQ(view.WindowRect().top, c.expected_top);
  EXPECT_EQ(view.WindowRect().width, kMainWidth);
  EXPECT_EQ(ConfigValue(key::kWindowTop), std::to_string(c.expected_top));
  EXPECT_EQ(ConfigValue(key::kWindowLeft), std::to_string(c.expected_left));
}

INSTANTIATE_TEST_SUITE_P(Cases, RestorePositionTest, ::testing::ValuesIn(kPositionCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainContextTest, CentringUsesTheWindowsCurrentOuterSize) {
  platform.screens = {{{0, 0, 1280, 1024}, 96}};
  view.ResizeWindow(401, 333);
  RestoreWindowPosition(ctx);
  EXPECT_EQ(view.WindowRect().left, 439);  // 640 - 200.5 = 439.5
  EXPECT_EQ(view.WindowRect().top, 345);   // 512 - 166.5 = 345.5
}

// ---- Screens of different scales

const Screen k144Primary{{0, 0, 2880, 1620}, 144};
const Screen k96RightOf144{{2880, 0, 1920, 1080}, 96};
const Screen k96Primary{{0, 0, 1920, 1080}, 96};
const Screen k144LeftOf96{{-2880, 0, 2880, 1620}, 144};
const Screen k144RightOf96{{1920, 0, 2880, 1620}, 144};

// The window is left somewhere (desktop pixels), its place is stored, and at the next start the
// window, made on the primary screen at that screen's scale, goes back there; stored again, the
// place is what it was.
TEST_F(MainContextTest, APlaceComesBackToItsOwnScreenWhateverTheScales) {
  const struct {
    const char* what;
    std::vector<Screen> screens;
    int left, top;
  } cases[] = {
      {"a 96-DPI screen right of a 144-DPI primary", {k144Primary, k96RightOf144}, 3000, 100},
      {"a 144-DPI primary beside a 96-DPI screen", {k144Primary, k96RightOf144}, 600, 300},
      {"a 144-DPI screen left of a 96-DPI primary", {k96Primary, k144LeftOf96}, -2001, 201},
      {"a 144-DPI screen right of a 96-DPI primary", {k96Primary, k144RightOf96}, 3501, 300},
      {"one screen at 120 DPI", {{{0, 0, 2400, 1350}, 120}}, 1001, 333},
      {"one screen at 144 DPI", {k144Primary}, 1001, 333},
      {"one screen at 192 DPI", {{{0, 0, 3840, 2160}, 192}}, 1000, 334},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform.screens = c.screens;
    view.MoveWindowTo(kMainLeft, kMainTop, c.screens.front().dpi);
    view.PlaceAtPixels(c.left, c.top);
    SaveWindowPosition(ctx);
    const std::string top = ConfigValue(key::kWindowTop);
    const std::string left = ConfigValue(key::kWindowLeft);

    view.MoveWindowTo(kMainLeft, kMainTop, c.screens.front().dpi);
    RestoreWindowPosition(ctx);
    EXPECT_EQ(view.Pixels().left, c.left);
    EXPECT_EQ(view.Pixels().top, c.top);
    SaveWindowPosition(ctx);
    EXPECT_EQ(ConfigValue(key::kWindowTop), top);
    EXPECT_EQ(ConfigValue(key::kWindowLeft), left);
  }
}

// On one screen a stored place goes where it always went: the 96-DPI pixels at that scale.
TEST_F(MainContextTest, AStoredPlaceOnOneScreenGoesWhereItAlwaysWent) {
  const struct {
    int dpi;
    int left, top;  // desktop pixels of 窗口左边=200, 窗口顶边=100
  } cases[] = {{96, 200, 100}, {120, 250, 125}, {144, 300, 150}, {192, 400, 200}};
  WriteEntries(store, {{sec::kConfig, key::kWindowTop, "100"}, {sec::kConfig, key::kWindowLeft, "200"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    platform.screens = {{{0, 0, ScaleToDpi(1024, c.dpi), ScaleToDpi(768, c.dpi)}, c.dpi}};
    view.MoveWindowTo(kMainLeft, kMainTop, c.dpi);
    RestoreWindowPosition(ctx);
    EXPECT_EQ(view.Pixels().left, c.left);
    EXPECT_EQ(view.Pixels().top, c.top);
    EXPECT_EQ(view.Dpi(), c.dpi);
  }
}

TEST_F(MainContextTest, SavingAPositionWritesBothKeysAndKeepsTheRest) {
  WriteEntries(store, {{sec::kConfig, key::kAlwaysOnTop, "假"}, {sec::kData, "工行", "41,"}});
  view.MoveWindowTo(-700, 12, 96);
  SaveWindowPosition(ctx);
  EXPECT_EQ(fileio::ReadAll(store.StoreFilePath()),
            "[配置]\r\n是否总在最前=假\r\n窗口顶边=12\r\n窗口左边=-700\r\n[数据]\r\n工行=41,\r\n");
}

// ---- LayoutTopRow

struct LayoutCase {
  int width;
  TopRowLayout expected;
};

class LayoutTopRowTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTopRowTest, SizesTheListAndTheSerialBox) {
  const TopRowLayout got = LayoutTopRow(GetParam().width);
  const TopRowLayout& e = GetParam().expected;
  EXPECT_EQ(got.list_left, e.list_left);
  EXPECT_EQ(got.list_width, e.list_width);
  EXPECT_EQ(got.serial_width, e.serial_width);
  EXPECT_EQ(got.rule_width, e.rule_width);
}

INSTANTIATE_TEST_SUITE_P(Widths, LayoutTopRowTest,
                         ::testing::Values(LayoutCase{380, {265, 101, 193, 400}},
                                           LayoutCase{480, {338, 128, 266, 500}},
                                           LayoutCase{1000, {718, 268, 646, 1020}},
                                           LayoutCase{200, {133, 53, 61, 220}},
                                           // A hand-edited 列宽 x 列数 sizes the window to the
                                           // int range's end: the places saturate.
                                           LayoutCase{INT_MAX, {1571056073, 576427560,
                                                                1571056001, INT_MAX}},
                                           LayoutCase{INT_MAX - 10, {1571056066, 576427557,
                                                                     1571055994, INT_MAX}},
                                           LayoutCase{INT_MIN, {-1571056102, -576427560,
                                                                -1571056174, INT_MIN + 20}}));

TEST_F(MainContextTest, ACardWiderThanTheIntRangeLaysTheTopRowOutSaturated) {
  testing::StoredCard card("wide", 1, 8, testing::LettersAcross(1, 8));
  card.col_width = INT_MAX;
  Store(card);
  ShowCard(ctx, "wide");
  ASSERT_EQ(view.WindowRect().width, INT_MAX);
  const TopRowLayout l = LayoutTopRow(view.WindowRect().width);
  EXPECT_EQ(l.rule_width, INT_MAX);
  EXPECT_GT(l.list_left, 0);
  EXPECT_GT(l.serial_width, 0);
}

// ---- Quitting

// Tab goes around the grid, the card list, the serial box and its button, Shift+Tab back; a
// control that cannot take the focus (the card list while editing in place) is stepped over.
TEST(MainTabOrderTest, GoesAroundTheControlsAndStepsOverThoseThatCannotTakeTheFocus) {
  struct TabCase {
    int from;
    bool backwards;
    std::vector<int> refused;
    int to;
  };
  const TabCase cases[] = {
      {kCtlGrid, false, {}, kCtlCardList},
      {kCtlCardList, false, {}, kCtlSerialBox},
      {kCtlSerialBox, false, {}, kCtlSerialButton},
      {kCtlSerialButton, false, {}, kCtlGrid},
      {kCtlGrid, true, {}, kCtlSerialButton},
      {kCtlSerialButton, true, {}, kCtlSerialBox},
      {kCtlCardList, true, {}, kCtlGrid},
      {kCtlGrid, false, {kCtlCardList}, kCtlSerialBox},
      {kCtlSerialBox, true, {kCtlCardList}, kCtlGrid},
      {kCtlSerialButton, false, {kCtlGrid, kCtlCardList}, kCtlSerialBox},
      // From nothing or from the status bar: the first, or backwards the last.
      {0, false, {}, kCtlGrid},
      {kCtlStatusBar, true, {}, kCtlSerialButton},
      {kCtlGrid, false, {kCtlGrid, kCtlCardList, kCtlSerialBox, kCtlSerialButton}, 0},
      // The only control that can take the focus keeps it.
      {kCtlGrid, true, {kCtlCardList, kCtlSerialBox, kCtlSerialButton}, kCtlGrid},
  };
  for (const TabCase& c : cases) {
    const auto can_focus = [&c](int id) {
      return std::find(c.refused.begin(), c.refused.end(), id) == c.refused.end();
    };
    EXPECT_EQ(NextTabStop(c.from, c.backwards, can_focus), c.to)
        << "from " << c.from << (c.backwards ? " backwards" : "") << ", " << c.refused.size()
        << " refused";
  }
}

TEST_F(MainContextTest, QuittingWhileViewingAsksNothing) {
  grid.SetInPlaceEditing(false);
  EXPECT_TRUE(ConfirmQuit(ctx));
  ExitCommand(ctx);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(platform.ended_with, 0);
}

struct QuitCase {
  const char* name;
  bool on_top;
  MsgAnswer answer;
  bool quits;
};

class QuitWhileEditingTest : public MainContextTest,
                             public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWhileEditingTest, AsksWithAlwaysOnTopSuspended) {
  const QuitCase& c = GetParam();
  grid.SetInPlaceEditing(true);
  view.SetAlwaysOnTop(c.on_top);
  platform.answers = {c.answer, c.answer};

  EXPECT_EQ(ConfirmQuit(ctx), c.quits);
  ExitCommand(ctx);

  ASSERT_EQ(platform.messages.size(), 2u);
  for (const fake::ShownMessage& m : platform.messages) {
    EXPECT_GBK_EQ(m.text, "还未保存，真的要退出？");
    EXPECT_EQ(m.buttons, MsgButtons::kOkCancel);
    EXPECT_EQ(m.icon, MsgIcon::kQuestion);
    EXPECT_FALSE(m.main_on_top_while_shown);
  }
  EXPECT_EQ(view.IsAlwaysOnTop(), c.on_top);
  EXPECT_EQ(platform.ended_with, c.quits ? std::optional<int>(0) : std::nullopt);
  EXPECT_TRUE(grid.InPlaceEditing());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitWhileEditingTest,
                         ::testing::Values(QuitCase{"OkOnTop", true, MsgAnswer::kOk, true},
                                           QuitCase{"CancelOnTop", true, MsgAnswer::kCancel, false},
                                           QuitCase{"CancelNotOnTop", false, MsgAnswer::kCancel,
                                                    false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Always on top

TEST_F(MainContextTest, AlwaysOnTopToggleFollowsTheCheckMarkAndStoresIt) {
  LoadMainSettings(ctx);
  ASSERT_TRUE(view.IsAlwaysOnTop());

  DispatchMainCommand(ctx, kCmdAlwaysOnTop);
  EXPECT_FALSE(view.IsAlwaysOnTop());
  EXPECT_FALSE(view.IsChecked(kCmdAlwaysOnTop));
  EXPECT_GBK_EQ(ConfigValue(key::kAlwaysOnTop), "假");

  DispatchMainCommand(ctx, kCmdAlwaysOnTop);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_TRUE(view.IsChecked(kCmdAlwaysOnTop));
  EXPECT_GBK_EQ(ConfigValue(key::kAlwaysOnTop), "真");
}

// ---- Creation sequence

TEST_F(MainContextTest, CreationWithoutStoreWelcomesCentredWithNoCards) {
  grid.SetInPlaceEditing(true);
  view.on_moved = [this] { SaveWindowPosition(ctx); };

  RunCreationSequence(ctx);

  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
  EXPECT_EQ(view.CardCount(), 0);
  EXPECT_EQ(view.CardIndex(), -1);
  EXPECT_EQ(view.WindowRect().left, kCentredLeft);
  EXPECT_EQ(view.WindowRect().top, kCentredTop);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_FALSE(grid.InPlaceEditing());
  EXPECT_EQ(grid.RowCount(), CardGrid::kFormRows);
  EXPECT_EQ(grid.ColCount(), CardGrid::kFormCols);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(MainContextTest, CreationListsTheCardsAndShowsTheFirst) {
  Store(testing::StoredCard("工行", 2, 2, testing::LettersAcross(2, 2)));
  Store(testing::StoredCard("招行", 1, 3, testing::LettersAcross(1, 3)));

  RunCreationSequence(ctx);

  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"工行", "招行"}));
  EXPECT_EQ(view.CardIndex(), 0);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.GetCellText(2, 2), "r2c2");
  EXPECT_GBK_EQ(view.StatusText(), " 欢迎使用本软件！");
}

// ---- Dispatcher

TEST_F(MainContextTest, IdsThatAreNoCommandChangeNothing) {
  for (int id : {0, kCmdNew - 1, kCmdAbout + 1, int{kCtlGrid}, -1}) DispatchMainCommand(ctx, id);
  EXPECT_TRUE(view.status_history.empty());
  EXPECT_TRUE(view.on_top_history.empty());
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_TRUE(platform.clipboard_history.empty());
  EXPECT_FALSE(platform.ended_with.has_value());
  EXPECT_FALSE(store.Exists());
}

TEST_F(MainContextTest, ExitMenuEndsTheProgramWithCodeZero) {
  DispatchMainCommand(ctx, kCmdExit);
  EXPECT_EQ(platform.ended_with, 0);
}

// ---- Backup reminder

class RemindBackupTest : public MainContextTest {
 protected:
  // A store of exactly `size` bytes with the reminder setting given (nullptr: not stored).
  void WriteStoreOfSize(std::size_t size, const char* reminder = "真") {
    std::string bytes = "[配置]\r\n";
    if (reminder) bytes += std::string(key::kBackupReminder) + "=" + reminder + "\r\n";
    bytes += ";";
    ASSERT_LT(bytes.size() + 2, size);
    bytes += std::string(size - bytes.size() - 2, 'x') + "\r\n";
    std::ofstream(store.StoreFilePath(), std::ios::binary) << bytes;
  }
  void WriteBackupOfSize(std::size_t size) {
    std::ofstream(BackupFilePath(store), std::ios::binary) << std::string(size, 'b');
  }
  std::optional<std::string> Backup() const { return fileio::ReadAll(BackupFilePath(store)); }
};

TEST_F(RemindBackupTest, BackupLiesBesideTheStore) {
  EXPECT_EQ(BackupFilePath(store), dir / "KWB.ini.bak");
}

TEST_F(RemindBackupTest, FirstStartDoesNothing) {
  state.FirstStartFlag = true;
  WriteStoreOfSize(500);
  RemindBackup(ctx);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(view.IsChecked(kCmdBackupReminder));
  EXPECT_TRUE(view.events.empty());
  EXPECT_FALSE(Backup().has_value());
}

TEST_F(RemindBackupTest, SwitchedOffClearsTheCheckMarkAndAsksNothing) {
  for (const char* off : {"假", "true", ""}) {
    SetMenuFlag(ctx, kCmdBackupReminder, true);
    WriteStoreOfSize(500, off);
    RemindBackup(ctx);
    EXPECT_FALSE(view.IsChecked(kCmdBackupReminder)) << fake::GbkToUtf8(off);
    EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(off);
  }
}

struct SizeCase {
  const char* name;
  std::size_t store_size;
  std::optional<std::size_t> backup_size;  // nullopt: no backup
  const char* question;                    // nullptr: quiet
};

const char kNoBackup[] = "软件检测到您没有备份数据，是否现在备份一份？";
const char kBigDifference[] = "软件检测到您备份的数据与当前数据相差较大，是否需要重新备份一次？";

class RemindBackupSizes : public RemindBackupTest,
                          public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RemindBackupSizes, AsksOnlyWhenTheBackupIsMissingOrFarOff) {
  const SizeCase& c = GetParam();
  WriteStoreOfSize(c.store_size);
  if (c.backup_size) WriteBackupOfSize(*c.backup_size);
  platform.answers = {MsgAnswer::kNo};

  RemindBackup(ctx);

  EXPECT_TRUE(view.IsChecked(kCmdBackupReminder));
  if (c.question) {
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, c.question);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kYesNo);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kQuestion);
  } else {
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(view.status_history.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemindBackupSizes,
    ::testing::Values(SizeCase{"SameSize", 500, 500, nullptr},
                      SizeCase{"Grew100", 600, 500, nullptr},
                      SizeCase{"Shrank100", 400, 500, nullptr},
                      SizeCase{"Grew101", 601, 500, kBigDifference},
                      SizeCase{"Shrank101", 399, 500, kBigDifference},
                      SizeCase{"NoBackup", 500, std::nullopt, kNoBackup},
                      SizeCase{"EmptyBackup", 500, 0, kBigDifference}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RemindBackupTest, YesCopiesTheStoreAndRestoresAlwaysOnTopAfterTheStatus) {
  WriteStoreOfSize(700);
  WriteBackupOfSize(100);
  view.SetAlwaysOnTop(true);
  view.events.clear();
  platform.answers = {MsgAnswer::kYes};

  RemindBackup(ctx);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_EQ(Backup(), fileio::ReadAll(store.StoreFilePath()));
  EXPECT_GBK_LIST_EQ(view.events,
                     (std::vector<std::string>{"top:off", "status: 备份成功！", "top:on"}));
}

TEST_F(RemindBackupTest, NoLeavesTheBackupAlone) {
  WriteStoreOfSize(500);
  platform.answers = {MsgAnswer::kNo};
  RemindBackup(ctx);
  EXPECT_GBK_EQ(view.StatusText(), " 您选择了不备份！");
  EXPECT_FALSE(Backup().has_value());
  EXPECT_EQ(view.on_top_history, std::vector<bool>{});  // it was not on top: nothing to suspend
}

TEST_F(RemindBackupTest, AFailedCopyIsReported) {
  // The store vanished while the program ran: there is nothing to copy.
  platform.answers = {MsgAnswer::kYes};
  RemindBackup(ctx);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(platform.messages[0].text, kNoBackup);
  EXPECT_GBK_EQ(view.StatusText(), " 备份失败！");
  EXPECT_NE(platform.messages[1].text.find("找不到"), std::string::npos)
      << fake::GbkToUtf8(platform.messages[1].text);
}

TEST_F(RemindBackupTest, FirstActivationRunsTheReminderWithoutAHotkeyService) {
  WriteStoreOfSize(500);
  LoadMainSettings(ctx);
  ASSERT_TRUE(state.KeyHotkeyOn && state.DirectHotkeyOn);
  platform.answers = {MsgAnswer::kNo};
  OnFirstActivation(ctx);
  EXPECT_GBK_EQ(platform.LastMessage(), kNoBackup);
  EXPECT_GBK_EQ(view.StatusText(), " 您选择了不备份！");
}

}  // namespace
}  // namespace tessaly
