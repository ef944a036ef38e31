#pragma once
// The automatic-login value: the default value of HKCU\Software\Kowab, a REG_SZ. The cipher text
// of the password is protected with DPAPI for the current user and stored as hex, so the value
// copied to another account or machine, or edited, reads as empty (and then fails the start-up
// comparison unless the password is empty, as a missing value does). A value in the classic
// form, the cipher text itself as earlier versions stored it, is read as it stands.
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/platform.h"

namespace tessaly::win32 {

inline constexpr wchar_t kKowabKeyPath[] = L"Software\\Kowab";

class RegistryAutoLogin : public AutoLoginValueStore {
 public:
  AutoLoginText Read() override;
  bool Write(std::string_view value) override;
  bool Delete() override;
};

// DPAPI for the current user, as uppercase hex; "" when it fails.
std::string ProtectForUser(std::string_view plain);
// nullopt when the text is not hex or does not unprotect for this user.
std::optional<std::string> UnprotectForUser(std::string_view hex);

}  // namespace tessaly::win32
