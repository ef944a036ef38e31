#include "core/ui/lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "core/app/login.h"
#include "core/app/store_upgrade.h"
#include "core/output/output_modes.h"
#include "core/output/output_routines.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/password_check.h"
#include "core/ui/main_commands.h"
#include "core/ui/main_window.h"
#include "core/ui/selection.h"
#include "fake/fake_coordinate_box.h"
#include "fake/fake_login_view.h"
#include "fake/gbk_print.h"
#include "output_fixture.h"

namespace tessaly {
namespace {

using testing::LettersAcross;

// The virtual-key code of Fn.
constexpr int VkF(int n) { return 0x70 + n - 1; }
using testing::StoredCard;

TEST(PasswordCheckTest, MatchesOnlyThePasswordItWasMadeOf) {
  const PasswordCheck check = MakePasswordCheck("Pass密码1");
  EXPECT_TRUE(CheckMatches(check, "Pass密码1"));
  for (const char* other : {"", "pass密码1", "Pass密码", "Pass密码1 ", "Pass密码12", "x"})
    EXPECT_FALSE(CheckMatches(check, other)) << other;

  const PasswordCheck empty = MakePasswordCheck("");
  EXPECT_TRUE(CheckMatches(empty, ""));
  EXPECT_FALSE(CheckMatches(empty, "a"));
  EXPECT_FALSE(CheckMatches(PasswordCheck{}, "")) << "a check never made matches nothing";
}

TEST(PasswordCheckTest, HoldsNeitherThePasswordNorTheSameValueTwice) {
  const std::string password = "secret";
  const PasswordCheck a = MakePasswordCheck(password);
  const PasswordCheck b = MakePasswordCheck(password);
  EXPECT_NE(a.salt, b.salt);
  EXPECT_NE(a.value, b.value);
  for (const PasswordCheck* c : {&a, &b}) {
    EXPECT_EQ(c->value.find(password), std::string::npos);
    EXPECT_EQ(c->salt.find(password), std::string::npos);
  }
  // The value depends on the salt as much as on the password.
  EXPECT_EQ(MakePasswordCheck(password, a.salt).value, a.value);
  EXPECT_NE(MakePasswordCheck("secreT", a.salt).value, a.value);
}

TEST(IdleLockSettingTest, MinutesAsTheStoreGivesThem) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0},     {"   ", 0},   {"abc", 0},   {"-5", 0},      {"0", 0},
      {"5", 5},    {" 10 ", 10}, {"15分钟", 15}, {"１５", 15},   {"1440", 1440},
      {"1441", 1440}, {"99999999999", 1440},
  };
  for (const auto& [text, minutes] : cases) EXPECT_EQ(ParseIdleLockMinutes(text), minutes) << text;
}

