#pragma once
// The card commands of the "文件(&F)" menu and the two edit states of the main window, Viewing
// and EditingInPlace. The state is CardGrid's in-place editing switch together with the enabled
// menu items; EnterViewingState (card_save.h) switches back.
#include "core/session/main_context.h"

namespace tessaly {

// The name LoadCardLayout is given after the last card is deleted: no card has it, so every
// attribute falls back to its default and the grid shows an empty 10 × 8 card.
inline constexpr const char kNoCardName[] = "njrgf#@h3&*$434tsiyuksd";

void NewCardCommand(MainContext& ctx);         // "新建(&N)"
void EditorCommand(MainContext& ctx);          // "编辑器(&B)"
void DirectEditCommand(MainContext& ctx);      // "直接编辑(&E)"
void SaveCardCommand(MainContext& ctx);        // "保存(&S)"
void DiscardEditsCommand(MainContext& ctx);    // "放弃(&G)"
void DeleteCardCommand(MainContext& ctx);      // "删除(&D)"

void EnterEditingInPlace(MainContext& ctx);

}  // namespace tessaly
