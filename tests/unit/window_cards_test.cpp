#include "core/store/window_cards.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/store/card_vault.h"
#include "core/store/key_names.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"
#include "unit/test_folder.h"

namespace tessaly {
namespace {

using testing::FileBytes;
using testing::LettersAcross;
using testing::StoredCard;

class WindowCards : public testing::MainContextTest {
 protected:
  std::optional<std::string> Remembered(const std::string& title) const {
    return RememberedWindowCard(store, title);
  }
  std::vector<std::pair<std::string, std::string>> Entries() const {
    return store.SectionEntries(sec::kWindowCards);
  }
};

TEST_F(WindowCards, ALessonIsRememberedByTitleTheNewestWinsAndTheFileHoldsNoTitle) {
  EXPECT_EQ(Remembered("网上银行登录"), std::nullopt);  // no key yet
  ASSERT_TRUE(RememberWindowCard(store, "网上银行登录", "工行"));
  ASSERT_TRUE(RememberWindowCard(store, "邮箱帐号 - 登录", "邮箱"));
  EXPECT_EQ(Remembered("网上银行登录"), std::optional<std::string>("工行"));
  EXPECT_EQ(Remembered("邮箱帐号 - 登录"), std::optional<std::string>("邮箱"));
  EXPECT_EQ(Remembered("网上银行"), std::nullopt);
  EXPECT_EQ(Remembered(""), std::nullopt);
  EXPECT_FALSE(RememberWindowCard(store, "", "工行"));

  // Taught again: the new card, and the window becomes the newest.
  ASSERT_TRUE(RememberWindowCard(store, "网上银行登录", "招行"));
  EXPECT_EQ(Remembered("网上银行登录"), std::optional<std::string>("招行"));
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_GBK_EQ(Entries().back().second, "招行");
  const std::string before = FileBytes(store.StoreFilePath());
  EXPECT_FALSE(RememberWindowCard(store, "网上银行登录", "招行"));  // nothing new to write
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);

  const std::string bytes = FileBytes(store.StoreFilePath());
  for (const char* part : {"网上银行登录", "网上", "银行", "邮箱帐号", "登录"}) {
    SCOPED_TRACE(part);
    EXPECT_EQ(bytes.find(part), std::string::npos);
  }
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, key::kWindowTitleKey).size(), 64u);

  // Another store keys its hashes with a key of its own: the same title does not give it away.
  CardStore other(testing::FreshTestFolder("other") / "KWB.ini");
  ASSERT_TRUE(RememberWindowCard(other, "网上银行登录", "招行"));
  const auto other_entries = other.SectionEntries(sec::kWindowCards);
  ASSERT_EQ(other_entries.size(), 1u);
  EXPECT_NE(other_entries[0].first, Entries().back().first);
}

TEST_F(WindowCards, OnlyTheNewestFiftyWindowsAreKept) {
  const auto title = [](int i) { return "窗口" + std::to_string(i); };
  for (int i = 1; i <= 51; ++i) ASSERT_TRUE(RememberWindowCard(store, title(i), "工行"));
  EXPECT_EQ(Entries().size(), kRememberedWindows);
  EXPECT_EQ(Remembered(title(1)), std::nullopt);
  EXPECT_EQ(Remembered(title(2)), std::optional<std::string>("工行"));
  EXPECT_EQ(Remembered(title(51)), std::optional<std::string>("工行"));

  // A window taught again is the newest: the next lesson drops the one after it instead.
  ASSERT_TRUE(RememberWindowCard(store, title(2), "招行"));
  ASSERT_TRUE(RememberWindowCard(store, title(52), "工行"));
  EXPECT_EQ(Entries().size(), kRememberedWindows);
  EXPECT_EQ(Remembered(title(2)), std::optional<std::string>("招行"));
  EXPECT_EQ(Remembered(title(3)), std::nullopt);
  EXPECT_EQ(Remembered(title(4)), std::optional<std::string>("工行"));
}

TEST_F(WindowCards, AKeyThatCannotBeUsedIsMadeAnewAndItsEntriesGo) {
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, key::kWindowTitleKey, "ABCD"));
  ASSERT_TRUE(store.WriteStoreValue(sec::kWindowCards, "00FF", "招行"));
  EXPECT_EQ(Remembered("网上银行登录"), std::nullopt);
  ASSERT_TRUE(RememberWindowCard(store, "网上银行登录", "工行"));
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, key::kWindowTitleKey).size(), 64u);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Remembered("网上银行登录"), std::optional<std::string>("工行"));
}

TEST_F(WindowCards, DeletingOrRenamingACardForgetsItsWindowsAndNoOthers) {
  enum class Op { kDelete, kRename, kRenameCaseOnly };
  const struct {
    const char* what;
    Op op;
    const char* new_name;
    bool forgotten;
  } cases[] = {
      {"delete", Op::kDelete, "", true},
      {"rename", Op::kRename, "农行", true},
      {"rename in letter case only", Op::kRenameCaseOnly, "BANK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store.Apply(StoreBatch()
                                .ReplaceSectionEntries(sec::kWindowCards, {})
                                .ReplaceSectionEntries(sec::kData, {})));
    const std::string card = "bank";
    Store(StoredCard(card, 2, 2, LettersAcross(2, 2)));
    Store(StoredCard("招行", 2, 2, LettersAcross(2, 2)));
    ASSERT_TRUE(RememberWindowCard(store, "网上银行登录", card));
    ASSERT_TRUE(RememberWindowCard(store, "招商银行", "招行"));
    ASSERT_TRUE(RememberWindowCard(store, "银行首页", "BANK"));  // its entry, other spelling
    const ChangeResult result = state.Vault.Change(store, [&](CardChange& change) {
      if (c.op == Op::kDelete) {
        change.DeleteCard(card);
      } else {
        change.RenameCard(card, c.new_name);
      }
      return true;
    });
    ASSERT_EQ(result, ChangeResult::kWritten);
    EXPECT_EQ(store.HasCardNamed(card), c.op == Op::kRenameCaseOnly);
    for (const char* title : {"网上银行登录", "银行首页"}) {
      SCOPED_TRACE(title);
      EXPECT_EQ(Remembered(title).has_value(), !c.forgotten);
    }
    EXPECT_EQ(Remembered("招商银行"), std::optional<std::string>("招行"));
  }
}

}  // namespace
}  // namespace tessaly