TEST(IdleLockSettingTest, DueOnlyOnceTheMinutesHavePassed) {
  struct Case {
    int minutes;
    std::uint32_t idle_ms;
    bool due;
  };
  const Case cases[] = {
      {0, 0xFFFFFFFFu, false}, {5, 299999, false},       {5, 300000, true},
      {1, 60000, true},        {1440, 86399999, false}, {1440, 86400000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IdleLockDue(c.minutes, c.idle_ms), c.due) << c.minutes << " " << c.idle_ms;
}

TEST(LockMenuTest, ItsShortcutIsNoOtherItemsShortcut) {
  std::set<std::pair<int, int>> seen;
  for (const MenuItemForm& item : kMainMenuItems) {
    if (item.id == 0 || item.key == 0) continue;
    EXPECT_TRUE(seen.insert({item.modifiers, item.key}).second)
        << "shortcut " << (item.shortcut_text ? item.shortcut_text : "") << " twice";
  }
  const auto lock = std::find_if(std::begin(kMainMenuItems), std::end(kMainMenuItems),
                                 [](const MenuItemForm& i) { return i.id == kCmdLock; });
  ASSERT_NE(lock, std::end(kMainMenuItems));
  EXPECT_GBK_EQ(lock->caption, "锁定");
  EXPECT_EQ(lock->modifiers, kModCtrl | kModShift);
  EXPECT_EQ(lock->key, 'L');
}

class FakeLockShell : public LockShell {
 public:
  bool modal = false;
  bool hidden = false;
  int hides = 0;
  int shows = 0;
  bool ModalOpen() const override { return modal; }
  void HideForLock() override {
    hidden = true;
    ++hides;
  }
  void ShowAfterUnlock() override {
    hidden = false;
    ++shows;
  }
};

// The login window of a locked program: a right password goes back to the main window.
class UnlockingLoginView : public fake::FakeLoginView {
 public:
  explicit UnlockingLoginView(MainContext& main) : main_(main) {}
  void OpenMainAndClose() override {
    fake::FakeLoginView::OpenMainAndClose();
    Unlock(main_);
  }

 private:
  MainContext& main_;
};

class LockTest : public testing::OutputContextTest {
 protected:
  LockTest() {
    ctx.lock = &shell;
    ctx.windows = &windows;
    platform.clipboard_timer = nullptr;
  }

  // A 2 x 3 card shown, cell (2, 3) picked: highlighted, revealed, copied, the wait timer armed.
  void ShowAndPick() {
    SetMenuFlag(ctx, kCmdSelectedCellVisible, true);
    SetMenuFlag(ctx, kCmdHighlight, true);
    state.WaitOutputOn = true;
    state.WaitTimeText = "800";
    state.CopyToClipboardOn = true;
    SetMenuFlag(ctx, kCmdCopyToClipboard, true);
    Show(StoredCard("卡", 2, 3, LettersAcross(2, 3), "SN-9"));
    grid.SetCursor(2, 3);
    OnCursorMoved(ctx);
    ASSERT_EQ(grid.GetCellText(2, 3), "r2c3");
    ASSERT_EQ(platform.clipboard, std::optional<std::string>("r2c3"));
    ASSERT_EQ(view.TimerPeriod(), 800);
  }

  std::vector<std::string> AllTexts() const {
    return testing::GridCells(grid);
  }

  bool LoginWith(const std::string& typed, bool tick = false) {
    login_view.password = typed;
    login_view.ticked = tick;
    return LoginCheck(login_ctx);
  }

  FakeLockShell shell;
  fake::FakeWindows windows;
  UnlockingLoginView login_view{ctx};
  LoginContext login_ctx{state, store, auto_login, platform, login_view};
};

TEST_F(LockTest, TheMenuItemWipesThePasswordAndTheCardAndHidesTheWindows) {
  ShowAndPick();
  const std::vector<std::string> masks = testing::MaskPicture(grid);
  const std::vector<std::string> backs = testing::BackPicture(grid);
  DispatchMainCommand(ctx, kCmdLock);

  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(shell.hidden);
  EXPECT_EQ(windows.closed, std::vector<std::string>{"password"}) << "typed passwords stay open";
  EXPECT_TRUE(state.Vault.password().empty());
  for (const std::string& text : AllTexts()) EXPECT_TRUE(text.empty()) << text;
  EXPECT_TRUE(view.SerialText().empty());
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_FALSE(platform.clipboard.has_value()) << "our code leaves the clipboard";
  EXPECT_TRUE(turns.Closed());
  // Only the texts go: the layout, the cursor and what is masked or highlighted stay.
  EXPECT_EQ(grid.CursorRow(), 2);
  EXPECT_EQ(grid.CursorColumn(), 3);
  EXPECT_EQ(testing::MaskPicture(grid), masks);
  EXPECT_EQ(testing::BackPicture(grid), backs);

  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_EQ(shell.hides, 1) << "a second lock changes nothing";
  EXPECT_EQ(windows.closed.size(), 1u);
}

TEST_F(LockTest, TheClipboardKeepsWhatSomeoneElseCopiedSince) {
  ShowAndPick();
  platform.CopyElsewhere("mine");
  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_EQ(platform.clipboard, std::optional<std::string>("mine"));
}

TEST_F(LockTest, NoOutputOfAnyKindWhileLocked) {
  ShowAndPick();
  const std::string status = view.StatusText();
  DispatchMainCommand(ctx, kCmdLock);
  // The grid still has a current data cell; the outputs must not even look at it.
  grid.SetCellText(2, 3, "leak");
  KeyOutput(ctx);
  DirectOutput(ctx);
  state.CurrentCursorPoint = state.PreviousCursorPoint = device.pointer;
  WaitOutputTick(ctx);
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(device.posts.empty());
  EXPECT_TRUE(device.jobs.empty());
  EXPECT_EQ(platform.beeps, 0);
  EXPECT_EQ(view.StatusText(), status);
}

// F1, F2 and F4 pressed while locked reach the program (the keys stay registered): each gives a
// short beep, types, posts and opens nothing. Unlocked, the same keys work again, silently.
TEST_F(LockTest, HotkeysPressedWhileLockedOnlyBeep) {
  fake::FakeCoordinateBox coordinate_box;
  ctx.coordinate_box = &coordinate_box;
  state.KeyHotkeyCode = VkF(1);
  state.DirectHotkeyCode = VkF(2);
  state.CoordHotkeyCode = VkF(4);
  ToggleKeyOutput(ctx);
  ToggleDirectOutput(ctx);
  ToggleCoordOutput(ctx);
  ASSERT_TRUE(state.KeyHotkeyOn && state.DirectHotkeyOn && state.CoordHotkeyOn);
  ShowAndPick();
  device.windows[{device.pointer.x, device.pointer.y}] = 0x77;
  DispatchMainCommand(ctx, kCmdLock);
  const std::string status = view.StatusText();

  for (int n : {1, 2, 4}) {
    SCOPED_TRACE(n);
    const int beeps = platform.beeps;
    system.Press(VkF(n));
    EXPECT_EQ(platform.beeps, beeps + 1);
  }
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(device.posts.empty());
  EXPECT_TRUE(coordinate_box.shown.empty());
  EXPECT_EQ(view.StatusText(), status);

  ASSERT_TRUE(LoginWith("pw"));
  const int beeps = platform.beeps;
  system.Press(VkF(1));
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"r2c3");
  system.Press(VkF(2));
  EXPECT_TRUE(device.PostedTo(0x77) == u"r2c3");
  system.Press(VkF(4));
  EXPECT_EQ(coordinate_box.shown.size(), 1u);
  EXPECT_EQ(platform.beeps, beeps);
}

