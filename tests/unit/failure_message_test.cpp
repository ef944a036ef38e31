// What every window tells when a handler fails: memory and the system's errors with their reason
// in the user's words, anything else as the program's own fault.
#include "core/session/failure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "fake/gbk_print.h"

namespace tessaly {
namespace {

TEST(FailureMessage, SaysWhatTheSystemGaveAsTheReasonAndNeverPassesAFaultOffAsOne) {
  struct Case {
    const char* what;
    std::exception_ptr failure;
    const char* told;
  };
  const Case cases[] = {
      {"memory ran out", std::make_exception_ptr(std::bad_alloc()), "操作未完成：内存不足。"},
      {"the disk is full",
       std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_space_on_device))),
       "操作未完成：磁盘空间不足，请清理磁盘后重试。"},
      {"a read-only folder",
       std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::read_only_file_system))),
       "操作未完成：文件或它所在的文件夹是只读的，或没有写入的权限。"},
      {"a file another program holds",
       std::make_exception_ptr(
           std::system_error(std::make_error_code(std::errc::device_or_resource_busy))),
       "操作未完成：文件正被其他程序占用（例如备份、同步、杀毒或编辑软件），请关闭该程序后重试。"},
      {"a fault of the program", std::make_exception_ptr(std::logic_error("index")),
       "程序内部错误，操作未完成。"},
      {"something that is no exception", std::make_exception_ptr(42), "程序内部错误，操作未完成。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GBK_EQ(FailureMessage(c.failure), c.told);
  }
}

}  // namespace
}  // namespace tessaly
