#include "core/app/auto_login_toggle.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "build_config.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::MainContextTest;

class AutoLoginToggle : public MainContextTest {
 protected:
  AutoLoginToggle() { state.Vault.BeginClassic("密码1"); }
  std::string Stored() const { return EncipherText("密码1", config::kFixedKey); }
};

struct SwitchOnCase {
  const char* what;
  std::optional<std::string> typed;
  bool on_after;
  const char* status;  // nullptr: none
  const char* message;
};

class AutoLoginSwitchOn : public AutoLoginToggle,
                          public ::testing::WithParamInterface<SwitchOnCase> {};

TEST_P(AutoLoginSwitchOn, AsksForThePasswordAndStoresItOnlyWhenItMatches) {
  const SwitchOnCase& tc = GetParam();
  SetMenuFlag(ctx, kCmdAutoLogin, false);
  view.SetAlwaysOnTop(true);
  platform.inputs.push_back(tc.typed);

  ToggleAutoLogin(ctx);

  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_GBK_EQ(platform.input_requests[0].prompt,
                "请输入密码\r\n密码正确即设置自动登陆，以后启动时不再询问密码。");
  EXPECT_GBK_EQ(platform.input_requests[0].title, "请输入密码");
  EXPECT_EQ(platform.input_requests[0].initial, "");
  EXPECT_TRUE(platform.input_requests[0].password);

  EXPECT_EQ(view.IsChecked(kCmdAutoLogin), tc.on_after);
  EXPECT_EQ(state.AutoLoginFlag, tc.on_after);
  EXPECT_EQ(auto_login.value, tc.on_after ? std::optional<std::string>(Stored()) : std::nullopt);
  EXPECT_GBK_EQ(ConfigValue("自动登陆"), tc.on_after ? "真" : "<missing>");
  EXPECT_GBK_EQ(view.StatusText(), tc.status ? tc.status : "");
  if (tc.message) {
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, tc.message);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  } else {
    EXPECT_TRUE(platform.messages.empty());
  }
  EXPECT_TRUE(view.IsAlwaysOnTop());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoLoginSwitchOn,
    ::testing::Values(
        SwitchOnCase{"right password", std::string("密码1"), true, " 已设置自动登陆。", nullptr},
        SwitchOnCase{"cancelled", std::nullopt, false, nullptr, nullptr},
        SwitchOnCase{"wrong password", std::string("密码2"), false, " 设置失败。", "密码错误！"},
        SwitchOnCase{"password with a trailing space", std::string("密码1 "), false,
                     " 设置失败。", "密码错误！"},
        SwitchOnCase{"nothing typed", std::string(""), false, " 设置失败。", "密码错误！"}));

TEST_F(AutoLoginToggle, AWrongPasswordTurnsTheFlagOff) {
  state.AutoLoginFlag = true;
  SetMenuFlag(ctx, kCmdAutoLogin, false);
  platform.inputs.push_back("x");
  ToggleAutoLogin(ctx);
  EXPECT_FALSE(state.AutoLoginFlag);
}

TEST_F(AutoLoginToggle, WithTheEmptyPasswordAnEmptyBoxSwitchesOn) {
  state.Vault.BeginClassic("");
  platform.inputs.push_back("");
  ToggleAutoLogin(ctx);
  EXPECT_TRUE(view.IsChecked(kCmdAutoLogin));
  EXPECT_EQ(auto_login.value, std::optional<std::string>(""));
  EXPECT_GBK_EQ(view.StatusText(), " 已设置自动登陆。");
}

TEST_F(AutoLoginToggle, SwitchingOffAfterConfirmationRemovesTheValue) {
  SetMenuFlag(ctx, kCmdAutoLogin, true);
  auto_login.value = Stored();
  view.SetAlwaysOnTop(true);
  platform.answers.push_back(MsgAnswer::kOk);

  ToggleAutoLogin(ctx);

  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_GBK_EQ(platform.messages[0].text, "您确定要取消自动登陆？");
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOkCancel);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kQuestion);
  EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_FALSE(auto_login.value.has_value());
  EXPECT_GBK_EQ(ConfigValue("自动登陆"), "假");
  EXPECT_GBK_EQ(view.StatusText(), " 已取消自动登陆。");
  EXPECT_FALSE(view.IsChecked(kCmdAutoLogin));
  EXPECT_TRUE(platform.input_requests.empty());
}

