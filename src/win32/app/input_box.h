#pragma once
// The modal input box: a prompt, one edit box (optionally in password mode), 确定 and 取消.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::win32 {

inline constexpr wchar_t kInputBoxClassName[] = L"TessalyInput";

// Like a task-modal message box: every other window of the thread is disabled while it is open.
// Texts are GBK; an empty title shows "请输入：". nullopt when cancelled or closed. The box is
// owned by owner (else by the active window), so it stays in front of a window always on top.
std::optional<std::string> RunInputBox(HINSTANCE instance, HWND owner, std::string_view prompt,
                                       std::string_view title, std::string_view initial,
                                       bool password);

}  // namespace tessaly::win32
