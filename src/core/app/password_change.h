#pragma once
// PasswordWindow's change: the checks of the three boxes, then the new stored password and every
// card enciphered again under it, written as one replacement of the store.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/app/store_upgrade.h"
#include "core/session/main_context.h"
#include "core/store/card_store.h"
#include "core/store/card_vault.h"

namespace tessaly {

// What the change needs of PasswordWindow.
class PasswordView {
 public:
  virtual ~PasswordView() = default;
  virtual std::string OldPassword() const = 0;     // 原始密码编辑框
  virtual std::string NewPassword() const = 0;     // 新密码编辑框
  virtual std::string RepeatPassword() const = 0;  // 确认新密码编辑框
  virtual void ClearNewAndRepeat() = 0;
  virtual void FocusNewPassword() = 0;
  // Destroys the window; the view must not be used afterwards.
  virtual void Close() = 0;
};

// The names of the cards a change left as they were, for its message ("、" between them); a
// long list is cut after ten names.
std::string KeptCardsText(const std::vector<std::string>& kept);

// Where a password is set to the empty one: it keeps nobody out.
inline constexpr const char kEmptyPasswordNote[] =
    "注意：密码为空时，数据文件不受任何保护，谁拿到它都能读出所有密保卡。";

enum class PasswordChangeOutcome { kMismatch, kWrongOld, kNotWritten, kChanged };

// The "确定" button. A protected store's new key is derived with the count iterations() gives,
// as the upgrade's is; so is the key of a classic store of the empty password (every new store),
// which its first password makes protected (CardVault::ChangePassword). A change to the empty
// password says that it protects nothing.
PasswordChangeOutcome ConfirmPasswordChange(MainContext& ctx, PasswordView& view,
                                            std::uint32_t (*iterations)() = MachineIterations);

}  // namespace tessaly
