#include "core/output/output_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/output/coordinate_output.h"
#include "core/output/output_modes.h"
#include "core/output/output_routines.h"
#include "core/session/main_form.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "fake/gbk_print.h"
#include "management_support.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

// The page as a drop-down-list form holds it: a combo's text is its selected item's.
class FakeSettingsView : public OutputSettingsView {
 public:
  bool IsTicked(int check) const override { return ticked.count(check) && ticked.at(check); }
  void SetTicked(int check, bool t) override { ticked[check] = t; }
  int SelectedIndex(int combo) const override {
    return selected.count(combo) ? selected.at(combo) : -1;
  }
  void SelectIndex(int combo, int index) override {
    const int n = static_cast<int>(ComboItemsOf(combo).size());
    selected[combo] = index >= 0 && index < n ? index : -1;
  }
  int SelectedValue(int combo) const override {
    const int i = SelectedIndex(combo);
    return i < 0 ? -1 : ComboItemsOf(combo)[static_cast<std::size_t>(i)].value;
  }
  std::string Text(int ctl) const override {
    if (!ComboItemsOf(ctl).empty()) {
      const int i = SelectedIndex(ctl);
      return i < 0 ? "" : ComboItemsOf(ctl)[static_cast<std::size_t>(i)].text;
    }
    return texts.count(ctl) ? texts.at(ctl) : "";
  }
  void SetText(int ctl, const std::string& t) override { texts[ctl] = t; }
  void Close() override { ++closes; }

  std::map<int, bool> ticked;
  std::map<int, int> selected;
  std::map<int, std::string> texts;
  int closes = 0;
};

class OutputSettingsTest : public testing::OutputContextTest {
 protected:
  // Loaded and registered as at start-up: key output on F1, direct output on F2; output by
  // coordinate loaded on F4 but switched off (RegisterCoordinateWay switches it on).
  OutputSettingsTest() {
    state.KeyHotkeyOn = state.DirectHotkeyOn = true;
    state.KeyHotkeyCode = 112;
    state.DirectHotkeyCode = 113;
    state.WaitTimeText = "800";
    state.WaitOutputMethod = "按键输出";
    state.DirectHotkeyId = hotkeys.AddHotkey(view.Handle(), 0, 113, [this] { DirectOutput(ctx); });
    state.KeyHotkeyId = hotkeys.AddHotkey(view.Handle(), 0, 112, [this] { KeyOutput(ctx); });
    state.CoordHotkeyCode = 115;
    state.CoordHotkeyId = -1;
    SetMenuFlag(ctx, kCmdCoordOutput, false);
    SetMenuFlag(ctx, kCmdKeyOutput, true);
    SetMenuFlag(ctx, kCmdDirectOutput, true);
    Pick("Ok");
    device.pointer = {3, 4};
    device.windows[{3, 4}] = 0x77;
  }

  // Presses the key and tells which way answered: "key", "direct" or "none".
  std::string WayOf(int vk) {
    device.sent.clear();
    device.posts.clear();
    system.Press(vk);
    if (!device.sent.empty()) return "key";
    if (!device.posts.empty()) return "direct";
    return "none";
  }

  std::string StoreBytes() const {
    return fileio::ReadAll(store.StoreFilePath()).value_or("<none>");
  }

  void RegisterCoordinateWay() {
    state.CoordHotkeyOn = true;
    state.CoordHotkeyId =
        hotkeys.AddHotkey(view.Handle(), 0, 115, [this] { CoordinateHotkey(ctx); });
    SetMenuFlag(ctx, kCmdCoordOutput, true);
  }

  FakeSettingsView page;
};

