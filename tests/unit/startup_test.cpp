/*
 * Tests StartupRoutine, which takes an AppState, a CardStore over KWB.ini, a fake auto-login value
 * holder and a fake platform, and returns the window that opens first. A table of cases writes the
 * store file and the auto-login value before each run. It then checks the window, the password
 * loaded into the vault, the first-start and auto-login flags, whether the auto-login value was
 * read, and the single message and store rewrite of a refusal. Separate tests check four more
 * things. A refusal rewrites only the 自动登陆 entry. A value in the classic form is accepted and
 * written back protected. A store not in GBK ends the start with an error and no writes. A
 * temporary file left by a killed writer is removed.
 */
#include "core/app/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "build_config.h"
#include "card_view_fixture.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "fake/fake_main_view.h"
#include "fake/gbk_print.h"
#include "unit/foreign_store.h"
#include "unit/process_support.h"

namespace tessaly {
namespace {

// Enciphers a plain password under the build's fixed key, the form in which the tests put it both
// in the store's 密码 entry and in the fake auto-login value, so each side can be compared against
// the same text.
std::string StoredPassword(const std::string& plain) {
  return EncipherText(plain, config::kFixedKey);
}

// One start-up scenario: what is on disk and in the auto-login value before the routine runs, and
// what it must leave afterwards.
struct StartupCase {
  const char* name;
  std::optional<std::string> store;       // file bytes; nullopt: no store file
  // nullopt leaves the fake's value as the fake starts; any string, even an empty one, is
  // enciphered and stored as the value.
  std::optional<std::string> registry;    // plain password the value was made from
  // The window StartupRoutine must return.
  FirstWindow window;
  // The password the vault must hold afterwards, compared as GBK text.
  std::string password;
  // Expected FirstStartFlag; in the table it is true only for the cases without a store file.
  bool first_start;
  // Expected AutoLoginFlag after start-up; the test first sets the opposite value.
  bool auto_login_flag;
  bool refused;           // "密码错误" shown and 自动登陆 switched to 假
  // Whether the auto-login value must be read at least once; the table expects a read only where
  // the store has 自动登陆=真.
  bool registry_read;
};

// Puts the [配置] header with a CRLF before the given lines; that section holds the 密码 and 自动登陆
// entries the routine reads.
std::string Config(const std::string& lines) { return "[配置]\r\n" + lines; }

// With 自动登陆=真, a value made from the stored password (s3cret against s3cret) opens the main
// window. A value made from another password (older against newer), or a missing value beside a
// set password, is refused and leaves the login window with the stored password loaded. An empty
// stored password with no value opens the main window. The values 是, true and 假 leave auto-login
// off and the value unread. A missing file or a store without [配置] opens the login window, and
// only the missing file sets the first-start flag.
const StartupCase kStartupCases[] = {
    {"NoStore", std::nullopt, std::nullopt, FirstWindow::kLogin, "", true, false, false, false},
    {"NoStoreIgnoresRegistry", std::nullopt, "", FirstWindow::kLogin, "", true, false, false,
     false},
    {"AutoLoginEmptyPasswordNoRegistryValue", Config("自动登陆=真\r\n"), std::nullopt,
     FirstWindow::kMain, "", false, true, false, true},
    {"AutoLoginMatchingValue",
     Config("密码=" + StoredPassword("s3cret") + "\r\n自动登陆=真\r\n"), "s3cret",
     FirstWindow::kMain, "s3cret", false, true, false, true},
    {"AutoLoginValueOfEarlierPassword",
     Config("密码=" + StoredPassword("newer") + "\r\n自动登陆=真\r\n"), "older",
     FirstWindow::kLogin, "newer", false, true, true, true},
    {"AutoLoginValueMissingButPasswordSet",
     Config("密码=" + StoredPassword("s3cret") + "\r\n自动登陆=真\r\n"), std::nullopt,
     FirstWindow::kLogin, "s3cret", false, true, true, true},
    {"AutoLoginShi", Config("自动登陆=是\r\n"), "", FirstWindow::kLogin, "", false, false, false,
     false},
    {"AutoLoginTrueInEnglish", Config("自动登陆=true\r\n"), "", FirstWindow::kLogin, "", false,
     false, false, false},
    {"AutoLoginOff", Config("密码=" + StoredPassword("pw") + "\r\n自动登陆=假\r\n"), "pw",
     FirstWindow::kLogin, "pw", false, false, false, false},
    {"StoreWithoutConfigSection", std::string("[数据]\r\n工行=41,42,\r\n"), "",
     FirstWindow::kLogin, "", false, false, false, false},
};

// Each instance takes its own folder from FreshTestFolder, so one case's store file is never seen
// by another.
class StartupTest : public ::testing::TestWithParam<StartupCase> {
 protected:
  std::filesystem::path dir = testing::FreshTestFolder();
  std::filesystem::path store_path = dir / "KWB.ini";
};

TEST_P(StartupTest, DecidesWindowPasswordAndFlags) {
  const StartupCase& c = GetParam();
  // Without a store in the case no file is written, so the routine meets a missing store.
  if (c.store) std::ofstream(store_path, std::ios::binary) << *c.store;
  CardStore store(store_path);
  fake::FakeAutoLogin auto_login;
  if (c.registry) auto_login.value = StoredPassword(*c.registry);
  fake::FakePlatform platform;
  AppState state;
  state.AutoLoginFlag = !c.auto_login_flag;  // proves the routine sets it either way

  const FirstWindow window = StartupRoutine(state, store, auto_login, platform);

  EXPECT_EQ(window, c.window);
  EXPECT_GBK_EQ(state.Vault.password(), c.password);
  EXPECT_EQ(state.FirstStartFlag, c.first_start);
  EXPECT_EQ(state.AutoLoginFlag, c.auto_login_flag);
  // The fake counts its reads; a case may read the value more than once, so only "any read" is
  // compared.
  EXPECT_EQ(auto_login.reads > 0, c.registry_read);
  if (c.refused) {
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, "密码错误");
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kNone);
    // The refusal must have written 假 to the same store; the "<missing>" default tells an absent
    // entry from an empty one.
    EXPECT_GBK_EQ(store.ReadStoreValue(sec::kConfig, key::kAutoLogin, "<missing>"), "假");
  } else {
    EXPECT_TRUE(platform.messages.empty());
  }
  // Nothing else is written: no store appears, an existing one keeps its bytes unless refused.
  if (!c.store) {
    EXPECT_FALSE(std::filesystem::exists(store_path));
  } else if (!c.refused) {
    EXPECT_EQ(fileio::ReadAll(store_path), c.store);
  }
  // The registry value is never touched by the start-up.
  EXPECT_EQ(auto_login.writes, 0);
  if (c.registry) {
    EXPECT_EQ(auto_login.value, StoredPassword(*c.registry));
  }
}

