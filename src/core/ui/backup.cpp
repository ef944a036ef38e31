#include "core/ui/backup.h"

#include <optional>
#include <string>
#include <system_error>

#include "core/output/hotkey_service.h"
#include "core/session/main_form.h"
#include "core/store/card_vault.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/ui/about.h"
#include "core/ui/card_view.h"
#include "core/ui/lifecycle.h"

namespace tessaly {

namespace {

constexpr const char kDefaultName[] = "KWB.ini.bak";

// A file picked in the restore dialog that is no store of this program.
constexpr const char kNotAStoreStatus[] = " 所选文件不是本软件的数据文件，没有恢复！";
constexpr const char kNotAStoreMessage[] =
    "所选文件不是本软件的数据文件（或无法读取），没有恢复，数据文件没有改变。";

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

namespace {

// What restoring this backup means beyond "将覆盖当前数据": a classic file over a protected store
// makes the store classic again; a file of another password leaves this login, which opens the
// store now, opening none of its cards. Empty when it means nothing more.
std::string RestoreConsequences(const MainContext& ctx, const BackupFit& fit) {
  std::string text;
  if (fit.readable && !fit.is_protected && CardVault::IsProtectedStore(ctx.store)) {
    text += "您选择的备份是旧的经典格式。恢复后，数据文件会变回经典格式：其中的密码只用固定的"
            "密钥加密，任何拿到数据文件的人都能读出您的密码和所有密保卡。恢复后可以用“设置 → "
            "升级为强加密…”重新升级。\r\n\r\n";
  }
  // Only a login that opens the store now loses its cards by the restore.
  if (fit.readable && !fit.same_password && ctx.state.Vault.OpensStore(ctx.store)) {
    text += "您选择的备份是用另一个密码保存的。恢复后，本次登录的密码打不开其中的密保卡，需要"
            "重新启动软件，用保存备份时的密码登录。\r\n\r\n";
  }
  if (!text.empty()) text += "仍要恢复这个备份吗？";
  return text;
}

}  // namespace

void ShowRestoredStore(MainContext& ctx, bool session_opens) {
  ctx.view.SetEnabled(kCmdUpgradeStore, !CardVault::IsProtectedStore(ctx.store));
  ShowStoreFormat(ctx);
  // The card shown before stays shown when the restored file lists it.
  const std::string shown = SelectedCardName(ctx);
  const CardNameList listed = ctx.store.ListCardNames();
  int index = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] == shown) index = static_cast<int>(i);
  }
  ShowCardList(ctx, listed, index);
  const std::string name = SelectedCardName(ctx);
  if (name.empty() || !session_opens) {
    // Nothing of a file this login does not open is shown, and nothing of the file it replaced.
    LoadCardLayout(ctx, name.empty() ? std::string(kNoCardName) : name);
    RefreshVisibility(ctx);
    ShowSerial(ctx, "");
    return;
  }
  ShowCard(ctx, name);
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
  const bool onto_itself = IsStoreFile(ctx, *chosen);
  // The key a protected backup of this password was opened under, for the session after the
  // restore: its derivation is paid once.
  sealed::StoreKey derived;
  if (!onto_itself) {
    std::string consequences;
    {
      const CardStore backup(*chosen);
      // A note, an exported card, an empty or unreadable file would leave the program a store
      // it cannot read, or none of the cards: refused, and the store stays as it was.
      if (!HoldsAStore(backup)) {
        SetStatus(ctx, kNotAStoreStatus);
        AskWithTopSuspended(ctx, kNotAStoreMessage, MsgButtons::kOk, MsgIcon::kWarning);
        return;
      }
      // A protected backup's key is derived from the password: a while under a large count.
      if (CardVault::IsProtectedStore(backup)) SetStatus(ctx, " 正在检查备份，请稍候……");
      BackupFit fit = ctx.state.Vault.FitOfBackup(backup);
      consequences = RestoreConsequences(ctx, fit);
      derived = std::move(fit.key);
    }
    if (!consequences.empty() &&
        AskWithTopSuspended(ctx, consequences, MsgButtons::kYesNo, MsgIcon::kWarning) !=
            MsgAnswer::kYes) {
      SetStatus(ctx, " 您选择了不恢复！");
      return;
    }
  }
  bool restored = false;
  fileio::Fault fault;
  if (!onto_itself) {
    // Under the store's write lock: a change another program builds from the file meanwhile
    // would otherwise be written over the restored store, and the restore lost unseen.
    restored = CardVault::Restore(ctx.store, *chosen, &fault);
  }
  if (!restored) {
    TellFileFailure(ctx, " 恢复数据失败！", fault);
    return;
  }
  // The session takes the restored file's format and key when it is under the same password;
  // the screen shows what the file now holds, whatever the answer to the restart.
  ShowRestoredStore(ctx, ctx.state.Vault.FollowStore(ctx.store, std::move(derived)));
  // Whatever the status said of the replaced file (" 数据文件已升级为强加密格式！") is no longer true.
  SetStatus(ctx, " 成功恢复数据！");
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
