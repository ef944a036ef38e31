#include "core/session/failure.h"

#include <new>
#include <system_error>

#include "core/store/file_io.h"

namespace tessaly {

namespace {

constexpr const char kNotDone[] = "操作未完成：";

// An error of the C library's numbering (std::errc), as std::filesystem reports some.
fileio::Fault PortableFault(const std::error_code& code) {
  const auto sort = [&](fileio::FaultKind kind) {
    return fileio::Fault{kind, static_cast<std::uint32_t>(code.value())};
  };
  if (code == std::errc::device_or_resource_busy ||
      code == std::errc::resource_unavailable_try_again || code == std::errc::text_file_busy)
    return sort(fileio::FaultKind::kInUse);
  if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
      code == std::errc::read_only_file_system)
    return sort(fileio::FaultKind::kDenied);
  if (code == std::errc::no_space_on_device) return sort(fileio::FaultKind::kNoSpace);
  if (code == std::errc::no_such_file_or_directory) return sort(fileio::FaultKind::kNotFound);
  return sort(fileio::FaultKind::kOther);
}

}  // namespace

std::string FailureMessage(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return std::string(kNotDone) + "内存不足。";
  } catch (const std::system_error& e) {
    const fileio::Fault fault = e.code().category() == std::system_category()
                                    ? fileio::FaultOf(static_cast<std::uint32_t>(e.code().value()))
                                    : PortableFault(e.code());
    return std::string(kNotDone) + fileio::FaultReason(fault);
  } catch (...) {
  }
  return "程序内部错误，操作未完成。";
}

}  // namespace tessaly
