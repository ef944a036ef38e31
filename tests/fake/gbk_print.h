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

}  // namespace tessaly::fake

#define EXPECT_GBK_EQ(actual, expected) \
  EXPECT_PRED_FORMAT2(::tessaly::fake::GbkEqual, actual, expected)
#define ASSERT_GBK_EQ(actual, expected) \
  ASSERT_PRED_FORMAT2(::tessaly::fake::GbkEqual, actual, expected)
#define EXPECT_GBK_LIST_EQ(actual, expected) \
  EXPECT_PRED_FORMAT2(::tessaly::fake::GbkListEqual, actual, expected)
