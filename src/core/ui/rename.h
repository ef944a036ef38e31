#pragma once
// "修改名称(&M)": a card gets a new name in its seven card sections, in one replacement of the
// store; the card keeps its place in the list and is shown again.
#include <string>
#include <string_view>

#include "core/session/main_context.h"

namespace tessaly {

// Why a name cannot be taken, as the message the user sees; empty when it can.
std::string RenameRefusal(MainContext& ctx, std::string_view name);

void RenameCard(MainContext& ctx);

}  // namespace tessaly
