#pragma once
// The same small store as an editor may save it in other encodings than GBK, for the tests that
// the program recognises such a file and never writes to it.
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::testing {

struct ForeignStore {
  const char* name;
  std::string bytes;
};

inline std::string Utf16Bytes(std::u16string_view text, bool big_endian, bool with_mark) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    bytes += big_endian ? hi : lo;
    bytes += big_endian ? lo : hi;
  };
  if (with_mark) put(u'\xFEFF');
  for (char16_t unit : text) put(unit);
  return bytes;
}

inline std::string Utf8Bytes(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

inline const std::vector<ForeignStore>& ForeignStores() {
  static const std::u16string kText16 =
      u"[配置]\r\n密码=56,85,81,7E,\r\n自动登陆=真\r\n[数据]\r\n工行=41,42,\r\n";
  static const std::u8string kText8 =
      u8"[配置]\r\n密码=56,85,81,7E,\r\n自动登陆=真\r\n[数据]\r\n工行=41,42,\r\n";
  static const std::vector<ForeignStore> stores = {
      {"UTF-16LE with its mark", Utf16Bytes(kText16, false, true)},
      {"UTF-16BE with its mark", Utf16Bytes(kText16, true, true)},
      {"UTF-16LE without a mark", Utf16Bytes(kText16, false, false)},
      {"UTF-8", Utf8Bytes(kText8)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + Utf8Bytes(kText8)},
      {"UTF-8 with Chinese only in a value", Utf8Bytes(u8"[S]\r\nk=密码\r\n")},
  };
  return stores;
}

}  // namespace tessaly::testing
