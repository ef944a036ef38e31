#pragma once
// The card loader: a card's stored layout, masking and cells into CardGrid and the serial box.
#include <string>

#include "core/grid/card_grid.h"
#include "core/session/main_context.h"

namespace tessaly {

// The data cells: rows 1..RowCount-1, columns 1..ColCount-1 (empty when only headers remain).
CellRange DataCells(const CardGrid& grid);

// LoadCardLayout, RefreshVisibility and LoadCardCells, in this order.
void ShowCard(MainContext& ctx, const std::string& name);
// Resets the grid and sizes it, its cells and the window from the card's layout sections.
void LoadCardLayout(MainContext& ctx, const std::string& name);
// Masks the data cells and the serial unless "全部单元格可视" is checked.
void RefreshVisibility(MainContext& ctx);
// Told when a card's cells show but its sealed serial does not open.
inline constexpr const char kSerialDamagedMessage[] = "序列号数据错误！";

// Told, with the restart offered, when the session's password no longer opens the store: it was
// changed in another window, or a store of another password or format was put in place. Every
// card would otherwise read as damaged, which none is.
inline constexpr const char kSecretChangedMessage[] =
    "数据文件的密码或格式已在本程序之外改变（例如在另一个窗口中修改了密码，或恢复了用另一个密码"
    "保存的备份），本次登录的密码无法再打开密保卡。\r\n\r\n是否现在重新启动软件，重新登录？";

// Fills the grid from the card's enciphered cells and shows its serial; "数据错误！" when the
// cells do not fit the grid (or do not open), kSerialDamagedMessage when only the serial does not
// open (its box stays empty), kSecretChangedMessage when the session's secret no longer fits the
// store at all (nothing is shown; "是" restarts). Every deciphered copy is wiped once the grid and
// the box have it.
void LoadCardCells(MainContext& ctx, const std::string& name);

// The user picked a name in the card list 组合框1.
void OnCardListSelected(MainContext& ctx);

}  // namespace tessaly
