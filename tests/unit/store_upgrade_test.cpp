#include "core/app/store_upgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "core/app/startup.h"
#include "core/app/store_keys.h"
#include "core/store/cipher.h"
#include "core/store/sealed.h"
#include "core/ui/about.h"
#include "core/ui/main_commands.h"
#include "core/ui/main_form.h"
#include "core/ui/main_window.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"

namespace tessaly::testing {
namespace {

class StoreUpgrade : public MainContextTest {
 protected:
  std::vector<StoredCard> StoreTwoCards() {
    std::vector<StoredCard> cards{
        {"工行", 2, 3, LettersAcross(2, 3), "6222 0200"},
        {"mail", 1, 2, LabelledCells({"帐号", "密码"}, {"1"}), "", ";"},
    };
    for (const StoredCard& card : cards) Store(card);
    return cards;
  }
  std::vector<std::string> ShownCells(const std::string& name) {
    ShowCard(ctx, name);
    return testing::GridCells(grid);
  }
  // The menu item with the quickest count the format allows.
  void Upgrade() {
    UpgradeStoreCommand(ctx, [] { return sealed::kMinIterations; });
  }
  std::filesystem::path CopyPath() const { return ClassicCopyPath(store.StoreFilePath()); }
};

TEST_F(StoreUpgrade, SealsEveryCardKeepsAVerifiedClassicCopyAndShowsTheSameCards) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  // A card that does not come out whole under the password stays as it was, and is named.
  ASSERT_TRUE(store.WriteStoreValue(sec::kData, "坏卡", "01,02,"));
  const std::string classic = FileBytes(store.StoreFilePath());

  const UpgradeResult r = UpgradeStore(store, state, "pw", sealed::kMinIterations);
  ASSERT_EQ(r.outcome, UpgradeOutcome::kUpgraded);
  EXPECT_EQ(r.kept, std::vector<std::string>{"坏卡"});
  EXPECT_EQ(FileBytes(ClassicCopyPath(store.StoreFilePath())), classic);
  EXPECT_FALSE(state.StoreKey.empty());
  EXPECT_TRUE(sealed::IsProtected(store));
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "坏卡"), "01,02,");
  const std::string bytes = FileBytes(store.StoreFilePath());
  EXPECT_EQ(bytes.find("6222"), std::string::npos);
  for (const StoredCard& card : cards) {
    EXPECT_GBK_LIST_EQ(ShownCells(card.name), card.cells) << card.name;
    EXPECT_GBK_EQ(view.SerialText(), card.serial) << card.name;
  }
  EXPECT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kAlreadyProtected);
}

TEST_F(StoreUpgrade, AFailedWriteOrAWrongPasswordLeavesTheClassicStoreUntouched) {
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  EXPECT_EQ(UpgradeStore(store, state, "PW", sealed::kMinIterations).outcome,
            UpgradeOutcome::kWrongPassword);
  BlockReplacement(store.StoreFilePath());
  EXPECT_EQ(UpgradeStore(store, state, "pw", sealed::kMinIterations).outcome,
            UpgradeOutcome::kNotWritten);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_TRUE(state.StoreKey.empty());
  EXPECT_FALSE(sealed::IsProtected(store));
}

TEST_F(StoreUpgrade, TheMenuItemExplainsAsksThePasswordAgainAndUpgrades) {
  const std::vector<StoredCard> cards = StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kAutoLogin, kTrue));
  auto_login.Write(EncipherText("pw", config::kFixedKey));
  const std::string classic = FileBytes(store.StoreFilePath());
  ASSERT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};
  view.SetAlwaysOnTop(true);

  Upgrade();

  ASSERT_EQ(platform.messages.size(), 2u);
  const fake::ShownMessage& question = platform.messages[0];
  EXPECT_EQ(question.buttons, MsgButtons::kYesNo);
  EXPECT_FALSE(question.main_on_top_while_shown);
  for (const char* said : {"旧版本", "忘记密码", "KWB.ini.classic.bak"})
    EXPECT_NE(question.text.find(said), std::string::npos) << fake::GbkToUtf8(said);
  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_TRUE(platform.input_requests[0].password);
  EXPECT_GBK_EQ(platform.LastMessage(),
                "升级成功！数据文件现在是强加密格式，原来的文件保存在 KWB.ini.classic.bak。");
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_TRUE(sealed::IsProtected(store));
  EXPECT_EQ(FileBytes(CopyPath()), classic);
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_GBK_EQ(StoreFormatText(store), "数据文件格式：强加密（PBKDF2 + AES-256-GCM）");

  // The next run: the automatic login's stored password opens the protected store.
  AppState next;
  ASSERT_EQ(StartupRoutine(next, store, auto_login, platform), FirstWindow::kMain);
  EXPECT_EQ(next.StoreKey.bytes(), state.StoreKey.bytes());
  fake::FakeMainView next_view;
  CardGrid next_grid;
  MainContext next_ctx{next, store, next_view, platform, auto_login, next_grid};
  LoadMainSettings(next_ctx);
  EXPECT_FALSE(next_view.IsEnabled(kCmdUpgradeStore));
  ShowCard(next_ctx, cards[0].name);
  EXPECT_GBK_EQ(next_view.SerialText(), cards[0].serial);

  // Chosen again on a protected store the item only says so.
  const std::string upgraded = FileBytes(store.StoreFilePath());
  Upgrade();
  EXPECT_GBK_EQ(platform.LastMessage(), "数据文件已经是强加密格式！");
  EXPECT_EQ(FileBytes(store.StoreFilePath()), upgraded);
}