TEST_F(OutputSettingsTest, FillShowsTheCurrentState) {
  state.WaitOutputOn = true;
  state.CopyToClipboardOn = false;
  state.KeyHotkeyCode = 122;
  state.WaitTimeText = "abc";
  FillOutputSettings(state, page);
  EXPECT_TRUE(page.IsTicked(kOsKeyCheck));
  EXPECT_TRUE(page.IsTicked(kOsDirectCheck));
  EXPECT_TRUE(page.IsTicked(kOsWaitCheck));
  EXPECT_FALSE(page.IsTicked(kOsClipboardCheck));
  EXPECT_GBK_EQ(page.Text(kOsWaitTime), "abc");
  EXPECT_GBK_EQ(page.Text(kOsKeyCombo), "F11");
  EXPECT_GBK_EQ(page.Text(kOsDirectCombo), "F2");
}

TEST_F(OutputSettingsTest, FillShowsTheWaitWayAndNoItemForF12) {
  const struct {
    const char* method;
    int way_item;
    int code;
    int code_item;
  } cases[] = {{"直接输出", 0, 112, 0}, {"按键输出", 1, 113, 1}, {"", 1, 123, -1},
               {"普通输出", 1, 122, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fake::GbkToUtf8(c.method));
    state.WaitOutputMethod = c.method;
    state.DirectHotkeyCode = c.code;
    FillOutputSettings(state, page);
    EXPECT_EQ(page.SelectedIndex(kOsWaitWayCombo), c.way_item);
    EXPECT_EQ(page.SelectedIndex(kOsDirectCombo), c.code_item);
  }
}

TEST_F(OutputSettingsTest, TheSameKeyTwiceIsRefusedWhetherOrNotTheWaysAreTicked) {
  const struct {
    const char* name;
    bool direct_ticked;
    int key_code, direct_code;
  } cases[] = {{"both ticked", true, 114, 114},
               {"direct unticked", false, 112, 112},
               {"both F12, no item in either combo", true, 123, 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.messages.clear();
    state.KeyHotkeyCode = c.key_code;
    state.DirectHotkeyCode = c.direct_code;
    FillOutputSettings(state, page);
    page.SetTicked(kOsDirectCheck, c.direct_ticked);
    const std::string before = store.ReadStoreValue(sec::kOutput, key::kDirectHotkeyOn, "-");

    SaveOutputSettings(ctx, page);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "两处热键不能相同！");
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
    EXPECT_EQ(page.closes, 0);
    EXPECT_TRUE(state.DirectHotkeyOn);
    EXPECT_EQ(system.Live(), (std::map<int, int>{{1, 113}, {2, 112}}));
    EXPECT_GBK_EQ(store.ReadStoreValue(sec::kOutput, key::kDirectHotkeyOn, "-"), before);
  }
}

TEST_F(OutputSettingsTest, SwappingF1AndF2KeepsBothWaysWorking) {
  FillOutputSettings(state, page);
  page.SelectIndex(kOsKeyCombo, 1);
  page.SelectIndex(kOsDirectCombo, 0);
  view.SetStatusText(" B1");

  SaveOutputSettings(ctx, page);

  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(page.closes, 1);
  EXPECT_GBK_EQ(view.StatusText(), " 修改输出方式完毕！");
  EXPECT_EQ(state.DirectHotkeyCode, 112);
  EXPECT_EQ(state.KeyHotkeyCode, 113);
  EXPECT_EQ(state.DirectHotkeyId, 3);
  EXPECT_EQ(state.KeyHotkeyId, 4);
  EXPECT_EQ(system.Live(), (std::map<int, int>{{3, 112}, {4, 113}}));
  EXPECT_GBK_EQ(OutputValue(key::kDirectHotkeyCode), "112");
  EXPECT_GBK_EQ(OutputValue(key::kKeyHotkeyCode), "113");
  EXPECT_GBK_EQ(OutputValue(key::kDirectHotkeyOn), "真");
  EXPECT_GBK_EQ(OutputValue(key::kKeyHotkeyOn), "真");
  EXPECT_GBK_EQ(view.Caption(kCmdDirectOutput), "热键输出 F1");
  EXPECT_GBK_EQ(view.Caption(kCmdKeyOutput), "按键输出 F2");
  EXPECT_EQ(WayOf(112), "direct");
  EXPECT_EQ(WayOf(113), "key");
}

