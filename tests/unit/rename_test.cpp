#include "core/ui/rename.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/store/cipher.h"
#include "core/store/profile.h"
#include "core/text/gbk.h"
#include "core/ui/lifecycle.h"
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

class Rename : public MainContextTest {
 protected:
  // Three cards listed in the card list, the one at index shown.
  void ListThree(int index) {
    for (const StoredCard& card : cards) Store(card);
    std::vector<std::string> names;
    for (const StoredCard& card : cards) names.push_back(card.name);
    ShowCardList(ctx, names, index);
    ShowCard(ctx, cards[static_cast<std::size_t>(index)].name);
  }

  std::vector<std::string> Cells() const {
    return testing::GridCells(grid);
  }

  static std::vector<StoredCard> ThreeCards() {
    std::vector<StoredCard> three{
        {"bank", 1, 2, LettersAcross(1, 2), "11 22"},
        {"邮箱", 2, 1, LettersAcross(2, 1), "33", ";"},
        {"game", 1, 1, LettersAcross(1, 1), ""},
    };
    three[1].row_height = 20;
    return three;
  }
  std::vector<StoredCard> cards = ThreeCards();
};

struct RenameRefusalCase {
  const char* what;
  std::optional<std::string> typed;
  bool on_top;
  const char* message;  // nullptr: no message
};

class RenameRefused : public Rename, public ::testing::WithParamInterface<RenameRefusalCase> {};

TEST_P(RenameRefused, LeavesStoreAndListAsTheyWere) {
  const RenameRefusalCase& tc = GetParam();
  ListThree(0);
  view.SetAlwaysOnTop(tc.on_top);
  view.on_top_history.clear();
  const std::string before = FileBytes(store.StoreFilePath());
  platform.inputs.push_back(tc.typed);

  RenameCard(ctx);

  if (tc.message) {
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_GBK_EQ(platform.messages[0].text, tc.message);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kOk);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::kNone);
    EXPECT_FALSE(platform.messages[0].main_on_top_while_shown);
  } else {
    EXPECT_TRUE(platform.messages.empty());
  }
  EXPECT_EQ(view.IsAlwaysOnTop(), tc.on_top);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"bank", "邮箱", "game"}));
  EXPECT_EQ(view.CardIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRefused,
    ::testing::Values(
        RenameRefusalCase{"cancelled", std::nullopt, true, nullptr},
        RenameRefusalCase{"empty, not on top", std::string(""), false, "名称不能为空键"},
        RenameRefusalCase{"empty, on top", std::string(""), true, "名称不能为空"},
        RenameRefusalCase{"only ASCII and full-width spaces", std::string("  \xA1\xA1 "), false,
                    "名称不能为空键"},
        RenameRefusalCase{"unchanged", std::string("bank"), true, "已存在的密保卡名称，请更换其他名称"},
        RenameRefusalCase{"itself in other letter case", std::string("Bank"), false,
                    "已存在的密保卡名称，请更换其他名称"},
        RenameRefusalCase{"another card in other letter case, spaces around", std::string(" GAME "),
                    true, "已存在的密保卡名称，请更换其他名称"},
        RenameRefusalCase{"another Chinese name", std::string("邮箱"), false,
                    "已存在的密保卡名称，请更换其他名称"},
        // The card save's rules, before the duplicate check: the store would trim the tab, and
        // "game" would then be held by two cards.
        RenameRefusalCase{"another card with a tab after it", std::string("game\t"), false,
                    "名称不能以制表符开头或结尾！"},
        RenameRefusalCase{"itself with a tab before it", std::string("\tbank"), true,
                    "名称不能以制表符开头或结尾！"},
        RenameRefusalCase{"a new name with a tab inside and after it", std::string("新\t卡\t"), false,
                    "名称不能以制表符开头或结尾！"},
        RenameRefusalCase{"an equals sign", std::string("a=b"), false, "名称不能包含“=”！"},
        RenameRefusalCase{"a comment mark first", std::string(";x"), false, "名称不能以“[”或“;”开头！"},
        RenameRefusalCase{"a bracket first", std::string("[x]"), false, "名称不能以“[”或“;”开头！"},
        RenameRefusalCase{"a line break", std::string("a\r\nb"), false, "名称不能包含换行符！"}));

