#pragma once
// GBK texts in readable gtest failure messages: the program's strings are GBK bytes, the
// terminal shows UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::fake {

// Bytes that are not GBK come out as \xNN.
std::string GbkToUtf8(std::string_view gbk);

::testing::AssertionResult GbkEqual(const char* actual_expr, const char* expected_expr,
                                    std::string_view actual, std::string_view expected);
::testing::AssertionResult GbkListEqual(const char* actual_expr, const char* expected_expr,
                                        const std::vector<std::string>& actual,
                                        const std::vector<std::string>& expected);

// A message's first line: what was refused, without the reason for it that follows on the next
// line when the system gave one (a reason depends on the platform's error codes).
inline std::string Headline(std::string_view message) {
  return std::string(message.substr(0, message.find("\r\n")));
}

}  // namespace tessaly::fake

#define EXPECT_GBK_EQ(actual, expected) \
  EXPECT_PRED_FORMAT2(::tessaly::fake::GbkEqual, actual, expected)
#define ASSERT_GBK_EQ(actual, expected) \
  ASSERT_PRED_FORMAT2(::tessaly::fake::GbkEqual, actual, expected)
#define EXPECT_GBK_LIST_EQ(actual, expected) \
  EXPECT_PRED_FORMAT2(::tessaly::fake::GbkListEqual, actual, expected)
