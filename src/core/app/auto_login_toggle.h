#pragma once
// The main window's menu item "自动登陆": off to on needs the password again, on to off a
// confirmation. AutoLoginFlag, which the item's check mark shows, says which way it goes.
#include "core/session/main_context.h"

namespace tessaly {

void ToggleAutoLogin(MainContext& ctx);

}  // namespace tessaly
