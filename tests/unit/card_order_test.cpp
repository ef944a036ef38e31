#include "core/ui/card_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::BlockReplacement;
using testing::FileBytes;
using testing::LettersAcross;
using testing::MainContextTest;
using testing::StoredCard;
using Names = std::vector<std::string>;

struct MoveCase {
  Names before;
  int selected;
  OrderMove move;
  Names after;
  int selected_after;
};

class OrderMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(OrderMoves, PutTheSelectedNameBackAndKeepItSelected) {
  const MoveCase& tc = GetParam();
  CardOrderList list{tc.before, tc.selected};
  MoveSelectedName(list, tc.move);
  EXPECT_EQ(list.names, tc.after);
  EXPECT_EQ(list.selected, tc.selected_after);
}

const Names kFour{"a", "b", "c", "d"};

INSTANTIATE_TEST_SUITE_P(
    Table, OrderMoves,
    ::testing::Values(
        MoveCase{kFour, 2, OrderMove::kUp, {"a", "c", "b", "d"}, 1},
        MoveCase{kFour, 0, OrderMove::kUp, {"b", "c", "d", "a"}, 3},
        MoveCase{kFour, 1, OrderMove::kDown, {"a", "c", "b", "d"}, 2},
        MoveCase{kFour, 3, OrderMove::kDown, {"d", "a", "b", "c"}, 0},
        MoveCase{kFour, 2, OrderMove::kTop, {"c", "a", "b", "d"}, 0},
        MoveCase{kFour, 0, OrderMove::kTop, kFour, 0},
        MoveCase{kFour, 1, OrderMove::kBottom, {"a", "c", "d", "b"}, 3},
        MoveCase{kFour, 3, OrderMove::kBottom, kFour, 3},
        MoveCase{{"a", "b"}, 0, OrderMove::kUp, {"b", "a"}, 1},
        MoveCase{{"a"}, 0, OrderMove::kUp, {"a"}, 0},
        MoveCase{{"a"}, 0, OrderMove::kDown, {"a"}, 0},
        MoveCase{{"a"}, 0, OrderMove::kTop, {"a"}, 0},
        MoveCase{{"a"}, 0, OrderMove::kBottom, {"a"}, 0},
        MoveCase{{}, -1, OrderMove::kDown, {}, -1},
        MoveCase{kFour, -1, OrderMove::kTop, kFour, -1}));

class CardOrder : public MainContextTest {
 protected:
  void StoreCards() {
    for (const StoredCard& card : cards) Store(card);
  }
  std::vector<std::pair<std::string, std::string>> Entries(const char* section) const {
    return store.SectionEntries(section);
  }
  std::vector<std::string> Cells() const {
    return testing::GridCells(grid);
  }

  std::vector<StoredCard> cards{
      {"工行", 1, 2, LettersAcross(1, 2), "1"},
      {"mail", 2, 1, LettersAcross(2, 1), "2"},
      {"game", 1, 1, LettersAcross(1, 1), "3"},
  };
};

TEST_F(CardOrder, TheWindowOpensWithTheStoredOrderAndTheFirstNameSelected) {
  StoreCards();
  const CardOrderList list = LoadCardOrderList(store);
  EXPECT_GBK_LIST_EQ(list.names, (Names{"工行", "mail", "game"}));
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(LoadCardOrderList(CardStore(dir / "none.ini")).selected, -1);
}

TEST_F(CardOrder, ConfirmStoresTheOrderAndShowsTheFirstCard) {
  StoreCards();
  const auto data_before = Entries(sec::kData);
  const auto serials_before = Entries(sec::kSerial);
  ShowCardList(ctx, {"stale"}, 0);

  EXPECT_TRUE(RewriteCardOrder(ctx, {"game", "工行", "mail"}));

  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (Names{"game", "工行", "mail"}));
  auto data_after = Entries(sec::kData);
  ASSERT_EQ(data_after.size(), 3u);
  EXPECT_EQ(data_after[0], data_before[2]);
  EXPECT_EQ(data_after[1], data_before[0]);
  EXPECT_EQ(data_after[2], data_before[1]);
  EXPECT_EQ(Entries(sec::kSerial), serials_before) << "only [数据] is reordered";

  EXPECT_GBK_LIST_EQ(view.Cards(), (Names{"game", "工行", "mail"}));
  EXPECT_EQ(view.CardIndex(), 0);
  EXPECT_GBK_LIST_EQ(Cells(), cards[2].cells);
  EXPECT_GBK_EQ(view.SerialText(), "3");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(CardOrder, ConfirmWithAnEmptyListKeepsTheWindowOpenAndWritesNothing) {
  StoreCards();
  const std::string before = FileBytes(store.StoreFilePath());
  EXPECT_FALSE(RewriteCardOrder(ctx, {}));
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
}