// The login window of the lock says that the program is locked and how to go on, and offers no
// 自动登陆; the login window of the start keeps its form as it is.
TEST_F(LockTest, TheLoginWindowOfTheLockSaysTheProgramIsLocked) {
  ShowAndPick();
  fake::FakeLoginView at_start;
  LoginContext start_ctx{state, store, auto_login, platform, at_start};
  PrepareLoginForm(start_ctx);
  EXPECT_FALSE(at_start.hint.has_value()) << "the first start's hint stays";
  EXPECT_FALSE(at_start.tick_hidden);

  DispatchMainCommand(ctx, kCmdLock);
  PrepareLoginForm(login_ctx);
  ASSERT_TRUE(login_view.hint.has_value());
  EXPECT_GBK_EQ(*login_view.hint, "程序已锁定，请输入密码解锁。");
  EXPECT_TRUE(login_view.tick_hidden);
  EXPECT_TRUE(LoginWith("pw", true));
  EXPECT_EQ(auto_login.writes, 0) << "the hidden tick is never read";
}

TEST_F(LockTest, ALockDuringKeyOutputStopsTheTyping) {
  Pick("abcd");
  device.during_delay = [this] {
    if (device.delays.size() == 1) LockNow(ctx);
  };
  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"a");
  EXPECT_FALSE(turns.Busy()) << "the turn goes back with the stopped output";
}

TEST_F(LockTest, CommandsAndControlsDoNothingWhileLocked) {
  ShowAndPick();
  SetMenuFlag(ctx, kCmdAlwaysOnTop, true);
  DispatchMainCommand(ctx, kCmdLock);
  DispatchMainCommand(ctx, kCmdAlwaysOnTop);
  DispatchMainCommand(ctx, kCmdCopySerial);
  DispatchMainControlEvent(ctx, kCtlSerialButton, ControlEvent::kClicked);
  EXPECT_TRUE(view.IsChecked(kCmdAlwaysOnTop));
  EXPECT_FALSE(platform.clipboard.has_value());
  EXPECT_EQ(ConfigValue(key::kAlwaysOnTop), "<missing>");
}

TEST_F(LockTest, TheRightPasswordBringsTheCardBackAsItWas) {
  ShowAndPick();
  const std::vector<std::string> texts = AllTexts();
  const std::vector<std::string> masks = testing::MaskPicture(grid);
  const bool serial_masked = view.SerialMasked();
  DispatchMainCommand(ctx, kCmdLock);

  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Locked);
  EXPECT_TRUE(login_view.main_opened);
  EXPECT_FALSE(shell.hidden);
  EXPECT_EQ(state.Vault.password(), "pw");
  EXPECT_EQ(AllTexts(), texts);
  EXPECT_EQ(view.SerialText(), "SN-9");
  EXPECT_EQ(view.SerialMasked(), serial_masked);
  EXPECT_EQ(testing::MaskPicture(grid), masks);
  EXPECT_EQ(grid.CursorRow(), 2);
  EXPECT_EQ(grid.CursorColumn(), 3);
  EXPECT_TRUE(platform.messages.empty());
  // The unlock itself types, copies and arms nothing.
  EXPECT_EQ(view.TimerPeriod(), 0);
  EXPECT_FALSE(platform.clipboard.has_value());

  KeyOutput(ctx);
  EXPECT_TRUE(fake::Receive(device.layout, device.sent, false) == u"r2c3");
}