// Everything a save can change, as the user and the next start see it.
struct OutputPicture {
  bool key_on, direct_on, wait_on, clipboard_on;
  int key_code, direct_code;
  std::string wait_time, wait_method;
  std::vector<std::string> captions;
  std::vector<bool> checks;
  std::string status;
  std::string store_bytes;
  std::vector<std::string> ways;  // what F1 ... F12 start
  bool operator==(const OutputPicture&) const = default;
};

void PrintTo(const OutputPicture& p, std::ostream* os) {
  *os << "key " << p.key_on << "/" << p.key_code << ", direct " << p.direct_on << "/"
      << p.direct_code << ", wait " << p.wait_on << " " << fake::GbkToUtf8(p.wait_time) << " "
      << fake::GbkToUtf8(p.wait_method) << ", clipboard " << p.clipboard_on << ", menu";
  for (std::size_t i = 0; i < p.captions.size(); ++i)
    *os << " [" << fake::GbkToUtf8(p.captions[i]) << (p.checks[i] ? " ticked]" : "]");
  *os << ", status \"" << fake::GbkToUtf8(p.status) << "\", keys";
  for (const std::string& way : p.ways) *os << " " << way;
  *os << ", store:\n" << fake::GbkToUtf8(p.store_bytes);
}

class OutputSettingsRefusalTest : public OutputSettingsTest {
 protected:
  OutputSettingsRefusalTest() {
    StoreBatch batch;
    batch.Write(sec::kOutput, key::kKeyHotkeyOn, "真")
        .Write(sec::kOutput, key::kKeyHotkeyCode, "112")
        .Write(sec::kOutput, key::kDirectHotkeyOn, "真")
        .Write(sec::kOutput, key::kDirectHotkeyCode, "113")
        .Write(sec::kOutput, key::kWaitOutputOn, "假")
        .Write(sec::kOutput, key::kCopyToClipboard, "假");
    EXPECT_TRUE(store.Apply(batch));
    view.SetCaption(kCmdKeyOutput, "按键输出 F1");
    view.SetCaption(kCmdDirectOutput, "直接输出 F2");
    view.SetCaption(kCmdWaitOutput, "等待输出 800");
    view.SetStatusText(" B1");
  }

  OutputPicture Picture() {
    OutputPicture p{state.KeyHotkeyOn,   state.DirectHotkeyOn,   state.WaitOutputOn,
                    state.CopyToClipboardOn, state.KeyHotkeyCode, state.DirectHotkeyCode,
                    state.WaitTimeText,  state.WaitOutputMethod, {}, {}, view.StatusText(),
                    testing::FileBytes(store.StoreFilePath()), {}};
    for (int cmd : {kCmdKeyOutput, kCmdDirectOutput, kCmdWaitOutput, kCmdCopyToClipboard}) {
      p.captions.push_back(view.Caption(cmd));
      p.checks.push_back(view.IsChecked(cmd));
    }
    for (int vk = 112; vk <= 123; ++vk) p.ways.push_back(WayOf(vk));
    return p;
  }

  // The page asks for key output on `key_item`, direct output on `direct_item` (combo items), and
  // wait output and the clipboard on.
  void Ask(int key_item, int direct_item) {
    FillOutputSettings(state, page);
    page.SelectIndex(kOsKeyCombo, key_item);
    page.SelectIndex(kOsDirectCombo, direct_item);
    page.SetTicked(kOsWaitCheck, true);
    page.SetText(kOsWaitTime, "300");
    page.SetTicked(kOsClipboardCheck, true);
  }
};

