#pragma once
// Turning the editor's boxes or the grid into a stored card.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/main_context.h"
#include "core/store/card_store.h"

namespace tessaly {

class EditorView;
enum class EditorMode;

// A CipherText must stay below this many characters so the store reads it back whole.
inline constexpr std::size_t kMaxCipherTextChars = 10000;
// The most data columns a card can have and still be stored: each of its header row's cells is
// followed by at least one separator byte, and a CardCellText holds at most 3333 bytes.
inline constexpr int kMaxEditorColumns = 3332;

// The editor's "保存" (按钮1): validates the boxes and the composed card, stores its seven
// entries in one replacement, then builds it in the grid and closes the editor. A refusal
// (a check, or a store that cannot be written) leaves the store, the card list, the grid and
// the editor with every box as they were. mode is the one the editor was opened in: a new card
// may not take a name the store already holds.
void SaveEditorCard(MainContext& ctx, EditorView& editor, EditorMode mode);

// Stores what the grid shows as the card named by the card list, then returns to Viewing.
// False, with a message, when nothing was written.
bool StoreCurrentCard(MainContext& ctx);

// Switches the main window to Viewing: in-place editing off, card list and the card commands
// enabled, "保存(&S)" and "放弃(&G)" disabled.
void EnterViewingState(MainContext& ctx);

// The first cell (index in row-by-row order) that a load of the composed text would not give
// back as it is: one containing the separator, or one that runs into it (a cell "a" before the
// separator "aa"). nullopt when the text splits back into exactly these cells.
std::optional<std::size_t> FirstUnloadableCell(const std::vector<std::string>& cells,
                                               std::string_view sep);

// Why a name (non-empty, spaces trimmed) or a separator could not be stored and loaded back
// unchanged; nullopt when fine.
std::optional<std::string> CardNameProblem(std::string_view trimmed_name);
std::optional<std::string> SeparatorProblem(std::string_view separator_box_text);

}  // namespace tessaly