// Names each instance after its case, so a failure shows up, for example, as
// Cases/StartupTest.DecidesWindowPasswordAndFlags/AutoLoginOff.
INSTANTIATE_TEST_SUITE_P(Cases, StartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A comment line, another setting and a data section surround the 自动登陆 entry. After the refusal
// the file must equal the original with only 真 turned into 假, which proves the entry is rewritten
// in place.
TEST(StartupRefusal, KeepsTheOtherEntriesOfTheStore) {
  const std::filesystem::path dir = testing::FreshTestFolder();
  const std::string password = StoredPassword("newer");
  std::ofstream(dir / "KWB.ini", std::ios::binary)
      << "; kept comment\r\n[配置]\r\n密码=" << password
      << "\r\n自动登陆=真\r\n是否总在最前=假\r\n[数据]\r\n工行=41,\r\n";
  CardStore store(dir / "KWB.ini");
  fake::FakeAutoLogin auto_login;
  auto_login.value = StoredPassword("older");
  fake::FakePlatform platform;
  AppState state;

  ASSERT_EQ(StartupRoutine(state, store, auto_login, platform), FirstWindow::kLogin);

  EXPECT_EQ(fileio::ReadAll(dir / "KWB.ini"),
            "; kept comment\r\n[配置]\r\n密码=" + password +
                "\r\n自动登陆=假\r\n是否总在最前=假\r\n[数据]\r\n工行=41,\r\n");
}

// Values stored by earlier versions hold the cipher text itself; the start-up accepts one that
// deciphers to the stored password and writes it again in the protected form.
TEST(StartupClassicValue, IsAcceptedWhenItMatchesAndThenWrittenProtected) {
  // classic marks the fake's value as held in the classic form, and writes is how many times the
  // start-up must write the value.
  const struct {
    const char* what;
    const char* made_from;
    bool classic;
    FirstWindow window;
    int writes;
  } cases[] = {
      {"classic, matching", "s3cret", true, FirstWindow::kMain, 1},
      {"classic, earlier password", "older", true, FirstWindow::kLogin, 0},
      {"protected, matching", "s3cret", false, FirstWindow::kMain, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = testing::FreshTestFolder(c.what);
    // The stored password is s3cret in every case; only the password the auto-login value was made
    // from changes.
    const std::string bytes = Config("密码=" + StoredPassword("s3cret") + "\r\n自动登陆=真\r\n");
    std::ofstream(dir / "KWB.ini", std::ios::binary) << bytes;
    CardStore store(dir / "KWB.ini");
    fake::FakeAutoLogin auto_login;
    auto_login.value = StoredPassword(c.made_from);
    auto_login.classic = c.classic;
    fake::FakePlatform platform;
    AppState state;

    EXPECT_EQ(StartupRoutine(state, store, auto_login, platform), c.window);

    EXPECT_EQ(auto_login.writes, c.writes);
    EXPECT_EQ(auto_login.value, StoredPassword(c.made_from));
    // Rewriting a matching classic value keeps its text and only clears classic. A refused classic
    // value stays classic, because nothing is written to it.
    EXPECT_EQ(auto_login.classic, c.classic && c.writes == 0);
    // Only an accepted start leaves the store's bytes as they were; the refused case rewrites
    // 自动登陆.
    if (c.window == FirstWindow::kMain) {
      EXPECT_TRUE(platform.messages.empty());
      EXPECT_EQ(fileio::ReadAll(dir / "KWB.ini"), bytes);
    }
  }
}

// Read as GBK such a file would be an empty store: the empty password would log in, show no cards,
// and the first setting written would add GBK lines to it.
TEST(StartupForeignStore, IsToldAndEndsTheProgramWithoutWritingAnything) {
  // Each foreign store carries a name and bytes in an encoding other than GBK.
  for (const testing::ForeignStore& foreign : testing::ForeignStores()) {
    SCOPED_TRACE(foreign.name);
    const std::filesystem::path dir = testing::FreshTestFolder(foreign.name);
    std::ofstream(dir / "KWB.ini", std::ios::binary) << foreign.bytes;
    CardStore store(dir / "KWB.ini");
    fake::FakeAutoLogin auto_login;
    fake::FakePlatform platform;
    AppState state;

    // kNone: no window opens, and the error message is the only thing shown.
    EXPECT_EQ(StartupRoutine(state, store, auto_login, platform), FirstWindow::kNone);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, kStoreNotGbkMessage);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kError);
    EXPECT_EQ(fileio::ReadAll(dir / "KWB.ini"), foreign.bytes);
    // The routine stops before the auto-login value is consulted.
    EXPECT_EQ(auto_login.reads, 0);
    EXPECT_EQ(auto_login.writes, 0);
  }
}

