#include "core/app/login.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "build_config.h"
#include "card_view_fixture.h"
#include "core/app/startup.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/ui/main_window.h"
#include "fake/fake_login_view.h"
#include "fake/fake_main_view.h"
#include "fake/gbk_print.h"
#include "unit/management_support.h"
#include "unit/test_data.h"

namespace tessaly {
namespace {

class LoginTest : public ::testing::Test {
 protected:
  void WriteStore(const std::string& bytes) {
    std::ofstream(dir / "KWB.ini", std::ios::binary) << bytes;
  }
  std::optional<std::string> StoreBytes() const { return fileio::ReadAll(dir / "KWB.ini"); }

  std::filesystem::path dir = testing::FreshTestFolder();
  CardStore store{dir / "KWB.ini"};
  AppState state;
  fake::FakeAutoLogin auto_login;
  fake::FakePlatform platform;
  fake::FakeLoginView view;
  LoginContext ctx{state, store, auto_login, platform, view};
};

struct MismatchCase {
  const char* name;
  const char* active;
  const char* typed;
};

class LoginMismatch : public LoginTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(LoginMismatch, WarnsEmptiesTheBoxAndChangesNothing) {
  state.Vault.BeginClassic(GetParam().active);
  state.AutoLoginFlag = true;
  WriteStore("[配置]\r\n自动登陆=假\r\n");
  view.password = GetParam().typed;
  view.ticked = true;

