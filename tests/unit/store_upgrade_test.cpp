#include "core/app/store_upgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/store_keys.h"
#include "core/store/sealed.h"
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
    std::vector<std::string> cells;
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.GetCellText(r, c));
    return cells;
  }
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

}  // namespace
}  // namespace tessaly::testing
