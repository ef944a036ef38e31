#include "core/ui/backup.h"

#include <optional>
#include <string>
#include <system_error>

#include "core/output/hotkey_service.h"
#include "core/session/main_form.h"
#include "core/store/card_vault.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"

namespace tessaly {

namespace {

constexpr const char kDefaultName[] = "KWB.ini.bak";

// The dialog's initial name. Its text goes to the dialog as GBK, which the core can only spell
// for ASCII names; another name falls back to the form's.
std::string OfferedName(const std::filesystem::path& remembered) {
  const std::string name = remembered.filename().string();
  for (char ch : name)
    if (static_cast<unsigned char>(ch) >= 0x80) return kDefaultName;
  return name.empty() ? kDefaultName : name;
}

FileDialogRequest BackupRequest(const MainContext& ctx, const std::filesystem::path& remembered,
                                bool save) {
  FileDialogRequest request;
  request.save = save;
  request.initial_dir = ctx.store.StoreFilePath().parent_path();
  request.file_name = OfferedName(remembered);
  request.filter_ext = "bak";
  return request;
}

// Copying the store onto itself would report a backup that is none, or truncate it.
bool IsStoreFile(const MainContext& ctx, const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::equivalent(path, ctx.store.StoreFilePath(), ec);
}

}  // namespace

BackupDialogNames& RunBackupDialogNames() {
  static BackupDialogNames names;
  return names;
}

void BackupData(MainContext& ctx, BackupDialogNames& names) {
  const std::optional<std::filesystem::path> chosen =
      ctx.platform.ChooseFile(BackupRequest(ctx, names.backup, true));
  if (!chosen) return;
  names.backup = *chosen;
  fileio::Fault fault;
  const bool copied = !IsStoreFile(ctx, *chosen) &&
                      fileio::CopyVerified(ctx.store.StoreFilePath(), *chosen, &fault);
  if (copied) {
    SetStatus(ctx, " 备份成功！");
  } else {
    TellFileFailure(ctx, " 备份失败！", fault);
  }
}

void RestoreData(MainContext& ctx, BackupDialogNames& names) {
  const std::optional<std::filesystem::path> chosen =
      ctx.platform.ChooseFile(BackupRequest(ctx, names.restore, false));
  if (!chosen) return;
  names.restore = *chosen;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*chosen, ec)) {
    SetStatus(ctx, " 备份文件不存在！");
    return;
  }
  if (AskWithTopSuspended(ctx, "确定要恢复数据？将覆盖当前数据！", MsgButtons::kYesNo,
                          MsgIcon::kWarning) != MsgAnswer::kYes) {
    SetStatus(ctx, " 您选择了不恢复！");
    return;
  }
  bool restored = false;
  fileio::Fault fault;
  if (!IsStoreFile(ctx, *chosen)) {
    // Under the store's write lock: a change another program builds from the file meanwhile
    // would otherwise be written over the restored store, and the restore lost unseen.
    restored = CardVault::Restore(ctx.store, *chosen, &fault);
  }
  if (!restored) {
    TellFileFailure(ctx, " 恢复数据失败！", fault);
    return;
  }
  if (AskWithTopSuspended(ctx, "成功恢复数据，是否重新启动？", MsgButtons::kYesNo,
                          MsgIcon::kWarning) == MsgAnswer::kYes) {
    RestartProgram(ctx);
  } else {
    SetStatus(ctx, " 成功恢复数据，需重启软件！");
  }
}

void ToggleBackupReminder(MainContext& ctx) {
  const bool on = !ctx.state.BackupReminderOn;
  SetMenuFlag(ctx, kCmdBackupReminder, on);
  ctx.store.WriteStoreValue(sec::kConfig, key::kBackupReminder, BoolText(on));
}

void RestartProgram(MainContext& ctx) {
  if (ctx.hotkeys) ctx.hotkeys->RemoveAllHotkeys();
  ctx.platform.StartOwnExecutable();
  ctx.platform.EndProgram(0);
}

}  // namespace tessaly
