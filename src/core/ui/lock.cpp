#include "core/ui/lock.h"

#include "core/output/clipboard_clear.h"
#include "core/output/output_turn.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"
#include "core/ui/card_view.h"
#include "core/ui/modeless_windows.h"

namespace tessaly {

int ParseIdleLockMinutes(std::string_view text) {
  const std::int32_t minutes = TextToInt(text);
  if (minutes < 0) return 0;
  return minutes > kMaxIdleLockMinutes ? kMaxIdleLockMinutes : minutes;
}

bool IdleLockDue(int minutes, std::uint32_t idle_ms) {
  return minutes > 0 && idle_ms >= static_cast<std::uint32_t>(minutes) * 60000u;
}

void RequestLock(MainContext& ctx) {
  if (ctx.state.Locked) return;
  if (ctx.lock && ctx.lock->ModalOpen()) {
    ctx.state.LockPending = true;
    return;
  }
  LockNow(ctx);
}

void LockIfPending(MainContext& ctx) {
  if (ctx.state.LockPending) RequestLock(ctx);
}

void IdleLockTick(MainContext& ctx, std::uint32_t idle_ms) {
  // A box left open (the backup reminder after an unattended automatic login) is no input: the
  // lock waits for it like any other and comes as soon as the box has gone.
  if (IdleLockDue(ctx.state.IdleLockMinutes, idle_ms)) RequestLock(ctx);
}

void LockNow(MainContext& ctx) {
  AppState& s = ctx.state;
  if (s.Locked) return;
  s.LockPending = false;
  ctx.view.SetTimerPeriod(0);
  if (ctx.turns) ctx.turns->Close();
  ClearOwnClipboard(s, ctx.platform);
  s.LockedCard = SelectedCardName(ctx);
  // Cells edited in place and not yet saved exist nowhere else: they stay, hidden with the
  // window, as an editor's unsaved boxes do.
  s.LockWipedCells = !ctx.grid.InPlaceEditing();
  if (s.LockWipedCells) {
    ctx.grid.WipeCellTexts();
    ShowSerial(ctx, "");
    ctx.view.GridChanged();
  }
  // The password and the key are wiped; a protected store's key is derived again from the
  // password typed to unlock, under the session's settings.
  s.Vault.Lock();
  s.Locked = true;
  // The password window holds typed passwords: it is emptied and closed, not kept. Every other
  // window keeps what it holds (an editor's unsaved boxes), hidden by the shell.
  if (ctx.windows) ctx.windows->ClosePasswordWindow();
  if (ctx.lock) ctx.lock->HideForLock();
}

void Unlock(MainContext& ctx) {
  AppState& s = ctx.state;
  if (!s.Locked) return;
  s.Locked = false;
  if (s.LockWipedCells && !s.LockedCard.empty()) LoadCardCells(ctx, s.LockedCard);
  s.LockWipedCells = false;
  s.LockedCard.clear();
  if (ctx.turns) ctx.turns->Open();
  if (ctx.lock) ctx.lock->ShowAfterUnlock();
}

}  // namespace tessaly
