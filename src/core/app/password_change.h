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

// Whether a card's plain text holds the (行数 + 1) x (列数 + 1) cells its layout promises: the
// test the loader makes before it shows a card.
bool FillsCard(const CardStore& store, const std::string& name, std::string_view plain);

// [配置] 密码 under the new password and every [数据] entry deciphered under the old password
// and enciphered under the new one, each entry in its place. A card whose text does not come
// out under the old password as the cells its 行数 and 列数 promise (restored from a backup made
// under another password, or damaged) is left exactly as it is: enciphered again, the cut text
// would be lost under every password. Its name goes to kept when given.
StoreBatch PasswordChangeBatch(const CardStore& store, std::string_view old_password,
                               std::string_view new_password,
                               std::vector<std::string>* kept = nullptr);

// The names of the cards a change left as they were, for its message ("、" between them); a
// long list is cut after ten names.
std::string KeptCardsText(const std::vector<std::string>& kept);

// At a login to a protected store of the first form (made by the version before the layout and
// the card set were sealed): the store is brought to the current form as a password change to
// the same password would, under a new salt and check value with the same count, every value
// sealed again, in one replacement; on success state.StoreKey is the new key. Under the old salt
// the values of the first form would stay valid beside the new ones, and putting an older copy's
// back (a backup's check value and cards, a card removed, a serial emptied) would pass for a store
// of the first form. False, changing nothing, when the store is not of the first form under the
// session's key, or cannot be written (its card writes are then refused too).
bool BringToCurrentForm(CardStore& store, AppState& state);

enum class PasswordChangeOutcome { kMismatch, kWrongOld, kNotWritten, kChanged };

// The "确定" button. A protected store's new key is derived with the count iterations() gives,
// as the upgrade's is.
PasswordChangeOutcome ConfirmPasswordChange(MainContext& ctx, PasswordView& view,
                                            std::uint32_t (*iterations)() = MachineIterations);

}  // namespace tessaly
