#include "core/ui/backup_reminder.h"

#include "core/session/main_form.h"
#include "core/store/card_vault.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"

namespace tessaly {

namespace {

constexpr std::uint64_t kQuietSizeDifference = 100;

}  // namespace

std::filesystem::path BackupFilePath(const CardStore& store) {
  return DefaultBackupPath(store.StoreFilePath());
}

void RemindBackup(MainContext& ctx) {
  if (ctx.state.FirstStartFlag) return;
  if (!IsTrueText(ctx.store.ReadStoreValue(sec::kConfig, key::kBackupReminder, kTrue))) {
    SetMenuFlag(ctx, kCmdBackupReminder, false);
    return;
  }
  SetMenuFlag(ctx, kCmdBackupReminder, true);

  const std::filesystem::path store_path = ctx.store.StoreFilePath();
  const std::filesystem::path backup_path = BackupFilePath(ctx.store);
  const char* question;
  if (auto backup = fileio::GetStamp(backup_path)) {
    const auto current = fileio::GetStamp(store_path);
    const std::uint64_t store_size = current ? current->size : 0;
    const std::uint64_t difference =
        store_size > backup->size ? store_size - backup->size : backup->size - store_size;
    if (difference <= kQuietSizeDifference) return;
    question = "软件检测到您备份的数据与当前数据相差较大，是否需要重新备份一次？";
  } else {
    question = "软件检测到您没有备份数据，是否现在备份一份？";
  }

  // Always-on-top comes back only after the result is on the status bar.
  TopSuspender top(ctx.view);
  if (ctx.platform.ShowMessage(question, MsgButtons::kYesNo, MsgIcon::kQuestion) ==
      MsgAnswer::kYes) {
    fileio::Fault fault;
    if (fileio::CopyVerified(store_path, backup_path, &fault)) {
      SetStatus(ctx, " 备份成功！");
    } else {
      TellFileFailure(ctx, " 备份失败！", fault);
    }
  } else {
    SetStatus(ctx, " 您选择了不备份！");
  }
  top.Restore();
}

}  // namespace tessaly
