#include "core/ui/export.h"

#include <optional>

#include "core/store/file_io.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

std::string ComposeExportText(std::string_view serial, std::string_view name,
                              const CardGrid& grid) {
  static constexpr std::string_view kSerialLabel = "序列号：";
  static constexpr std::string_view kNameLabel = "    名称：";
  static constexpr std::string_view kCellGap = "   ";
  static constexpr std::string_view kLineEnd = "\r\n";
  // Reserved whole: a text that grows leaves the codes it held so far in the buffers it leaves.
  std::size_t size = kSerialLabel.size() + serial.size() + kNameLabel.size() + name.size() +
                     kLineEnd.size();
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c)
      size += grid.GetCellText(r, c).size() + kCellGap.size();
    size += kLineEnd.size();
  }
  std::string bare_serial = RemoveSpaces(serial);
  WipeOnExit<std::string> wipe_serial(bare_serial);
  std::string text;
  text.reserve(size);
  text.append(kSerialLabel).append(bare_serial);
  text.append(kNameLabel).append(name).append(kLineEnd);
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      text.append(grid.GetCellText(r, c)).append(kCellGap);
    }
    text.append(kLineEnd);
  }
  return text;
}

std::filesystem::path DesktopFolderPath(const Platform& platform) {
  return platform.DesktopFolder();
}

void ExportCurrentCard(MainContext& ctx) {
  const std::string name = SelectedCardName(ctx);
  if (name.empty()) {
    ctx.platform.Beep();
    SetStatus(ctx, " 没有密保卡！");
    return;
  }
  // The file is the one place outside the store where the codes lie in clear.
  if (AskWithTopSuspended(ctx, kExportWarning, MsgButtons::kYesNo, MsgIcon::kWarning) !=
      MsgAnswer::kYes) {
    SetStatus(ctx, " 您选择了不导出！");
    return;
  }
  FileDialogRequest request;
  request.save = true;
  request.initial_dir = DesktopFolderPath(ctx.platform);
  request.file_name = name;
  request.filter_ext = "txt";
  request.overwrite_prompt = true;
  request.path_must_exist = true;
  const std::optional<std::filesystem::path> chosen = ctx.platform.ChooseFile(request);
  if (!chosen) return;

  std::string serial = ctx.view.SerialText();
  WipeOnExit<std::string> wipe_serial(serial);
  std::string text = ComposeExportText(serial, name, ctx.grid);
  WipeOnExit<std::string> wipe_text(text);
  fileio::Fault fault;
  if (fileio::ReplaceAtomically(*chosen, text, &fault)) {
    SetStatus(ctx, " 导出成功！");
    AskWithTopSuspended(ctx,
                        "已导出到：\r\n" + ctx.platform.PathText(*chosen) +
                            "\r\n\r\n其中的密码都是明文，用完后请删除这个文件。",
                        MsgButtons::kOk, MsgIcon::kInformation);
  } else {
    TellFileFailure(ctx, " 导出失败！", fault);
  }
}

}  // namespace tessaly
