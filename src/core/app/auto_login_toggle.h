#pragma once
// The main window's menu item "自动登陆": off to on needs the password again, on to off a
// confirmation. The item's check mark, not AutoLoginFlag, says which way it goes.
#include "core/session/main_context.h"

namespace tessaly {

void ToggleAutoLogin(MainContext& ctx);

}  // namespace tessaly
