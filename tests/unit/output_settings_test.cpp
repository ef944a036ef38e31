#include "core/output/output_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/app/store_keys.h"
#include "core/output/output_routines.h"
#include "core/ui/main_form.h"
#include "fake/gbk_print.h"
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
  // Loaded and registered as at start-up: key output on F1, direct output on F2.
  OutputSettingsTest() {
    state.KeyHotkeyOn = state.DirectHotkeyOn = true;
    state.KeyHotkeyCode = 112;
    state.DirectHotkeyCode = 113;
    state.WaitTimeText = "800";
    state.WaitOutputMethod = "按键输出";
    state.DirectHotkeyId = hotkeys.AddHotkey(view.Handle(), 0, 113, [this] { DirectOutput(ctx); });
    state.KeyHotkeyId = hotkeys.AddHotkey(view.Handle(), 0, 112, [this] { KeyOutput(ctx); });
    view.SetChecked(kCmdKeyOutput, true);
    view.SetChecked(kCmdDirectOutput, true);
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

TEST_F(OutputSettingsTest, ARefusedKeyStopsAfterTheDirectWayIsAppliedAndStored) {
  system.held_elsewhere = {118};
  FillOutputSettings(state, page);
  page.SelectIndex(kOsDirectCombo, 4);  // F5
  page.SelectIndex(kOsKeyCombo, 6);     // F7, held by another program
  page.SetTicked(kOsWaitCheck, true);
  page.SetTicked(kOsClipboardCheck, true);
  view.SetAlwaysOnTop(true);
  view.SetStatusText(" B1");

  SaveOutputSettings(ctx, page);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "注册热键F7失败！");
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_EQ(page.closes, 0);
  EXPECT_GBK_EQ(view.StatusText(), " B1");
  // Direct output moved to F5 and is stored.
  EXPECT_EQ(state.DirectHotkeyCode, 116);
  EXPECT_GBK_EQ(OutputValue(key::kDirectHotkeyCode), "116");
  EXPECT_GBK_EQ(view.Caption(kCmdDirectOutput), "热键输出 F5");
  EXPECT_EQ(WayOf(116), "direct");
  // Key output keeps the new code but nothing else: its F1 still types, nothing is stored.
  EXPECT_EQ(state.KeyHotkeyCode, 118);
  EXPECT_EQ(state.KeyHotkeyId, 2);
  EXPECT_GBK_EQ(OutputValue(key::kKeyHotkeyCode), "<missing>");
  EXPECT_EQ(WayOf(112), "key");
  // The later lines are not reached.
  EXPECT_FALSE(state.WaitOutputOn);
  EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "<missing>");
  EXPECT_GBK_EQ(OutputValue(key::kCopyToClipboard), "<missing>");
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
    const char* stored_method;
  } ways[] = {{0, "直接输出"}, {1, "按键输出"}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way_item);
    FillOutputSettings(state, page);
    page.SetTicked(kOsWaitCheck, true);
    page.SetText(kOsWaitTime, "abc");
    page.SelectIndex(kOsWaitWayCombo, w.way_item);
    SaveOutputSettings(ctx, page);
    EXPECT_TRUE(state.WaitOutputOn);
    EXPECT_TRUE(view.IsChecked(kCmdWaitOutput));
    EXPECT_GBK_EQ(state.WaitTimeText, "abc");
    EXPECT_GBK_EQ(OutputValue(key::kWaitTime), "abc");
    EXPECT_GBK_EQ(view.Caption(kCmdWaitOutput), "等待输出 abc");
    EXPECT_GBK_EQ(state.WaitOutputMethod, w.stored_method);
    EXPECT_GBK_EQ(OutputValue(key::kWaitOutputMethod), w.stored_method);
    EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "真");
  }

  FillOutputSettings(state, page);
  page.SetTicked(kOsWaitCheck, false);
  page.SetText(kOsWaitTime, "10");
  page.SelectIndex(kOsWaitWayCombo, 0);
  SaveOutputSettings(ctx, page);
  EXPECT_FALSE(state.WaitOutputOn);
  EXPECT_FALSE(view.IsChecked(kCmdWaitOutput));
  EXPECT_GBK_EQ(state.WaitTimeText, "abc");
  EXPECT_GBK_EQ(OutputValue(key::kWaitTime), "abc");
  EXPECT_GBK_EQ(state.WaitOutputMethod, "按键输出");
  EXPECT_GBK_EQ(OutputValue(key::kWaitOutputOn), "假");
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

}  // namespace
}  // namespace tessaly