TEST_F(StoreUpgrade, ACardThatDoesNotDecipherIsNamedInTheOutcome) {
  StoreTwoCards();
  ASSERT_TRUE(store.WriteStoreValue(sec::kData, "坏卡", "01,02,"));
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};
  Upgrade();
  ASSERT_TRUE(sealed::IsProtected(store));
  EXPECT_EQ(platform.messages.back().icon, MsgIcon::kWarning);
  EXPECT_NE(platform.LastMessage().find("\r\n坏卡"), std::string::npos)
      << fake::GbkToUtf8(platform.LastMessage());
}

struct DeclinedCase {
  const char* label;
  std::vector<MsgAnswer> answers;
  std::vector<std::optional<std::string>> inputs;
  const char* last_message;  // nullptr: only the question was shown
  const char* status;
};

class UpgradeDeclined : public StoreUpgrade, public ::testing::WithParamInterface<DeclinedCase> {};

TEST_P(UpgradeDeclined, ChangesNothing) {
  const DeclinedCase& c = GetParam();
  StoreTwoCards();
  view.SetStatusText(" 欢迎使用本软件！");
  const std::string classic = FileBytes(store.StoreFilePath());
  platform.answers.assign(c.answers.begin(), c.answers.end());
  platform.inputs.assign(c.inputs.begin(), c.inputs.end());
  Upgrade();
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(std::filesystem::exists(CopyPath()));
  EXPECT_TRUE(state.StoreKey.empty());
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_EQ(platform.messages.size(), c.last_message ? 2u : 1u);
  if (c.last_message) {
    EXPECT_GBK_EQ(platform.LastMessage(), c.last_message);
  }
  EXPECT_GBK_EQ(view.StatusText(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeDeclined,
    ::testing::Values(
        DeclinedCase{"No", {MsgAnswer::kNo}, {}, nullptr, " 您选择了不升级！"},
        DeclinedCase{"PasswordBoxCancelled", {MsgAnswer::kYes}, {std::nullopt}, nullptr,
                     " 您选择了不升级！"},
        DeclinedCase{"WrongPassword", {MsgAnswer::kYes}, {"PW"}, "密码错误！",
                     " 欢迎使用本软件！"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A failed write at either step leaves the classic store byte for byte and says why.
struct FailureCase {
  const char* label;
  void (*block)(const std::filesystem::path& store_path);
  const char* why;
};

class UpgradeFails : public StoreUpgrade, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFails, LeavesTheClassicStoreAsItWasAndSaysWhy) {
  StoreTwoCards();
  const std::string classic = FileBytes(store.StoreFilePath());
  GetParam().block(store.StoreFilePath());
  platform.answers = {MsgAnswer::kYes};
  platform.inputs = {"pw"};
  Upgrade();
  EXPECT_EQ(FileBytes(store.StoreFilePath()), classic);
  EXPECT_FALSE(sealed::IsProtected(store));
  EXPECT_TRUE(state.StoreKey.empty());
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  const std::string told = platform.LastMessage();
  EXPECT_NE(told.find(GetParam().why), std::string::npos) << fake::GbkToUtf8(told);
  EXPECT_NE(told.find("数据文件没有改变"), std::string::npos) << fake::GbkToUtf8(told);
  EXPECT_GBK_EQ(view.StatusText(), " 升级失败，数据文件没有改变！");
  // The classic store still works: a card shows as before.
  ShowCard(ctx, "工行");
  EXPECT_GBK_EQ(view.SerialText(), "6222 0200");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeFails,
    ::testing::Values(
        FailureCase{"CopyCannotBeWritten",
                    [](const std::filesystem::path& p) {
                      std::filesystem::create_directories(ClassicCopyPath(p) / "taken");
                    },
                    "KWB.ini.classic.bak"},
        FailureCase{"StoreCannotBeReplaced", [](const std::filesystem::path& p) {
                      BlockReplacement(p);
                    },
                    "无法写入数据文件"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(StoreUpgrade, TheMenuItemIsGreyedForAProtectedStoreAndTheAboutBoxNamesTheFormat) {
  LoadMainSettings(ctx);
  EXPECT_TRUE(view.IsEnabled(kCmdUpgradeStore));
  EXPECT_GBK_EQ(StoreFormatText(store), "数据文件格式：经典格式");
  ProtectStore("pw");
  LoadMainSettings(ctx);
  EXPECT_FALSE(view.IsEnabled(kCmdUpgradeStore));
}

}  // namespace
}  // namespace tessaly::testing
