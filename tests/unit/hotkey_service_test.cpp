#include "core/output/hotkey_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake/fake_output.h"

namespace tessaly {
namespace {

constexpr std::uintptr_t kMainWindow = 0x10;
constexpr std::uintptr_t kOtherWindow = 0x20;
constexpr int kKeyF1 = 112, kKeyF2 = 113, kKeyF3 = 114;
constexpr std::uint32_t kHotkeyModControl = 2;

class HotkeyServiceTest : public ::testing::Test {
 protected:
  // A handler that records its name when it runs.
  std::function<void()> Handler(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
  std::vector<int> KeysOfTable() const {
    std::vector<int> keys;
    for (const HotkeyEntry& e : service.HotkeyTable()) keys.push_back(e.virtualKey);
    return keys;
  }

  fake::FakeRegistrar system;
  HotkeyService service{system};
  std::vector<std::string> ran;
};

TEST_F(HotkeyServiceTest, EntriesAreNumberedByPositionAndTheWindowIsHookedOnce) {
  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("key")), 1);
  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF2, Handler("direct")), 2);
  EXPECT_EQ(service.AddHotkey(kMainWindow, kHotkeyModControl, kKeyF3, Handler("third")), 3);

  ASSERT_EQ(service.HotkeyTable().size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(service.HotkeyTable()[k].id, int(k) + 1);
  EXPECT_EQ(service.HotkeyTable()[2].modifiers, kHotkeyModControl);
  EXPECT_EQ(service.HotkeyCounter(), 3);
  EXPECT_EQ(system.hooked, kMainWindow);
  EXPECT_EQ(system.hooks, 1);

  system.Press(kKeyF2);
  system.Press(kKeyF3, kHotkeyModControl);
  system.Press(kKeyF1);
  EXPECT_EQ(ran, (std::vector<std::string>{"direct", "third", "key"}));
}

TEST_F(HotkeyServiceTest, RegisteringTheSameKeyReleasesTheOldEntryWhateverTheWindow) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("old")), 1);
  EXPECT_EQ(service.AddHotkey(kOtherWindow, 0, kKeyF1, Handler("new")), 2);

  EXPECT_EQ(KeysOfTable(), (std::vector<int>{-1, kKeyF1}));
  EXPECT_FALSE(system.IsLive(1));
  system.Press(kKeyF1);
  EXPECT_EQ(ran, std::vector<std::string>{});  // id 2 belongs to a window that is not hooked
  system.Deliver(2);
  EXPECT_EQ(ran, std::vector<std::string>{"new"});
}

TEST_F(HotkeyServiceTest, TheSameKeyWithOtherModifiersIsAnotherHotkey) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("plain")), 1);
  ASSERT_EQ(service.AddHotkey(kMainWindow, kHotkeyModControl, kKeyF1, Handler("ctrl")), 2);
  EXPECT_EQ(KeysOfTable(), (std::vector<int>{kKeyF1, kKeyF1}));
  system.Press(kKeyF1);
  system.Press(kKeyF1, kHotkeyModControl);
  EXPECT_EQ(ran, (std::vector<std::string>{"plain", "ctrl"}));
}

TEST_F(HotkeyServiceTest, ARefusedKeyRecordsNothingButTheOldRegistrationStaysReleased) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("mine")), 1);
  system.held_elsewhere = {kKeyF1};

  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("again")), 0);

  EXPECT_EQ(service.HotkeyCounter(), 1);
  EXPECT_EQ(KeysOfTable(), std::vector<int>{-1});
  EXPECT_TRUE(system.Live().empty());
  // The next success takes the next id: the refused attempt used none.
  system.held_elsewhere.clear();
  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF2, Handler("f2")), 2);
}

TEST_F(HotkeyServiceTest, RemoveHotkeyReleasesOnlyItsEntryAndIdsAreNotReused) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("key")), 1);
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF2, Handler("direct")), 2);

  EXPECT_TRUE(service.RemoveHotkey(kMainWindow, 1));
  EXPECT_EQ(KeysOfTable(), (std::vector<int>{-1, kKeyF2}));
  EXPECT_EQ(system.Live(), (std::map<int, int>{{2, kKeyF2}}));

  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("key again")), 3);
  EXPECT_EQ(KeysOfTable(), (std::vector<int>{-1, kKeyF2, kKeyF1}));
  EXPECT_EQ(system.hooks, 1);  // still hooked from the first registration
  system.Press(kKeyF1);
  EXPECT_EQ(ran, std::vector<std::string>{"key again"});
}

TEST_F(HotkeyServiceTest, RemovingAnIdThatWasNeverRegisteredChangesNothing) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("key")), 1);
  for (int id : {0, -1}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(service.RemoveHotkey(kMainWindow, id));
    EXPECT_EQ(KeysOfTable(), std::vector<int>{kKeyF1});
    EXPECT_TRUE(system.IsLive(1));
  }
}

TEST_F(HotkeyServiceTest, RemoveAllReleasesEverythingUnhooksAndStartsTheIdsAgain) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("a")), 1);
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("b")), 2);  // releases id 1
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF2, Handler("c")), 3);
  system.unregisters.clear();

  service.RemoveAllHotkeys();

  // Released entries are unregistered again; the system ignores that.
  EXPECT_EQ(system.unregisters, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(system.Live().empty());
  EXPECT_TRUE(service.HotkeyTable().empty());
  EXPECT_EQ(service.HotkeyCounter(), 0);
  EXPECT_EQ(system.hooked, 0u);
  EXPECT_EQ(system.unhooks, 1);

  EXPECT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF3, Handler("d")), 1);
  EXPECT_EQ(system.hooked, kMainWindow);
  EXPECT_EQ(system.hooks, 2);
  system.Press(kKeyF3);
  EXPECT_EQ(ran, std::vector<std::string>{"d"});
}

TEST_F(HotkeyServiceTest, AQueuedMessageOfAReleasedEntryStillRunsItsHandler) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("released")), 1);
  ASSERT_TRUE(service.RemoveHotkey(kMainWindow, 1));
  system.Deliver(1);
  EXPECT_EQ(ran, std::vector<std::string>{"released"});
}

TEST_F(HotkeyServiceTest, AnIdWithoutEntryIsIgnored) {
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, Handler("only")), 1);
  for (int id : {0, -1, 2, 1000}) system.Deliver(id);
  EXPECT_EQ(ran, std::vector<std::string>{});
}

TEST_F(HotkeyServiceTest, AHandlerMayRegisterMoreHotkeysWhileItRuns) {
  // Key output serves messages while it types: a menu toggle handled then appends entries.
  ASSERT_EQ(service.AddHotkey(kMainWindow, 0, kKeyF1, [this] {
    for (int vk = kKeyF2; vk < kKeyF2 + 8; ++vk) service.AddHotkey(kMainWindow, 0, vk, Handler("extra"));
    ran.push_back("typed");
  }), 1);
  system.Press(kKeyF1);
  EXPECT_EQ(ran, std::vector<std::string>{"typed"});
  EXPECT_EQ(service.HotkeyCounter(), 9);
}

}  // namespace
}  // namespace tessaly
