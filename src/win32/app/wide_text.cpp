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

}  // namespace tessaly::win32
