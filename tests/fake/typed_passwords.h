#pragma once
// The password window with its three boxes filled in as a user who types the new password twice
// the same: for tests whose subject is what the change does to the store, not the window.
#include <string>
#include <utility>

#include "core/app/password_change.h"

namespace tessaly::fake {

class TypedPasswords : public PasswordView {
 public:
  TypedPasswords(std::string old_password, std::string new_password)
      : old_(std::move(old_password)), new_(std::move(new_password)) {}
  std::string OldPassword() const override { return old_; }
  std::string NewPassword() const override { return new_; }
  std::string RepeatPassword() const override { return new_; }
  void ClearNewAndRepeat() override {}
  void FocusNewPassword() override {}
  void Close() override {}

 private:
  std::string old_, new_;
};

}  // namespace tessaly::fake
