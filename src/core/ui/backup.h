#pragma once
// "备份数据", "恢复数据" and "备份提醒" of the main window's menu "文件(&F)". The reminder at the
// first activation lives in backup_reminder.h.
#include <filesystem>

#include "core/session/backup_names.h"
#include "core/session/main_context.h"

namespace tessaly {

// The dialog opens in the program's folder; a cancelled dialog shows nothing.
void BackupData(MainContext& ctx, BackupDialogNames& names);
// Asks before the store is replaced (and again, saying what it means, for a classic backup over
// a protected store or a backup of another password); then the session follows the restored
// file (CardVault::FollowStore), the screen shows what it holds, and the restart is offered.
void RestoreData(MainContext& ctx, BackupDialogNames& names);
inline void BackupData(MainContext& ctx) { BackupData(ctx, RunBackupDialogNames()); }
inline void RestoreData(MainContext& ctx) { RestoreData(ctx, RunBackupDialogNames()); }

// After a restore: the card list from the restored file, the card shown before (or the first)
// shown from it when the session opens it, else its layout with no cells and no serial; the menu
// item "升级为强加密…" enabled for a classic file.
void ShowRestoredStore(MainContext& ctx, bool session_opens);

void ToggleBackupReminder(MainContext& ctx);

// Releases the hotkeys so the new instance can register them, starts the program again and ends
// this one.
void RestartProgram(MainContext& ctx);

}  // namespace tessaly
