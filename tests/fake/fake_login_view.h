#pragma once
// An in-memory LoginWindow for the login check's tests.
#include <optional>
#include <string>

#include "core/app/login.h"

namespace tessaly::fake {

class FakeLoginView : public LoginView {
 public:
  std::string password;
  bool ticked = false;
  bool focused = false;
  bool main_opened = false;
  std::optional<std::string> hint;  // set by SetHint, else the form's own text
  bool tick_hidden = false;

  std::string PasswordText() const override { return password; }
  void ClearPassword() override { password.clear(); }
  void FocusPassword() override { focused = true; }
  bool AutoLoginTicked() const override { return ticked && !tick_hidden; }
  void SetHint(const std::string& text) override { hint = text; }
  void HideAutoLoginTick() override { tick_hidden = true; }
  void OpenMainAndClose() override { main_opened = true; }
};

}  // namespace tessaly::fake
