#include "core/output/card_pick.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake/gbk_print.h"

namespace tessaly {
namespace {

TEST(CardPickForWindow, TheRememberedCardComesFirstThenANameInTheTitleThenTheShownCard) {
  using R = CardPickReason;
  const std::vector<std::string> cards = {"工行", "邮箱", "Gmail", "招行", "招行信用卡"};
  const struct {
    const char* what;
    int shown;
    const char* title;
    std::optional<std::string> remembered;
    CardPick expected;
  } cases[] = {
      {"remembered over a name in the title", 0, "邮箱帐号 - 登录", "招行", {3, R::kRemembered}},
      {"remembered, spelt in other letter case", 0, "x", "GMAIL", {2, R::kRemembered}},
      {"remembered card no longer listed", 0, "邮箱帐号 - 登录", "农行", {1, R::kTitle}},
      {"remembered card is the shown one", 3, "邮箱帐号 - 登录", "招行", {3, R::kShown}},
      {"name in the title", 0, "邮箱帐号 - 登录", std::nullopt, {1, R::kTitle}},
      {"name in the title, letter case aside", 0, "GMAIL - Inbox", std::nullopt,
       {2, R::kTitle}},
      {"the longest name the title holds", 0, "招行信用卡 网上服务", std::nullopt,
       {4, R::kTitle}},
      {"the title names the shown card", 1, "邮箱帐号 - 登录", std::nullopt, {1, R::kShown}},
      {"no name in the title", 3, "网上银行登录", std::nullopt, {3, R::kShown}},
      {"no title", 1, "", std::nullopt, {1, R::kShown}},
      {"no card shown: the first", -1, "网上银行登录", std::nullopt, {0, R::kShown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PickCardForWindow(cards, c.shown, c.title, c.remembered), c.expected);
  }
}

TEST(CardPickForWindow, ANameCountsOnlyAsWholeCharactersOfTheTitle) {
  // "中文" is D6D0 CEC4 in GBK; "形" is D0CE, the bytes across its two characters.
  const std::vector<std::string> cards = {"工行", "形"};
  EXPECT_EQ(PickCardForWindow(cards, 0, "中文网站", std::nullopt),
            (CardPick{0, CardPickReason::kShown}));
  EXPECT_EQ(PickCardForWindow(cards, 0, "图形网站", std::nullopt),
            (CardPick{1, CardPickReason::kTitle}));
}

TEST(CardPickForWindow, TheNoteSaysWhichCardAndWhyUnlessItIsTheShownOne) {
  EXPECT_GBK_EQ(CardPickNote("招行", CardPickReason::kRemembered),
                "已选“招行”：上次在此窗口使用");
  EXPECT_GBK_EQ(CardPickNote("邮箱", CardPickReason::kTitle), "已选“邮箱”：窗口标题含有卡名");
  EXPECT_GBK_EQ(CardPickNote("工行", CardPickReason::kShown), "");
}

}  // namespace
}  // namespace tessaly