TEST_F(OutputSettingsRefusalTest, ARefusedKeyLeavesEveryLineAsItWasAndNamesTheKey) {
  const struct {
    const char* name;
    int key_item, direct_item;
    std::set<int> held_elsewhere, taken_once;
    const char* refused;
  } cases[] = {
      {"direct takes key output's F1, key output's F7 is held", 6, 0, {118}, {}, "F7"},
      {"direct moves to a free F5, key output's F7 is held", 6, 4, {118}, {}, "F7"},
      {"direct output's F7 is held, key output unchanged", 0, 6, {118}, {}, "F7"},
      {"swapped, F2 lost while it changes hands", 1, 0, {}, {113}, "F2"},
      {"swapped, F1 lost while it changes hands", 1, 0, {}, {112}, "F1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.messages.clear();
    page.closes = 0;
    system.held_elsewhere = {};
    const OutputPicture before = Picture();
    ASSERT_EQ(before.ways[0], "key");
    ASSERT_EQ(before.ways[1], "direct");
    system.held_elsewhere = c.held_elsewhere;
    system.taken_once = c.taken_once;
    view.SetAlwaysOnTop(true);
    Ask(c.key_item, c.direct_item);

    SaveOutputSettings(ctx, page);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, std::string("注册热键") + c.refused + "失败！");
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
    EXPECT_TRUE(view.IsAlwaysOnTop());
    view.SetAlwaysOnTop(false);
    EXPECT_EQ(page.closes, 0);
    system.held_elsewhere = {};
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(system.Live().size(), 2u);
    EXPECT_EQ(hotkeys.LiveKey(state.KeyHotkeyId), 112);
    EXPECT_EQ(hotkeys.LiveKey(state.DirectHotkeyId), 113);
  }
}

// Switched off afterwards from the menu, the way names the key it really held.
TEST_F(OutputSettingsRefusalTest, AfterARefusalTheMenuSwitchesOffTheKeyThatWasHeld) {
  system.held_elsewhere = {118};
  Ask(6, 0);
  SaveOutputSettings(ctx, page);
  ToggleKeyOutput(ctx);
  EXPECT_GBK_EQ(view.StatusText(), " 已卸载热键F1！");
  EXPECT_EQ(WayOf(112), "none");
  EXPECT_EQ(WayOf(113), "direct");
}

TEST_F(OutputSettingsRefusalTest, AStoreThatCannotBeWrittenLeavesEveryLineAsItWas) {
  const OutputPicture before = Picture();
  Ask(1, 0);  // swapped, so both registrations change hands and must come back
  testing::BlockReplacement(store.StoreFilePath());

  SaveOutputSettings(ctx, page);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(fake::Headline(platform.messages[0].text), "无法写入数据文件，输出方式没有修改！");
  EXPECT_EQ(page.closes, 0);
  EXPECT_EQ(Picture(), before);
}

TEST_F(OutputSettingsTest, AnUntickedWayIsReleasedAndKeepsItsCodeAndCaption) {
  FillOutputSettings(state, page);
  page.SetTicked(kOsDirectCheck, false);
  page.SelectIndex(kOsDirectCombo, 5);
  view.SetCaption(kCmdDirectOutput, "直接输出 F2");

  SaveOutputSettings(ctx, page);

  EXPECT_FALSE(state.DirectHotkeyOn);
  EXPECT_FALSE(view.IsChecked(kCmdDirectOutput));
  EXPECT_EQ(state.DirectHotkeyCode, 113);
  EXPECT_GBK_EQ(view.Caption(kCmdDirectOutput), "直接输出 F2");
  EXPECT_GBK_EQ(OutputValue(key::kDirectHotkeyOn), "假");
  EXPECT_GBK_EQ(OutputValue(key::kDirectHotkeyCode), "<missing>");
  EXPECT_EQ(WayOf(113), "none");
  EXPECT_EQ(WayOf(112), "key");
}

