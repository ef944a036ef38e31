#pragma once
// "导出(&O)": the shown card in clear as a GBK text file at a place the user picks.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/grid/card_grid.h"
#include "core/platform/platform.h"
#include "core/session/main_context.h"

namespace tessaly {

// "序列号：" + the serial without spaces + "    名称：" + the name, then one line per grid row
// with every cell followed by three spaces; lines end with CR LF.
std::string ComposeExportText(std::string_view serial, std::string_view name,
                              const CardGrid& grid);

// The user's desktop folder, empty when the shell gives none.
std::filesystem::path DesktopFolderPath(const Platform& platform);

// Asked before the file dialog: the file holds every code of the card in clear.
inline constexpr const char kExportWarning[] =
    "导出的文本文件中，这张密保卡的所有密码都是明文，任何能打开这个文件的人都能看到。\r\n\r\n"
    "确定要导出吗？";

// The warning, the dialog on the desktop, the file written, and where it is told.
void ExportCurrentCard(MainContext& ctx);

}  // namespace tessaly