TEST_F(AutoLoginToggle, CancellingTheConfirmationChangesNothingAndStaysOnTop) {
  SetMenuFlag(ctx, kCmdAutoLogin, true);
  auto_login.value = Stored();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "自动登陆", "真"));
  view.SetAlwaysOnTop(true);
  view.on_top_history.clear();
  platform.answers.push_back(MsgAnswer::kCancel);

  ToggleAutoLogin(ctx);

  EXPECT_TRUE(view.IsChecked(kCmdAutoLogin));
  EXPECT_EQ(auto_login.value, std::optional<std::string>(Stored()));
  EXPECT_GBK_EQ(ConfigValue("自动登陆"), "真");
  EXPECT_EQ(view.StatusText(), "");
  EXPECT_EQ(view.on_top_history, (std::vector<bool>{false, true}));
  EXPECT_TRUE(view.IsAlwaysOnTop());
}

TEST_F(AutoLoginToggle, TheCheckMarkNotTheFlagDecidesTheWay) {
  state.AutoLoginFlag = true;
  SetMenuFlag(ctx, kCmdAutoLogin, false);
  platform.inputs.push_back("密码1");
  ToggleAutoLogin(ctx);
  EXPECT_TRUE(platform.messages.empty()) << "no confirmation to switch off";
  EXPECT_TRUE(view.IsChecked(kCmdAutoLogin));
}

TEST_F(AutoLoginToggle, OnOffOnStoresTheSameTextEachTime) {
  std::vector<std::string> written;
  for (int round = 0; round < 2; ++round) {
    platform.inputs.push_back("密码1");
    ToggleAutoLogin(ctx);
    ASSERT_TRUE(auto_login.value.has_value());
    written.push_back(*auto_login.value);
    platform.answers.push_back(MsgAnswer::kOk);
    ToggleAutoLogin(ctx);
    EXPECT_FALSE(auto_login.value.has_value());
  }
  EXPECT_EQ(written, (std::vector<std::string>{Stored(), Stored()}));
  EXPECT_GBK_EQ(DecipherText(written[0], config::kFixedKey), "密码1");
}

struct FailedWriteCase {
  const char* what;
  bool on_before;
  bool refuse_registry;  // writes or deletes, whichever the way needs
  bool block_store;
  bool on_after;
  const char* config_after;  // [配置] 自动登陆
  bool value_after;          // the registry value is there
  const char* status;
  const char* message;
  MsgIcon icon;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.what; }

class AutoLoginFailedWrite : public AutoLoginToggle,
                             public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(AutoLoginFailedWrite, IsReportedAndTheCheckMarkShowsWhatTheNextStartWillDo) {
  const FailedWriteCase& tc = GetParam();
  SetMenuFlag(ctx, kCmdAutoLogin, tc.on_before);
  state.AutoLoginFlag = tc.on_before;
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "自动登陆", tc.on_before ? "真" : "假"));
  if (tc.on_before) auto_login.value = Stored();
  auto_login.refuse_writes = auto_login.refuse_deletes = tc.refuse_registry;
  if (tc.block_store) testing::BlockReplacement(store.StoreFilePath());
  platform.inputs.push_back(std::string("密码1"));
  platform.answers.push_back(MsgAnswer::kOk);  // the question before switching off

  ToggleAutoLogin(ctx);

  EXPECT_EQ(view.IsChecked(kCmdAutoLogin), tc.on_after);
  EXPECT_EQ(state.AutoLoginFlag, tc.on_after);
  EXPECT_GBK_EQ(ConfigValue("自动登陆"), tc.config_after);
  EXPECT_EQ(auto_login.value.has_value(), tc.value_after);
  EXPECT_GBK_EQ(view.StatusText(), tc.status);
  ASSERT_FALSE(platform.messages.empty());
  EXPECT_GBK_EQ(fake::Headline(platform.messages.back().text), tc.message);
  EXPECT_EQ(platform.messages.back().icon, tc.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoLoginFailedWrite,
    ::testing::Values(
        FailedWriteCase{"on, registry refuses", false, true, false, false, "假", false,
                        " 设置失败。", "无法写入注册表，自动登陆没有设置！", MsgIcon::kWarning},
        FailedWriteCase{"on, store cannot be written", false, false, true, false, "假", true,
                        " 设置失败。", "无法写入数据文件，自动登陆没有设置！", MsgIcon::kWarning},
        FailedWriteCase{"off, store cannot be written", true, false, true, true, "真", true,
                        " 取消自动登陆失败。", "无法写入数据文件，自动登陆没有取消！",
                        MsgIcon::kError},
        FailedWriteCase{"off, registry keeps the value", true, true, false, false, "假", true,
                        " 已取消自动登陆。",
                        "已取消自动登陆，但无法删除注册表中保存的自动登陆信息！",
                        MsgIcon::kWarning}));

}  // namespace
}  // namespace tessaly