TEST_F(OutputSettingsTest, F12WithoutAnItemKeepsItsCodeInsteadOfRegisteringNoKey) {
  // Loaded with key output on F12, which the combo does not offer.
  hotkeys.RemoveHotkey(view.Handle(), state.KeyHotkeyId);
  state.KeyHotkeyCode = 123;
  state.KeyHotkeyId = hotkeys.AddHotkey(view.Handle(), 0, 123, [this] { KeyOutput(ctx); });
  FillOutputSettings(state, page);
  ASSERT_EQ(page.SelectedIndex(kOsKeyCombo), -1);

  SaveOutputSettings(ctx, page);

  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(state.KeyHotkeyCode, 123);
  EXPECT_GBK_EQ(OutputValue(key::kKeyHotkeyCode), "123");
  EXPECT_GBK_EQ(view.Caption(kCmdKeyOutput), "按键输出 F12");
  EXPECT_EQ(std::count(system.registers.begin(), system.registers.end(), -1), 0);
  EXPECT_EQ(WayOf(123), "key");
}

TEST_F(OutputSettingsTest, TheWaitLineIsTakenAsEnteredOnlyWhenTicked) {
  const struct {
    int way_item;
    const char* time;
    const char* stored_method;
  } ways[] = {{0, "1200", "直接输出"}, {1, "１５００", "按键输出"}};
  view.SetTimerPeriod(650);
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way_item);
    FillOutputSettings(state, page);
    page.SetTicked(kOsWaitCheck, true);
    page.SetText(kOsWaitTime, w.time);
    page.SelectIndex(kOsWaitWayCombo, w.way_item);
    SaveOutputSettings(ctx, page);
    EXPECT_TRUE(state.WaitOutputOn);
    EXPECT_TRUE(view.IsChecked(kCmdWaitOutput));
    EXPECT_GBK_EQ(state.WaitTimeText, w.time);
    EXPECT_GBK_EQ(OutputValue(key::kWaitTime), w.time);
    EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), std::string("等待输出 ") + w.time);
    EXPECT_GBK_EQ(state.WaitOutputMethod, w.stored_method);
    EXPECT_GBK_EQ(OutputValue(key::kWaitOutputMethod), w.stored_method);
    EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "真");
    EXPECT_EQ(view.TimerPeriod(), 650);
  }

  // Unticked, the box is not read: even a time that would be refused is left alone.
  FillOutputSettings(state, page);
  page.SetTicked(kOsWaitCheck, false);
  page.SetText(kOsWaitTime, "abc");
  page.SelectIndex(kOsWaitWayCombo, 0);
  SaveOutputSettings(ctx, page);
  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_FALSE(state.WaitOutputOn);
  EXPECT_FALSE(view.IsChecked(kCmdWaitOutput));
  EXPECT_GBK_EQ(state.WaitTimeText, "１５００");
  EXPECT_GBK_EQ(OutputValue(key::kWaitTime), "１５００");
  EXPECT_GBK_EQ(state.WaitOutputMethod, "按键输出");
  EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "假");
  EXPECT_EQ(view.TimerPeriod(), 0);  // an armed wait output does not fire once it is off
}

TEST_F(OutputSettingsTest, AWaitTimeThatIsNotAPositiveNumberIsRefusedBeforeAnythingIsApplied) {
  for (const char* time : {"abc", "0", "-800", "", "800ms", "1.5"}) {
    SCOPED_TRACE(fake::GbkToUtf8(time));
    platform.messages.clear();
    page.closes = 0;
    FillOutputSettings(state, page);
    page.SetTicked(kOsWaitCheck, true);
    page.SetTicked(kOsClipboardCheck, true);
    page.SelectIndex(kOsKeyCombo, 4);  // F5: would move key output if applied
    page.SetText(kOsWaitTime, time);
    const std::string store_before = StoreBytes();
    const std::vector<int> registers_before = system.registers;

    SaveOutputSettings(ctx, page);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "等待时间必须是大于0的整数（毫秒）！");
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
    EXPECT_EQ(page.closes, 0);
    EXPECT_FALSE(state.WaitOutputOn);
    EXPECT_FALSE(state.CopyToClipboardOn);
    EXPECT_GBK_EQ(state.WaitTimeText, "800");
    EXPECT_EQ(state.KeyHotkeyCode, 112);
    EXPECT_EQ(system.registers, registers_before);
    EXPECT_EQ(StoreBytes(), store_before);
    EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), "等待输出 800");
    EXPECT_EQ(WayOf(112), "key");
  }
}

