#include "core/ui/view_options.h"

#include "core/output/clipboard_clear.h"
#include "core/session/main_form.h"
#include "core/text/gbk.h"
#include "core/ui/card_view.h"
#include "core/ui/selection.h"

namespace tessaly {

namespace {

constexpr char kAllCellsVisibleKey[] = "全部单元格可视";
constexpr char kSelectedCellVisibleKey[] = "选中单元格可视";
constexpr char kHighlightKey[] = "高亮选中单元格";

void StoreOption(MainContext& ctx, int cmd, const char* key, bool on) {
  SetMenuFlag(ctx, cmd, on);
  ctx.store.WriteStoreValue(sec::kConfig, key, BoolText(on));
}

}  // namespace

void ToggleAllCellsVisible(MainContext& ctx) {
  const bool was_visible = ctx.state.AllCellsVisible;
  ctx.grid.SetRangeMasked(DataCells(ctx.grid), was_visible);
  ctx.view.SetSerialMasked(was_visible);
  ctx.view.GridChanged();
  StoreOption(ctx, kCmdAllCellsVisible, kAllCellsVisibleKey, !was_visible);
}

void ToggleSelectedCellVisible(MainContext& ctx) {
  CardGrid& grid = ctx.grid;
  grid.SetRangeMasked(DataCells(grid), !ctx.state.AllCellsVisible);
  const bool on = !ctx.state.SelectedCellVisible;
  if (on) grid.SetRangeMasked({grid.CursorRow(), grid.CursorColumn()}, false);
  ctx.view.GridChanged();
  StoreOption(ctx, kCmdSelectedCellVisible, kSelectedCellVisibleKey, on);
}

// Switching on paints without the size test of a cursor move and without clearing first.
void ToggleHighlight(MainContext& ctx) {
  const bool on = !ctx.state.HighlightOn;
  if (on)
    PaintHighlight(ctx.grid);
  else
    ClearHighlight(ctx.grid);
  ctx.view.GridChanged();
  StoreOption(ctx, kCmdHighlight, kHighlightKey, on);
}

void CopySerial(MainContext& ctx) {
  const bool copied =
      CopyCodeToClipboard(ctx.state, ctx.platform, RemoveSpaces(ctx.view.SerialText()));
  ctx.view.SelectAllSerial();
  SetStatus(ctx, copied ? " 已复制序列号到剪切板！" : " 无法复制序列号到剪切板！");
}

}  // namespace tessaly
