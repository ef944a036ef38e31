#include "fake/gbk_print.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tessaly::fake {

namespace {

std::string Escaped(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", b);
  return buf;
}

// One character: ASCII as is, a GBK pair converted, anything else escaped.
std::string CharToUtf8(std::string_view ch) {
  if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) return std::string(ch);
#ifdef _WIN32
  wchar_t w[2];
  int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, ch.data(), static_cast<int>(ch.size()),
                              w, 2);
  if (n > 0) {
    char out[8];
    int m = WideCharToMultiByte(CP_UTF8, 0, w, n, out, sizeof out, nullptr, nullptr);
    if (m > 0) return std::string(out, static_cast<std::size_t>(m));
  }
#else
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in(ch);
    char out[8];
    char* pin = in.data();
    char* pout = out;
    std::size_t left_in = in.size(), left_out = sizeof out;
    const std::size_t r = iconv(cd, &pin, &left_in, &pout, &left_out);
    iconv_close(cd);
    if (r != static_cast<std::size_t>(-1) && left_in == 0)
      return std::string(out, static_cast<std::size_t>(pout - out));
  }
#endif
  std::string s;
  for (char b : ch) s += Escaped(static_cast<unsigned char>(b));
  return s;
}

std::string Quoted(std::string_view gbk) { return "\"" + GbkToUtf8(gbk) + "\""; }

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  for (std::size_t i = 0; i < gbk.size();) {
    const unsigned char b = static_cast<unsigned char>(gbk[i]);
    const std::size_t len = (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    out += CharToUtf8(gbk.substr(i, len));
    i += len;
  }
  return out;
}

::testing::AssertionResult GbkEqual(const char* actual_expr, const char* expected_expr,
                                    std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_expr << " is " << Quoted(actual) << "\n"
                                       << expected_expr << " is " << Quoted(expected);
}

::testing::AssertionResult GbkListEqual(const char* actual_expr, const char* expected_expr,
                                        const std::vector<std::string>& actual,
                                        const std::vector<std::string>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  auto list = [](const std::vector<std::string>& v) {
    std::string s = "{";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + Quoted(v[i]);
    return s + "}";
  };
  return ::testing::AssertionFailure() << actual_expr << " is " << list(actual) << "\n"
                                       << expected_expr << " is " << list(expected);
}

}  // namespace tessaly::fake