TEST_F(LockTest, AWrongPasswordIsRefusedAndTheProgramStaysLocked) {
  ShowAndPick();
  DispatchMainCommand(ctx, kCmdLock);
  for (const char* wrong : {"", "PW", "pw "}) {
    EXPECT_FALSE(LoginWith(wrong));
    EXPECT_GBK_EQ(platform.LastMessage(), "密码错误！");
    EXPECT_TRUE(login_view.password.empty()) << "the box is emptied";
  }
  EXPECT_TRUE(state.Locked);
  EXPECT_FALSE(login_view.main_opened);
  EXPECT_TRUE(shell.hidden);
  EXPECT_TRUE(state.Vault.password().empty());
  EXPECT_TRUE(grid.GetCellText(2, 3).empty());
}

TEST_F(LockTest, AProtectedStoresKeyGoesWithTheLockAndOnlyTheRightPasswordDerivesItAgain) {
  ShowAndPick();
  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  ASSERT_FALSE(state.Vault.key().empty());
  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_FALSE(LoginWith("PW"));
  EXPECT_GBK_EQ(platform.LastMessage(), "密码错误！");
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(state.Vault.key().empty());
  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Locked);
  EXPECT_FALSE(state.Vault.key().empty());
  EXPECT_EQ(grid.GetCellText(2, 3), "r2c3") << "the sealed card opens under the key derived again";
}

// What a memory image of a program locked on a protected store offers an attacker: nothing that
// tells a right guess without a derivation. Only the file's own salt, count and check value stay.
TEST_F(LockTest, AProtectedStoresLockKeepsNoFastTestOfThePassword) {
  ShowAndPick();
  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  sealed::Header on_file;
  ASSERT_EQ(sealed::ReadHeader(store, on_file), sealed::HeaderStatus::kOk);
  DispatchMainCommand(ctx, kCmdLock);

  EXPECT_FALSE(CheckMatches(state.Vault.lock_check(), "pw")) << "the classic check tells the password";
  EXPECT_TRUE(state.Vault.lock_check().salt.empty());
  EXPECT_TRUE(state.Vault.lock_check().value.empty());
  EXPECT_TRUE(state.Vault.password().empty());
  EXPECT_TRUE(state.Vault.key().empty());
  ASSERT_TRUE(state.Vault.lock_header().has_value());
  EXPECT_EQ(state.Vault.lock_header()->salt, on_file.salt);
  EXPECT_EQ(state.Vault.lock_header()->iterations, on_file.iterations);
  EXPECT_EQ(state.Vault.lock_header()->check, on_file.check);

  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Vault.lock_header().has_value());
  EXPECT_EQ(grid.GetCellText(2, 3), "r2c3");
}

// Puts a protected store of password over store's file, as a restore or another program would.
void PutStoreOfAnotherPasswordInPlace(const CardStore& store, const std::string& password) {
  const std::filesystem::path other_path = store.StoreFilePath().parent_path() / "other.ini";
  {
    CardStore other_store(other_path);
    AppState other_state;
    other_state.Vault.BeginClassic(password);
    ASSERT_TRUE(other_store.WriteStoreValue(sec::kConfig, key::kPassword,
                                            EncipherText(password, config::kFixedKey)));
    ASSERT_EQ(UpgradeStore(other_store, other_state, password, sealed::kMinIterations).outcome,
              UpgradeOutcome::kUpgraded);
  }
  ASSERT_TRUE(fileio::CopyVerified(other_path, store.StoreFilePath()));
}

// The lock opens only to the password of the session: a store of another password put in place
// while locked, or before the lock while the program runs, does not lend its password to the
// unlock, which would show the hidden card and its unsaved edits.
TEST_F(LockTest, AProtectedStoreUnlocksOnlyUnderTheSessionsPassword) {
  ShowAndPick();
  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  DispatchMainCommand(ctx, kCmdLock);
  PutStoreOfAnotherPasswordInPlace(store, "other");

  EXPECT_FALSE(LoginWith("other"));
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Locked);
}

// A classic session keeps only its password's check: a protected store of another password put
// in place while locked does not lend the unlock its header.
TEST_F(LockTest, AClassicSessionDoesNotUnlockUnderAProtectedStorePutInPlace) {
  ShowAndPick();
  ASSERT_TRUE(state.Vault.key().empty());
  DispatchMainCommand(ctx, kCmdLock);
  PutStoreOfAnotherPasswordInPlace(store, "attacker");

  EXPECT_FALSE(LoginWith("attacker"));
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(state.Vault.password().empty());
  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Locked);
}

