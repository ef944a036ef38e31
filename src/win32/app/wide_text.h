#pragma once
// The boundary between the core's GBK texts and the W functions: code page 936 always, never
// CP_ACP, so the program shows its Chinese on a Windows of any locale.
#include <string>
#include <string_view>

namespace tessaly::win32 {

inline constexpr unsigned kGbkCodePage = 936;

std::wstring Wide(std::string_view gbk);
// Characters that GBK cannot hold become '?' (or the system's best fit, as ANSI programs get).
std::string Gbk(std::wstring_view text);
// The first character of text that GBK cannot hold as it is (a best fit such as "a" for "ä"
// does not count as holding it), 0 when there is none. A pair of surrogates is one character.
char32_t FirstNonGbkChar(std::wstring_view text);
// Text typed as a card's code: '?' for every character GBK cannot hold, never a best fit, and
// the first such character in *unstorable (0 when none).
std::string GbkExact(std::wstring_view text, char32_t* unstorable);

}  // namespace tessaly::win32