TEST_F(OutputSettingsTest, TheClipboardLineFollowsItsBox) {
  for (bool on : {true, false}) {
    FillOutputSettings(state, page);
    page.SetTicked(kOsClipboardCheck, on);
    SaveOutputSettings(ctx, page);
    EXPECT_EQ(state.CopyToClipboardOn, on);
    EXPECT_EQ(view.IsChecked(kCmdCopyToClipboard), on);
    EXPECT_GBK_EQ(OutputValue(key::kCopyToClipboard), on ? "真" : "假");
  }
}

TEST_F(OutputSettingsTest, TheClipboardSecondsAreShownAndStoredWithThePage) {
  state.ClipboardClearSeconds = 12;
  FillOutputSettings(state, page);
  EXPECT_GBK_EQ(page.Text(kOsClipboardSeconds), "12");

  for (const char* entered : {" 30", "0"}) {
    FillOutputSettings(state, page);
    page.SetText(kOsClipboardSeconds, entered);
    SaveOutputSettings(ctx, page);
    const int seconds = std::string(entered) == "0" ? 0 : 30;
    EXPECT_EQ(state.ClipboardClearSeconds, seconds);
    EXPECT_GBK_EQ(OutputValue(key::kClipboardClearSeconds), std::to_string(seconds));
  }
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(page.closes, 2);
}

TEST_F(OutputSettingsTest, ClipboardSecondsThatAreNoWholeNumberAreRefusedAndNothingChanges) {
  for (const char* entered : {"", "abc", "-1", "2.5", "86401"}) {
    state.ClipboardClearSeconds = 12;
    FillOutputSettings(state, page);
    page.SetTicked(kOsClipboardCheck, true);
    page.SetText(kOsClipboardSeconds, entered);
    const std::string before = testing::FileBytes(store.StoreFilePath());
    platform.messages.clear();

    SaveOutputSettings(ctx, page);

    EXPECT_GBK_EQ(platform.LastMessage(), "剪切板清除秒数必须是 0 到 86400 之间的整数（0 为不清除）！")
        << entered;
    EXPECT_EQ(state.ClipboardClearSeconds, 12);
    EXPECT_FALSE(state.CopyToClipboardOn);
    EXPECT_EQ(testing::FileBytes(store.StoreFilePath()), before);
    EXPECT_EQ(page.closes, 0);
  }
}

TEST(OutputSettingsForm, ClickingALineTextTogglesThatLinesBox) {
  const struct {
    int label, check;
  } labels[] = {{kOsKeyLabel1, kOsKeyCheck},         {kOsKeyLabel2, kOsKeyCheck},
                {kOsDirectLabel1, kOsDirectCheck},   {kOsDirectLabel2, kOsDirectCheck},
                {kOsWaitLabel1, kOsWaitCheck},       {kOsWaitLabel2, kOsWaitCheck},
                {kOsClipboardLabel, kOsClipboardCheck}};
  for (const auto& l : labels) {
    FakeSettingsView page;
    OnOutputSettingsLabelUp(page, l.label);
    EXPECT_EQ(page.ticked, (std::map<int, bool>{{l.check, true}})) << l.label;
    OnOutputSettingsLabelUp(page, l.label);
    EXPECT_EQ(page.ticked, (std::map<int, bool>{{l.check, false}})) << l.label;
  }
  for (int other : {kOsKeyNote, kOsDirectNote, kOsWaitNote, kOsClipboardNote, kOsWaitTime}) {
    FakeSettingsView page;
    OnOutputSettingsLabelUp(page, other);
    EXPECT_TRUE(page.ticked.empty()) << other;
  }
}

