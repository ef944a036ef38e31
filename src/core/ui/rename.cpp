#include "core/ui/rename.h"

#include <algorithm>
#include <optional>

#include "core/store/card_store.h"
#include "core/store/sealed.h"
#include "core/text/secure_wipe.h"
#include "core/text/gbk.h"
#include "core/ui/card_save.h"
#include "core/ui/card_view.h"

namespace tessaly {

namespace {

// The card list rebuilt from the store, the same position selected and shown.
void RefillCardList(MainContext& ctx, int index) {
  ctx.view.ClearCards();
  for (const std::string& name : ctx.store.ListCardNames()) ctx.view.AppendCard(name);
  if (ctx.view.CardCount() == 0) return;
  ctx.view.SelectCard(std::clamp(index, 0, ctx.view.CardCount() - 1));
  ShowCard(ctx, ctx.view.CardListText());
}

// On a protected store the card's name is bound into its sealed values: they are sealed again
// under the new name in the same replacement. A value that does not open under the old name is
// damaged already and is carried over as it is. fresh is the store as read under the write
// lock, so a save of the card by another program just before is what gets renamed. False when
// sealing fails.
bool ResealUnderNewName(const MainContext& ctx, const CardStore& fresh, StoreBatch& batch,
                        const std::string& old_name, const std::string& name) {
  if (ctx.state.StoreKey.empty()) return true;
  for (const char* section : {sec::kData, sec::kSerial}) {
    if (!fresh.FindStoreValue(section, old_name)) continue;
    std::optional<std::string> plain = sealed::ReadCardSecret(
        fresh, ctx.state.StoreKey, ctx.state.ActivePassword, section, old_name);
    if (!plain) continue;
    const std::optional<std::string> value = sealed::SealValue(
        ctx.state.StoreKey, section, name, sealed::ReadCardLayout(fresh, old_name), *plain);
    SecureWipe(*plain);
    if (!value) return false;
    batch.Write(section, name, *value);
  }
  return true;
}

}  // namespace

std::string RenameRefusal(MainContext& ctx, std::string_view name) {
  if (name.empty()) return ctx.view.IsAlwaysOnTop() ? "名称不能为空" : "名称不能为空键";
  // The rules of the card save. A name the store would read back in another form (cut at "=",
  // without its tabs, as a comment or a section) would be checked for duplicates in a form that
  // is not the one stored, and two cards could end up sharing one key.
  if (const auto problem = CardNameProblem(name)) return *problem;
  for (const std::string& existing : ctx.store.ListCardNames()) {
    if (SameNameIgnoringAsciiCase(existing, name)) return "已存在的密保卡名称，请更换其他名称";
  }
  return {};
}

void RenameCard(MainContext& ctx) {
  const std::string old_name = ctx.view.CardListText();
  const std::optional<std::string> typed = ctx.platform.InputBox("", "请输入新名称", old_name, false);
  if (!typed) return;
  const std::string name = TrimSpaces(*typed);

  const std::string refusal = RenameRefusal(ctx, name);
  if (!refusal.empty()) {
    // Without always-on-top there is nothing to suspend; the helper then just shows the box.
    AskWithTopSuspended(ctx, refusal, MsgButtons::kOk, MsgIcon::kNone);
    return;
  }

  if (!old_name.empty()) {
    if (!sealed::KeyFitsStore(ctx.store, ctx.state.StoreKey, ctx.state.ActivePassword)) {
      AskWithTopSuspended(ctx, sealed::KeyMismatchMessage(ctx.store, ctx.state.StoreKey),
                          MsgButtons::kOk, MsgIcon::kWarning);
      return;
    }
    // Built of the file as it is under the write lock; another program may have saved a card
    // of the new name since the check above, which the rename must not take over.
    bool taken = false;
    const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
      for (const std::string& existing : fresh.ListCardNames()) {
        if (SameNameIgnoringAsciiCase(existing, name)) taken = true;
      }
      if (taken) return false;
      // Only the card sections: a card named like a setting ("密码") must leave [配置] alone.
      DeleteLeftoverEntries(batch, fresh, name);
      for (const char* section : kCardSections) batch.RenameKey(section, old_name, name);
      return ResealUnderNewName(ctx, fresh, batch, old_name, name);
    };
    if (ctx.store.ApplyBuilt(build) != CardStore::Built::kWritten) {
      AskWithTopSuspended(ctx, taken ? "已存在的密保卡名称，请更换其他名称" : "无法写入数据文件，名称没有修改！",
                          MsgButtons::kOk, taken ? MsgIcon::kNone : MsgIcon::kWarning);
      if (taken) RefillCardList(ctx, ctx.view.CardIndex());
      return;
    }
  }
  RefillCardList(ctx, ctx.view.CardIndex());
}

}  // namespace tessaly