TEST(StartupCleanUp, TheTemporaryFileOfAKilledWriteIsGoneAfterTheStart) {
  const std::filesystem::path dir = testing::FreshTestFolder();
  const std::filesystem::path path = dir / "KWB.ini";
  const std::string bytes = "[配置]\r\n密码=" + StoredPassword("pw") + "\r\n";
  std::ofstream(path, std::ios::binary) << bytes;
  testing::EndedProcess killed;
  // After Release the process id no longer counts as a running process, so its temporary is taken
  // as stale.
  killed.Release();
  ASSERT_NE(killed.id(), 0u);
  // The leftover follows the name the clean-up looks for: the store's file name, ".~", the
  // writer's process id and ".tmp".
  const std::filesystem::path left = dir / ("KWB.ini.~" + std::to_string(killed.id()) + ".tmp");
  std::ofstream(left, std::ios::binary) << bytes;
  CardStore store(path);
  fake::FakeAutoLogin auto_login;
  fake::FakePlatform platform;
  AppState state;

  EXPECT_EQ(StartupRoutine(state, store, auto_login, platform), FirstWindow::kLogin);

  EXPECT_FALSE(std::filesystem::exists(left));
  // The clean-up leaves the store untouched, and the password pw shows it was read normally;
  // without auto-login the login window opens.
  EXPECT_EQ(fileio::ReadAll(path), bytes);
  EXPECT_EQ(state.Vault.password(), "pw");
}

}  // namespace
}  // namespace tessaly