TEST_F(Rename, AsksWithTheCurrentNameAsInitialText) {
  ListThree(1);
  RenameCard(ctx);
  ASSERT_EQ(platform.input_requests.size(), 1u);
  EXPECT_GBK_EQ(platform.input_requests[0].title, "请输入新名称");
  EXPECT_EQ(platform.input_requests[0].prompt, "");
  EXPECT_GBK_EQ(platform.input_requests[0].initial, "邮箱");
  EXPECT_FALSE(platform.input_requests[0].password);
}

TEST_F(Rename, TheSecondOfThreeKeepsItsPlaceAndIsShownAgain) {
  ListThree(1);
  const std::vector<std::string> cells = Cells();
  const std::string data = store.ReadStoreValue(sec::kData, "邮箱");
  const std::string status = view.StatusText();
  grid.SetCellText(1, 1, "edited, not saved");
  platform.inputs.push_back(std::string("\xA1\xA1 新邮箱 "));

  RenameCard(ctx);

  EXPECT_TRUE(platform.messages.empty());
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"bank", "新邮箱", "game"}));
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"bank", "新邮箱", "game"}));
  EXPECT_EQ(view.CardIndex(), 1);
  EXPECT_GBK_LIST_EQ(Cells(), cells) << "the stored cells are shown again";
  EXPECT_GBK_EQ(view.SerialText(), "33");
  EXPECT_EQ(view.StatusText(), status);
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "新邮箱"), data) << "the cells are not re-enciphered";
  for (const char* section : kCardSections) {
    EXPECT_FALSE(store.FindStoreValue(section, "邮箱").has_value()) << section;
    EXPECT_TRUE(store.FindStoreValue(section, "新邮箱").has_value()) << section;
  }
  EXPECT_GBK_EQ(store.ReadStoreValue(sec::kRowHeight, "新邮箱"), "20");
  EXPECT_GBK_EQ(store.ReadStoreValue(sec::kSeparator, "新邮箱"), ";");
}

// A card named like a setting: only the card sections carry card names.
TEST_F(Rename, ACardNamedLikeASettingLeavesTheSettingAlone) {
  const std::string setting = EncipherText("pw", "mopa");
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "密码", setting));
  cards[0].name = "密码";
  ListThree(0);
  platform.inputs.push_back(std::string("口令"));

  RenameCard(ctx);

  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, "密码"), setting);
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"口令", "邮箱", "game"}));
  EXPECT_GBK_EQ(store.ReadStoreValue(sec::kSerial, "口令"), "11 22");
}

TEST_F(Rename, WithNoCardShownNothingIsWritten) {
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "是否总在最前", "假"));
  const std::string before = FileBytes(store.StoreFilePath());
  platform.inputs.push_back(std::string("新卡"));
  RenameCard(ctx);
  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_EQ(view.CardCount(), 0);
  EXPECT_TRUE(platform.messages.empty());
}

// Entries of a name that is no listed card (left by a hand edit, or by a save that stopped
// half-way) stand before the renamed card's own in their sections; the first entry of a key is
// the one read, so the card would take their separator and sizes and no longer load.
TEST_F(Rename, LeftoverEntriesOfTheNewNameGoInTheSameReplacement) {
  StoreBatch leftovers;
  leftovers.Write(sec::kSeparator, "X", "|")
      .Write(sec::kRowHeight, "x", "99")
      .Write(sec::kRows, "X", "7")
      .Write("其他", "X", "kept");
  ASSERT_TRUE(store.Apply(leftovers));
  ListThree(2);
  const std::vector<std::string> cells = Cells();
  platform.inputs.push_back(std::string("X"));

  RenameCard(ctx);

  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"bank", "邮箱", "X"}));
  EXPECT_GBK_LIST_EQ(Cells(), cells);
  for (const char* section : kCardSections) {
    int entries = 0;
    for (const auto& [key, value] : store.SectionEntries(section))
      entries += SameNameIgnoringAsciiCase(key, "X") ? 1 : 0;
    EXPECT_EQ(entries, 1) << fake::GbkToUtf8(section);
  }
  EXPECT_EQ(store.ReadStoreValue(sec::kSeparator, "X"), ",");
  EXPECT_EQ(store.ReadStoreValue(sec::kRowHeight, "X"), "18");
  EXPECT_EQ(store.ReadStoreValue("其他", "X"), "kept") << "only the card sections are cleared";
}

