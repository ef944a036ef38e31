#include "core/ui/export.h"

#include <optional>

#include "core/store/file_io.h"
#include "core/text/gbk.h"

namespace tessaly {

std::string ComposeExportText(std::string_view serial, std::string_view name,
                              const CardGrid& grid) {
  std::string text = "序列号：" + RemoveSpaces(serial) + "    名称：" + std::string(name) + "\r\n";
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      text += grid.GetCellText(r, c);
      text += "   ";
    }
    text += "\r\n";
  }
  return text;
}

std::filesystem::path DesktopFolderPath(const Platform& platform) {
  return platform.DesktopFolder();
}

void ExportCurrentCard(MainContext& ctx) {
  const std::string name = ctx.view.CardListText();
  if (name.empty()) {
    ctx.platform.Beep();
    SetStatus(ctx, " 没有密保卡！");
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

  const std::string text = ComposeExportText(ctx.view.SerialText(), name, ctx.grid);
  SetStatus(ctx, fileio::ReplaceAtomically(*chosen, text) ? " 导出成功！" : " 导出失败！");
}

}  // namespace tessaly