  EXPECT_FALSE(LoginCheck(ctx));

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "密码错误！");
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(view.password, "");
  EXPECT_TRUE(view.focused);
  EXPECT_FALSE(view.main_opened);
  EXPECT_TRUE(state.AutoLoginFlag);
  EXPECT_EQ(auto_login.writes, 0);
  EXPECT_EQ(StoreBytes(), "[配置]\r\n自动登陆=假\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginMismatch,
    ::testing::Values(MismatchCase{"CaseMatters", "Secret", "secret"},
                      MismatchCase{"EmptyTypedForSetPassword", "pw", ""},
                      MismatchCase{"TypedForEmptyPassword", "", " "},
                      MismatchCase{"PrefixOnly", "密码123", "密码12"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoginTest, EmptyPasswordOnFirstStartLogsInAndWritesNothing) {
  state.Vault.BeginClassic("");  // as the start-up begins a first start's session
  view.password = "";
  EXPECT_TRUE(LoginCheck(ctx));
  EXPECT_TRUE(view.main_opened);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "KWB.ini"));
  EXPECT_FALSE(auto_login.value.has_value());
}

TEST_F(LoginTest, TickedStoresTheEncipheredPasswordAndSwitchesAutoLoginOn) {
  state.Vault.BeginClassic("工行pw");
  WriteStore("[配置]\r\n是否总在最前=假\r\n");
  view.password = "工行pw";
  view.ticked = true;

  EXPECT_TRUE(LoginCheck(ctx));

  EXPECT_TRUE(view.main_opened);
  EXPECT_TRUE(state.AutoLoginFlag);
  ASSERT_TRUE(auto_login.value.has_value());
  EXPECT_EQ(DecipherText(*auto_login.value, config::kFixedKey), "工行pw");
  EXPECT_EQ(*auto_login.value, EncipherText("工行pw", config::kFixedKey));
  EXPECT_EQ(StoreBytes(), "[配置]\r\n是否总在最前=假\r\n自动登陆=真\r\n");
}

TEST_F(LoginTest, TickingAgainStoresTheSameText) {
  state.Vault.BeginClassic("pw");
  view.ticked = true;
  view.password = "pw";
  ASSERT_TRUE(LoginCheck(ctx));
  const std::string first = *auto_login.value;
  view.password = "pw";
  ASSERT_TRUE(LoginCheck(ctx));
  EXPECT_EQ(auto_login.writes, 2);
  EXPECT_EQ(*auto_login.value, first);
}

TEST_F(LoginTest, UntickedSwitchesTheFlagOffAndKeepsAnEarlierAutoLogin) {
  state.Vault.BeginClassic("pw");
  state.AutoLoginFlag = true;
  WriteStore("[配置]\r\n自动登陆=真\r\n");
  auto_login.value = "EARLIER,";
  view.password = "pw";
  view.ticked = false;

  EXPECT_TRUE(LoginCheck(ctx));

  EXPECT_TRUE(view.main_opened);
  EXPECT_FALSE(state.AutoLoginFlag);
  EXPECT_EQ(auto_login.value, "EARLIER,");
  EXPECT_EQ(auto_login.writes, 0);
  EXPECT_EQ(StoreBytes(), "[配置]\r\n自动登陆=真\r\n");
}

TEST_F(LoginTest, TickedButNotStoredIsReportedAndLeavesAutomaticLoginOff) {
  const struct {
    const char* what;
    bool refuse_registry;
    bool block_store;
    const char* message;
  } cases[] = {
      {"registry", true, false, "无法写入注册表，自动登陆没有设置！"},
      {"store", false, true, "无法写入数据文件，自动登陆没有设置！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = testing::FreshTestFolder(c.what);
    CardStore own{folder / "KWB.ini"};
    std::ofstream(folder / "KWB.ini", std::ios::binary) << "[配置]\r\n自动登陆=假\r\n";
    fake::FakeAutoLogin registry;
    fake::FakePlatform boxes;
    fake::FakeLoginView window;
    AppState app;
    app.Vault.BeginClassic("pw");
    app.AutoLoginFlag = true;
    LoginContext login{app, own, registry, boxes, window};
    registry.refuse_writes = c.refuse_registry;
    if (c.block_store) testing::BlockReplacement(own.StoreFilePath());
    window.password = "pw";
    window.ticked = true;

    EXPECT_TRUE(LoginCheck(login));

    EXPECT_TRUE(window.main_opened);
    EXPECT_FALSE(app.AutoLoginFlag);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_GBK_EQ(fake::Headline(boxes.messages[0].text), c.message);
    EXPECT_EQ(boxes.messages[0].icon, MsgIcon::kWarning);
    EXPECT_GBK_EQ(own.ReadStoreValue(sec::kConfig, "自动登陆"), "假");
  }
}

// The demo store with every CR LF replaced, as tools that convert line ends leave it.
struct LineEndCase {
  const char* name;
  const char* line_end;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class StoreLineEnds : public testing::MainContextTest,
                      public ::testing::WithParamInterface<LineEndCase> {
 protected:
  static std::string Converted(const std::string& bytes, std::string_view line_end) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes.compare(i, 2, "\r\n") == 0) {
        out += line_end;
        ++i;
      } else {
        out += bytes[i];
      }
    }
    return out;
  }
};

TEST_P(StoreLineEnds, TheRightPasswordLogsInTheCardsReadAndAWriteKeepsTheLineEnds) {
  const std::string demo = testing::ReadTestData("KWB-demo.ini");
  ASSERT_NE(demo.find("\r\n"), std::string::npos);
  const std::string bytes = Converted(demo, GetParam().line_end);
  std::ofstream(dir / "KWB.ini", std::ios::binary) << bytes;

  ASSERT_EQ(StartupRoutine(state, store, auto_login, platform), FirstWindow::kLogin);
  fake::FakeLoginView login;
  LoginContext login_ctx{state, store, auto_login, platform, login};
  login.password = "wrong";
  EXPECT_FALSE(LoginCheck(login_ctx));
  login.password = "demo";
  EXPECT_TRUE(LoginCheck(login_ctx));
  EXPECT_TRUE(login.main_opened);
  platform.messages.clear();

  RunCreationSequence(ctx);
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"工行", "邮箱帐号"}));
  ASSERT_EQ(grid.RowCount(), 11);
  ASSERT_EQ(grid.ColCount(), 9);
  EXPECT_EQ(grid.GetCellText(0, 1), "1");
  EXPECT_EQ(grid.GetCellText(1, 0), "A");
  ShowCard(ctx, "邮箱帐号");
  EXPECT_TRUE(platform.messages.empty()) << "a card read as damaged";
  ASSERT_EQ(grid.RowCount(), 9);
  EXPECT_GBK_EQ(grid.GetCellText(0, 1), "帐号");
  EXPECT_EQ(grid.GetCellText(1, 1).substr(0, 4), "user");

  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kAlwaysOnTop, kTrue));
  const std::string changed = "是否总在最前=真";
  std::string expected = bytes;
  const std::size_t at = expected.find("是否总在最前=假");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, changed.size(), changed);
  EXPECT_EQ(fileio::ReadAll(dir / "KWB.ini"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreLineEnds,
                         ::testing::Values(LineEndCase{"CrCrLf", "\r\r\n"},
                                           LineEndCase{"CrOnly", "\r"},
                                           LineEndCase{"LfOnly", "\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