// The program's own profile reads stop after 10239 bytes; the order carries a value over whole.
TEST_F(CardOrder, CarriesALongValueOverWhole) {
  StoreCards();
  const std::string long_value(12000, 'A');
  ASSERT_TRUE(store.WriteStoreValue(sec::kData, "mail", long_value));
  EXPECT_TRUE(RewriteCardOrder(ctx, {"mail", "game", "工行"}));
  const std::string bytes = FileBytes(store.StoreFilePath());
  EXPECT_NE(bytes.find("[数据]\r\nmail=" + long_value + "\r\ngame="), std::string::npos);
}

// While the window is open the main window stays usable. A card saved there meanwhile is not in
// the window's list: it keeps its entry, before the reordered ones. A listed card deleted or
// renamed there has no entry under its listed name any more and must not come back as a card
// without cells; the renamed one keeps its entry under its new name.
TEST_F(CardOrder, CardsChangedWhileTheWindowIsOpenAreNeitherLostNorBroughtBack) {
  StoreCards();
  const CardOrderList list{{"mail", "game", "工行"}, 0};
  const std::string mail_data = store.ReadStoreValue(sec::kData, "mail");
  Store({"new", 1, 1, LettersAcross(1, 1), ""});
  StoreBatch changes;
  for (const char* section : kCardSections) changes.Delete(section, "game");
  for (const char* section : kCardSections) changes.RenameKey(section, "mail", "信箱");
  ASSERT_TRUE(store.Apply(changes));

  EXPECT_TRUE(RewriteCardOrder(ctx, list.names));

  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (Names{"信箱", "new", "工行"}));
  EXPECT_FALSE(store.FindStoreValue(sec::kData, "game").has_value());
  EXPECT_FALSE(store.FindStoreValue(sec::kData, "mail").has_value());
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "信箱"), mail_data);
  EXPECT_NE(store.ReadStoreValue(sec::kData, "new"), "");
  EXPECT_GBK_LIST_EQ(view.Cards(), (Names{"信箱", "new", "工行"}));
  EXPECT_TRUE(platform.messages.empty()) << "the first card shows without 数据错误！";
}

// Every listed card gone: the entries that are left keep their order and nothing is added.
TEST_F(CardOrder, AListOfCardsThatAreAllGoneAddsNothing) {
  StoreCards();
  StoreBatch changes;
  for (const char* name : {"mail", "game"})
    for (const char* section : kCardSections) changes.Delete(section, name);
  ASSERT_TRUE(store.Apply(changes));
  EXPECT_TRUE(RewriteCardOrder(ctx, {"game", "mail"}));
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (Names{"工行"}));
}

TEST_F(CardOrder, TwoEntriesDifferingInLetterCaseKeepTheirOwnValues) {
  state.Vault.BeginClassic("");  // the password of a store without [配置] 密码
  ASSERT_TRUE(fileio::ReplaceAtomically(store.StoreFilePath(),
                                        "[数据]\r\nbank=11,\r\nBANK=22,\r\nmail=33,\r\n"));
  EXPECT_TRUE(RewriteCardOrder(ctx, {"mail", "BANK", "bank"}));
  EXPECT_EQ(FileBytes(store.StoreFilePath()), "[数据]\r\nmail=33,\r\nBANK=22,\r\nbank=11,\r\n");
}

TEST_F(CardOrder, AStoreThatCannotBeReplacedKeepsItsOrderAndTheWindowOpen) {
  StoreCards();
  const std::string before = FileBytes(store.StoreFilePath());
  BlockReplacement(store.StoreFilePath());
  EXPECT_FALSE(RewriteCardOrder(ctx, {"game", "mail", "工行"}));
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
}

}  // namespace
}  // namespace tessaly
