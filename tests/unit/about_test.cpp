#include "core/ui/about.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/session/main_form.h"
#include "core/ui/main_commands.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly {
namespace {

using testing::MainContextTest;

TEST(AboutTexts, ComeFromTheBuildSettings) {
  const std::string home = config::kHomePageUrl;
  ASSERT_EQ(home.back(), '/');
  EXPECT_EQ(HomePageLinkText() + "/", home);
  EXPECT_EQ(NewVersionUrl(), home + "7.html");
  EXPECT_EQ(MailLinkTarget(), std::string("mailto:") + config::kMailAddress);
  EXPECT_EQ(MailLinkText(), config::kMailAddress);
  EXPECT_EQ(AboutNameText(), "Tessaly V5.2");
  EXPECT_GBK_EQ(AboutDateText(), "发布日期：2010-05-18");
}

class Links : public MainContextTest {
 protected:
  Links() { ctx.windows = &windows; }
  fake::FakeWindows windows;
};

struct LinkCase {
  int cmd;
  std::string (*opened)(const std::filesystem::path& dir);
};

class LinkCommands : public Links, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkCommands, HandTheirTargetToTheShell) {
  DispatchMainCommand(ctx, GetParam().cmd);
  EXPECT_EQ(platform.opened, std::vector<std::string>{GetParam().opened(dir)});
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_TRUE(store.SectionEntries(sec::kConfig).empty()) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(
    Menu, LinkCommands,
    ::testing::Values(
        LinkCase{kCmdHomePage,
                 [](const std::filesystem::path&) {
                   return std::string("url:") + config::kHomePageUrl;
                 }},
        LinkCase{kCmdNewVersion,
                 [](const std::filesystem::path&) {
                   return std::string("url:") + config::kHomePageUrl + "7.html";
                 }},
        LinkCase{kCmdOpenStoreFile,
                 [](const std::filesystem::path& dir) {
                   return "file:" + (dir / "KWB.ini").string();
                 }},
        LinkCase{kCmdOpenStoreFolder,
                 [](const std::filesystem::path& dir) { return "folder:" + dir.string(); }}));

TEST_F(Links, TheAboutCommandOpensTheBoxThroughTheWindows) {
  DispatchMainCommand(ctx, kCmdAbout);
  DispatchMainCommand(ctx, kCmdChangePassword);
  DispatchMainCommand(ctx, kCmdOrder);
  EXPECT_EQ(windows.opened, (std::vector<std::string>{"about", "password", "order"}));
}

}  // namespace
}  // namespace tessaly
