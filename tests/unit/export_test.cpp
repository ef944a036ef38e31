#include "core/ui/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"
#include "unit/management_support.h"

namespace tessaly {
namespace {

using testing::BlockReplacement;
using testing::FileBytes;
using testing::MainContextTest;
namespace fs = std::filesystem;

CardGrid SmallGrid() {
  CardGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(3);
  const char* cells[3][3] = {{"", "A", "B"}, {"1", "x7", ""}, {"2", "中文", "9!"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) grid.SetCellText(r, c, cells[r][c]);
  return grid;
}

TEST(ExportText, EveryCellIsFollowedByThreeSpacesAndEveryLineByCrLf) {
  CardGrid grid = SmallGrid();
  grid.SetRangeMasked({1, 1, 2, 2}, true);
  EXPECT_GBK_EQ(ComposeExportText("12 34", "工行", grid),
                "序列号：1234    名称：工行\r\n"
                "   A   B   \r\n"
                "1   x7      \r\n"
                "2   中文   9!   \r\n");
}

struct SerialCase {
  const char* serial;
  const char* written;
};

class ExportSerial : public ::testing::TestWithParam<SerialCase> {};

TEST_P(ExportSerial, LosesEverySpace) {
  CardGrid grid;
  grid.SetRowCount(1);
  grid.SetColCount(1);
  const std::string text = ComposeExportText(GetParam().serial, "n", grid);
  EXPECT_GBK_EQ(text.substr(0, text.find("    名称：")), std::string("序列号：") + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportSerial,
    ::testing::Values(SerialCase{"6222 0200 1234", "622202001234"},
                      SerialCase{"\xA1\xA1" "12\xA1\xA1" "34 ", "1234"},
                      SerialCase{"   ", ""},
                      // A1 A1 inside a character pair is no full-width space.
                      SerialCase{"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
                      SerialCase{"卡号\t1", "卡号\t1"}));

class Export : public MainContextTest {
 protected:
  Export() {
    platform.desktop = dir / "desk top";
    fs::create_directories(platform.desktop);
    grid = SmallGrid();
    ShowCardList(ctx, {"邮箱"}, 0);
    view.SetSerialText("9 9");
  }
  std::string Expected() const { return ComposeExportText("9 9", "邮箱", grid); }
};

TEST_F(Export, WithoutACardBeepsAndAsksNothing) {
  ShowCardList(ctx, {}, 0);
  ExportCurrentCard(ctx);
  EXPECT_EQ(platform.beeps, 1);
  EXPECT_GBK_EQ(view.StatusText(), " 没有密保卡！");
  EXPECT_TRUE(platform.file_requests.empty());
}

TEST_F(Export, TheDialogStartsOnTheDesktopWithTheCardName) {
  ExportCurrentCard(ctx);
  ASSERT_EQ(platform.file_requests.size(), 1u);
  const FileDialogRequest& request = platform.file_requests[0];
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.initial_dir, platform.desktop);
  EXPECT_GBK_EQ(request.file_name, "邮箱");
  EXPECT_EQ(request.filter_ext, "txt");
  EXPECT_TRUE(request.overwrite_prompt);
  EXPECT_TRUE(request.path_must_exist);
  EXPECT_TRUE(view.status_history.empty()) << "a cancelled dialog shows nothing";
  EXPECT_TRUE(fs::is_empty(platform.desktop));
}

TEST_F(Export, WritesTheGridAsItIsAndLeavesTheStoreAlone) {
  ASSERT_TRUE(store.WriteStoreValue(sec::kSerial, "邮箱", "stored"));
  const std::string store_before = FileBytes(store.StoreFilePath());
  grid.SetCellText(1, 1, "edited");
  const fs::path target = platform.desktop / "card.txt";
  ASSERT_TRUE(fileio::ReplaceAtomically(target, std::string(5000, 'o')));
  platform.files.push_back(target);

  ExportCurrentCard(ctx);

  EXPECT_GBK_EQ(FileBytes(target), Expected());
  EXPECT_NE(FileBytes(target).find("edited   "), std::string::npos);
  EXPECT_GBK_EQ(view.StatusText(), " 导出成功！");
  EXPECT_EQ(FileBytes(store.StoreFilePath()), store_before);
}

// The file is the one place outside the store where the codes lie in clear: the user is told so
// before anything is chosen or written, and afterwards where the file is.
TEST_F(Export, SaysTheCodesAreInClearBeforeAndWhereTheFileIsAfter) {
  const fs::path target = platform.desktop / "card.txt";
  view.SetAlwaysOnTop(true);
  platform.answers = {MsgAnswer::kYes};
  platform.files.push_back(target);

  ExportCurrentCard(ctx);

  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_GBK_EQ(platform.messages[0].text,
                "导出的文本文件中，这张密保卡的所有密码都是明文，任何能打开这个文件的人都能看到。"
                "\r\n\r\n确定要导出吗？");
  EXPECT_EQ(platform.messages[0].buttons, MsgButtons::kYesNo);
  EXPECT_GBK_EQ(platform.messages[1].text, "已导出到：\r\n" + target.string() +
                                               "\r\n\r\n其中的密码都是明文，用完后请删除这个文件。");
  EXPECT_EQ(platform.messages[1].buttons, MsgButtons::kOk);
  for (const fake::ShownMessage& m : platform.messages) EXPECT_FALSE(m.main_on_top_while_shown);
  EXPECT_TRUE(view.IsAlwaysOnTop());
  EXPECT_GBK_EQ(FileBytes(target), Expected());
  EXPECT_GBK_EQ(view.StatusText(), " 导出成功！");
}

TEST_F(Export, DeclinedAfterTheWarningOpensNoDialogAndWritesNothing) {
  platform.answers = {MsgAnswer::kNo};
  platform.files.push_back(platform.desktop / "card.txt");

  ExportCurrentCard(ctx);

  EXPECT_TRUE(platform.file_requests.empty());
  EXPECT_TRUE(fs::is_empty(platform.desktop));
  EXPECT_GBK_EQ(view.StatusText(), " 您选择了不导出！");
  EXPECT_EQ(platform.messages.size(), 1u);
}

// The file of the chosen name may exist from an earlier export; only a real write counts.
struct FailedExportCase {
  const char* what;
  const char* target;
  bool older_file;
};

class ExportFails : public Export, public ::testing::WithParamInterface<FailedExportCase> {};

TEST_P(ExportFails, IsReportedAndKeepsAnOlderFile) {
  const fs::path target = dir / GetParam().target;
  if (GetParam().older_file) {
    ASSERT_TRUE(fileio::ReplaceAtomically(target, "older"));
    BlockReplacement(target);
  }
  platform.files.push_back(target);

  ExportCurrentCard(ctx);

  EXPECT_GBK_EQ(view.StatusText(), " 导出失败！");
  EXPECT_EQ(FileBytes(target), GetParam().older_file ? "older" : "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFails,
                         ::testing::Values(FailedExportCase{"unwritable", "old.txt", true},
                                           FailedExportCase{"no folder", "none/x.txt", false}));

TEST_F(Export, TheDesktopFolderComesFromThePlatform) {
  EXPECT_EQ(DesktopFolderPath(platform), platform.desktop);
  platform.desktop.clear();
  EXPECT_TRUE(DesktopFolderPath(platform).empty());
}

}  // namespace
}  // namespace tessaly