// All seven sections change in one replacement, or none does.
TEST_F(Rename, AStoreThatCannotBeReplacedKeepsTheOldNameEverywhere) {
  ListThree(2);
  const std::string before = FileBytes(store.StoreFilePath());
  BlockReplacement(store.StoreFilePath());
  platform.inputs.push_back(std::string("play"));

  RenameCard(ctx);

  EXPECT_EQ(FileBytes(store.StoreFilePath()), before);
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"bank", "邮箱", "game"}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].icon, MsgIcon::kWarning);
}

// A hand edit put full-width spaces around the middle card's name in every card section. The list
// shows the name without them, and every command must find the card under that name.
class SpacedName : public Rename {
 protected:
  void SetUp() override {
    for (const StoredCard& card : cards) Store(card);
    std::string bytes = FileBytes(store.StoreFilePath());
    int respelled = 0;
    for (std::size_t at = bytes.find("\r\n邮箱="); at != std::string::npos;
         at = bytes.find("\r\n邮箱=", at + 1)) {
      bytes.replace(at, 6, "\r\n　邮箱　");
      ++respelled;
    }
    ASSERT_EQ(respelled, 7);
    std::ofstream(store.StoreFilePath(), std::ios::binary) << bytes;
    ShowCardList(ctx, store.ListCardNames(), 1);
    ShowCard(ctx, SelectedCardName(ctx));
  }
};

TEST_F(SpacedName, TheCardIsListedOpenedAndRenamed) {
  EXPECT_GBK_LIST_EQ(view.Cards(), (std::vector<std::string>{"bank", "邮箱", "game"}));
  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_GBK_LIST_EQ(Cells(), cards[1].cells);
  EXPECT_EQ(view.SerialText(), "33");
  EXPECT_EQ(grid.RowHeight(1), 20);

  platform.inputs.push_back(std::string("信箱"));
  RenameCard(ctx);

  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"bank", "信箱", "game"}));
  for (const char* section : kCardSections) {
    EXPECT_TRUE(store.FindStoreValue(section, "信箱").has_value()) << fake::GbkToUtf8(section);
    EXPECT_FALSE(store.FindStoreValue(section, "邮箱").has_value()) << fake::GbkToUtf8(section);
  }
  EXPECT_GBK_LIST_EQ(Cells(), cards[1].cells);
}

TEST_F(SpacedName, TheCardIsDeletedWhole) {
  platform.answers = {MsgAnswer::kYes};
  DeleteCardCommand(ctx);

  EXPECT_GBK_EQ(view.StatusText(), " 已删除密保卡！");
  EXPECT_GBK_LIST_EQ(store.ListCardNames(), (std::vector<std::string>{"bank", "game"}));
  EXPECT_EQ(FileBytes(store.StoreFilePath()).find("邮箱"), std::string::npos);
}

TEST_F(SpacedName, LeftoversSpelledWithSpacesAreClearedByARenameOntoTheirName) {
  ASSERT_TRUE(store.Apply(
      StoreBatch().Write(sec::kRows, "　X　", "7").Write(sec::kSeparator, " X", ";")));
  SelectListedCard(ctx, 2);
  ShowCard(ctx, "game");
  const std::vector<std::string> cells = Cells();
  platform.inputs.push_back(std::string("X"));

  RenameCard(ctx);

  EXPECT_TRUE(platform.messages.empty()) << fake::GbkToUtf8(platform.LastMessage());
  for (const char* section : kCardSections) {
    int entries = 0;
    for (const auto& [key, value] : store.SectionEntries(section))
      entries += ProfileDocument::KeyName(key) == "X" ? 1 : 0;
    EXPECT_EQ(entries, 1) << fake::GbkToUtf8(section);
  }
  EXPECT_EQ(store.ReadStoreValue(sec::kRows, "X"), "1");
  EXPECT_GBK_LIST_EQ(Cells(), cells);
}

}  // namespace
}  // namespace tessaly
