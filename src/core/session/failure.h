#pragma once
// What the user is told when an action fails with an exception: what happened and, where the
// system gave one, the reason in the user's words. Every window tells a failure with this text.
#include <exception>
#include <string>

namespace tessaly {

// "程序内部错误，操作未完成。" for a fault of the program; for memory that ran out or an error the
// system reported (std::system_error), that, with its reason.
std::string FailureMessage(const std::exception_ptr& failure);

}  // namespace tessaly
