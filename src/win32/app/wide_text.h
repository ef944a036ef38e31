#pragma once
// The boundary between the core's GBK texts and the W functions: code page 936 always, never
// CP_ACP, so the program shows its Chinese on a Windows of any locale.
#include <string>
#include <string_view>

namespace tessaly::win32 {

inline constexpr unsigned kGbkCodePage = 936;

std::wstring Wide(std::string_view gbk);
// Characters that GBK cannot hold become '?'.
std::string Gbk(std::wstring_view text);

}  // namespace tessaly::win32
