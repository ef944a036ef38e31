#include "win32/app/wide_text.h"

#include <windows.h>

namespace tessaly::win32 {

std::wstring Wide(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int n = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()),
                                    nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()), w.data(), n);
  return w;
}

std::string Gbk(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(kGbkCodePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kGbkCodePage, 0, text.data(), static_cast<int>(text.size()), s.data(), n,
                      nullptr, nullptr);
  return s;
}

namespace {

bool HoldsExactly(std::wstring_view text) {
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    &used_default);
  return n > 0 && !used_default;
}

}  // namespace

char32_t FirstNonGbkChar(std::wstring_view text) {
  if (text.empty() || HoldsExactly(text)) return 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    char32_t c = text[i];
    if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) {
      n = 2;
      c = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) +
          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    }
    if (!HoldsExactly(text.substr(i, n))) return c;
    i += n;
  }
  return 0;
}

std::string GbkExact(std::wstring_view text, char32_t* unstorable) {
  *unstorable = 0;
  if (text.empty()) return {};
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(kGbkCodePage, flags, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  BOOL used_default = FALSE;
  WideCharToMultiByte(kGbkCodePage, flags, text.data(), static_cast<int>(text.size()), s.data(),
                      n, nullptr, &used_default);
  // Only a text that lost a character is searched for the one to name.
  if (used_default) *unstorable = FirstNonGbkChar(text);
  return s;
}

}  // namespace tessaly::win32
