#include "core/app/login.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "build_config.h"
#include "card_view_fixture.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "fake/fake_login_view.h"
#include "fake/fake_main_view.h"
#include "fake/gbk_print.h"
#include "unit/management_support.h"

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
  state.ActivePassword = GetParam().active;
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
  view.password = "";
  EXPECT_TRUE(LoginCheck(ctx));
  EXPECT_TRUE(view.main_opened);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "KWB.ini"));
  EXPECT_FALSE(auto_login.value.has_value());
}

TEST_F(LoginTest, TickedStoresTheEncipheredPasswordAndSwitchesAutoLoginOn) {
  state.ActivePassword = "工行pw";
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
  state.ActivePassword = "pw";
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
  state.ActivePassword = "pw";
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
    app.ActivePassword = "pw";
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
    EXPECT_GBK_EQ(boxes.messages[0].text, c.message);
    EXPECT_EQ(boxes.messages[0].icon, MsgIcon::kWarning);
    EXPECT_GBK_EQ(own.ReadStoreValue(sec::kConfig, "自动登陆"), "假");
  }
}

}  // namespace
}  // namespace tessaly