TEST_F(LockTest, AStoreOfAnotherPasswordPutInPlaceBeforeTheLockDoesNotUnlockIt) {
  ShowAndPick();
  ASSERT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kUpgraded);
  PutStoreOfAnotherPasswordInPlace(store, "other");
  DispatchMainCommand(ctx, kCmdLock);

  EXPECT_FALSE(LoginWith("other"));
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(state.LockWipedCells) << "the card stays hidden";
  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_FALSE(state.Locked);
}

TEST_F(LockTest, UnlockingLeavesAutomaticLoginAsItWas) {
  ShowAndPick();
  state.AutoLoginFlag = true;
  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_TRUE(LoginWith("pw", false));
  EXPECT_TRUE(state.AutoLoginFlag);
  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_TRUE(LoginWith("pw", true));
  EXPECT_EQ(auto_login.writes, 0);
  EXPECT_EQ(ConfigValue(key::kAutoLogin), "<missing>");
}

TEST_F(LockTest, CellsEditedInPlaceAreKeptNotWipedNorReloaded) {
  ShowAndPick();
  grid.SetInPlaceEditing(true);
  grid.SetCellText(1, 1, "typed, not saved");
  DispatchMainCommand(ctx, kCmdLock);
  EXPECT_TRUE(state.Vault.password().empty());
  EXPECT_EQ(grid.GetCellText(1, 1), "typed, not saved");
  EXPECT_TRUE(LoginWith("pw"));
  EXPECT_EQ(grid.GetCellText(1, 1), "typed, not saved");
  EXPECT_TRUE(grid.InPlaceEditing());
}

TEST_F(LockTest, ALockAskedForUnderAModalBoxWaitsUntilTheBoxHasGone) {
  ShowAndPick();
  shell.modal = true;
  RequestLock(ctx);
  EXPECT_FALSE(state.Locked);
  EXPECT_TRUE(state.LockPending);
  EXPECT_EQ(state.Vault.password(), "pw") << "the handler under the box still needs it";
  EXPECT_EQ(grid.GetCellText(2, 3), "r2c3");
  LockIfPending(ctx);
  EXPECT_FALSE(state.Locked);

  shell.modal = false;
  LockIfPending(ctx);
  EXPECT_TRUE(state.Locked);
  EXPECT_FALSE(state.LockPending);
  EXPECT_TRUE(shell.hidden);
  LockIfPending(ctx);
  EXPECT_EQ(shell.hides, 1);
}

TEST_F(LockTest, TheIdleLockComesAfterItsMinutesAndNeverWhenOff) {
  ShowAndPick();
  state.IdleLockMinutes = 0;
  IdleLockTick(ctx, 0xFFFFFFFFu);
  EXPECT_FALSE(state.Locked);

  state.IdleLockMinutes = 3;
  IdleLockTick(ctx, 3 * 60000 - 1);
  EXPECT_FALSE(state.Locked);
  IdleLockTick(ctx, 3 * 60000);
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(state.Vault.password().empty());
}

// A box nobody answers (the backup reminder after an unattended automatic login) keeps the
// idle time growing without input: the lock is due and comes the moment the box goes.
TEST_F(LockTest, AnIdleLockDueUnderAnOpenBoxComesWhenTheBoxCloses) {
  ShowAndPick();
  state.IdleLockMinutes = 3;
  shell.modal = true;
  for (std::uint32_t idle_ms : {3u * 60000u, 10u * 60000u}) IdleLockTick(ctx, idle_ms);
  EXPECT_FALSE(state.Locked) << "the handler under the box still needs the password";
  EXPECT_EQ(state.Vault.password(), "pw");
  EXPECT_TRUE(state.LockPending);

  shell.modal = false;
  LockIfPending(ctx);
  EXPECT_TRUE(state.Locked);
  EXPECT_TRUE(state.Vault.password().empty());
  EXPECT_TRUE(grid.GetCellText(2, 3).empty());
  EXPECT_EQ(shell.hides, 1);
}

TEST_F(LockTest, TheIdleMinutesComeFromTheConfigSection) {
  const std::vector<std::pair<const char*, int>> cases = {
      {nullptr, 0}, {"30", 30}, {"-1", 0}, {"soon", 0}, {"5000", 1440}};
  for (const auto& [text, minutes] : cases) {
    if (text) {
      ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kIdleLockMinutes, text));
    }
    state.IdleLockMinutes = -7;
    LoadMainSettings(ctx);
    EXPECT_EQ(state.IdleLockMinutes, minutes) << (text ? text : "missing");
  }
}

}  // namespace
}  // namespace tessaly
