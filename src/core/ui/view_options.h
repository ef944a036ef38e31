#pragma once
// The view options of the menu "设置(&S)" and the serial copy.
#include "core/session/main_context.h"

namespace tessaly {

void ToggleAllCellsVisible(MainContext& ctx);      // 全部单元格可视, Ctrl+K
void ToggleSelectedCellVisible(MainContext& ctx);  // 选中单元格可视, Ctrl+L
void ToggleHighlight(MainContext& ctx);            // 高亮选中单元格, Ctrl+H
// 复制序列号 (Ctrl+C) and the button 按钮1 "序列号": the serial without spaces to the clipboard.
void CopySerial(MainContext& ctx);

}  // namespace tessaly