TEST(OutputSettingsForm, TheLabelsThatToggleAreExactlyTheClickableOnes) {
  for (const OutputSettingsControl& c : kOutputSettingsControls)
    EXPECT_EQ(c.kind == OsKind::kToggleLabel, CheckBoxOfLabel(c.id) != 0) << c.id;
}

TEST_F(OutputSettingsTest, TheCoordinateLineIsShownAndSavedWithTheOthers) {
  RegisterCoordinateWay();
  FillOutputSettings(state, page);
  EXPECT_TRUE(page.IsTicked(kOsCoordCheck));
  EXPECT_GBK_EQ(page.Text(kOsCoordCombo), "F4");

  page.SelectIndex(kOsCoordCombo, 4);  // F5
  SaveOutputSettings(ctx, page);
  EXPECT_EQ(page.closes, 1);
  EXPECT_EQ(state.CoordHotkeyCode, 116);
  EXPECT_GBK_EQ(OutputValue(key::kCoordHotkeyCode), "116");
  EXPECT_GBK_EQ(OutputValue(key::kCoordHotkeyOn), "真");
  EXPECT_GBK_EQ(view.Caption(kCmdCoordOutput), "坐标输出 F5");
  EXPECT_EQ(hotkeys.LiveKey(state.CoordHotkeyId), 116);
  EXPECT_FALSE(hotkeys.HoldsKey(0, 115));

  FillOutputSettings(state, page);
  page.SetTicked(kOsCoordCheck, false);
  SaveOutputSettings(ctx, page);
  EXPECT_FALSE(state.CoordHotkeyOn);
  EXPECT_FALSE(view.IsChecked(kCmdCoordOutput));
  EXPECT_GBK_EQ(OutputValue(key::kCoordHotkeyOn), "假");
  EXPECT_FALSE(hotkeys.HoldsKey(0, 116));
  EXPECT_GBK_EQ(view.Caption(kCmdCoordOutput), "坐标输出 F5");
}

TEST_F(OutputSettingsTest, TheCoordinateKeyOnAnotherWaysKeyIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    int coord_item;
    bool coord_ticked;
  } cases[] = {{"on key output's F1", 0, true},
               {"on direct output's F2", 1, true},
               {"unticked on F1", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!state.CoordHotkeyOn) RegisterCoordinateWay();
    platform.messages.clear();
    const std::string before = StoreBytes();
    const auto live = system.Live();
    FillOutputSettings(state, page);
    page.SelectIndex(kOsCoordCombo, c.coord_item);
    page.SetTicked(kOsCoordCheck, c.coord_ticked);
    SaveOutputSettings(ctx, page);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "两处热键不能相同！");
    EXPECT_EQ(page.closes, 0);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(system.Live(), live);
    EXPECT_EQ(state.CoordHotkeyCode, 115);
    EXPECT_TRUE(state.CoordHotkeyOn);
  }
}

TEST_F(OutputSettingsTest, ACoordinateKeyTheSystemRefusesLeavesEveryLineAsItWas) {
  RegisterCoordinateWay();
  system.held_elsewhere.insert(117);  // F6
  const std::string before = StoreBytes();
  const auto live = system.Live();
  FillOutputSettings(state, page);
  page.SelectIndex(kOsKeyCombo, 2);    // F3
  page.SelectIndex(kOsCoordCombo, 5);  // F6
  SaveOutputSettings(ctx, page);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "注册热键F6失败！");
  EXPECT_EQ(StoreBytes(), before);
  EXPECT_EQ(system.Live(), live);
  EXPECT_EQ(state.KeyHotkeyCode, 112);
  EXPECT_EQ(state.CoordHotkeyCode, 115);
  EXPECT_EQ(WayOf(112), "key");
}

}  // namespace
}  // namespace tessaly
