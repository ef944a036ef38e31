#pragma once
// Codes put on the clipboard are taken off again: after the delay of the store's key
// "剪切板清除秒数" and when the program ends, but only while the clipboard still holds what this
// program put there, so anything the user copied meanwhile is left alone.
#include <optional>
#include <string_view>

#include "core/platform/platform.h"
#include "core/session/app_state.h"

namespace tessaly {

inline constexpr int kDefaultClipboardClearSeconds = 12;
// A clipboard that another program holds open is tried again after this long.
inline constexpr int kClipboardRetryMs = 250;
// A day: longer makes no sense for a code, and the milliseconds stay within a timer's range.
inline constexpr int kMaxClipboardClearSeconds = 86400;

// The delay as the store or the settings box gives it: a whole number from 0 (never) to
// kMaxClipboardClearSeconds, blanks around it allowed; nullopt for anything else.
std::optional<int> ParseClipboardClearSeconds(std::string_view text);

// Puts the code on the clipboard, notes the clipboard's change count right after, and starts
// the clearing timer. With a delay of 0 the code stays, also when the program ends. False when
// the clipboard refused the code: nothing is armed for it, and the clearing of a code copied
// before goes on.
bool CopyCodeToClipboard(AppState& state, Platform& platform, std::string_view gbk);
// Empties the clipboard if it still holds the last code put there; the timer's end and the
// program's end. Anything else on the clipboard stays. A clipboard held open elsewhere is tried
// again shortly (at the program's end there is no later: the code may then stay).
void ClearOwnClipboard(AppState& state, Platform& platform);

}  // namespace tessaly
