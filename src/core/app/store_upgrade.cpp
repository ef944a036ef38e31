#include "core/app/store_upgrade.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/app/password_change.h"
#include "core/session/backup_names.h"
#include "core/session/main_form.h"
#include "core/store/key_names.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations) {
  return state.Vault.Upgrade(store, password, iterations);
}

std::uint32_t MachineIterations() { return CardVault::MachineIterations(); }

namespace {

std::string UpgradeQuestion(const std::string& copy_name) {
  return "升级为强加密格式后，每张密保卡的内容和序列号都用由密码算出的密钥加密"
         "（PBKDF2 + AES-256-GCM）。\r\n\r\n"
         "1. 旧版本的 Tessaly 将无法再打开这个数据文件；\r\n"
         "2. 忘记密码后，无法再从数据文件中找回任何内容；\r\n"
         "3. 升级时会把原来的数据文件临时复制一份，保存为旁边的 " + copy_name +
         "；升级后重新读出每张密保卡，核对无误就把这个副本覆盖并删除"
         "（它是旧格式，谁拿到它都能读出您的密码）。\r\n\r\n"
         "升级需要再次输入密码。确定要升级吗？";
}

// Why the upgrade did not happen; every case leaves the classic file as it was.
std::string FailureText(UpgradeOutcome outcome, const std::string& copy_name,
                        const std::vector<std::string>& foreign = {}) {
  std::string why;
  switch (outcome) {
    case UpgradeOutcome::kAlreadyProtected: return "数据文件已经是强加密格式！";
    case UpgradeOutcome::kWrongPassword: return "密码错误！";
    case UpgradeOutcome::kStoreReplaced: return kStoreReplacedMessage;
    case UpgradeOutcome::kForeignCards:
      why = "以下密保卡用当前密码无法正确解密（可能是从用其他密码做的备份中恢复的，或已损坏），"
            "请先删除或修正它们：\r\n" + KeptCardsText(foreign);
      break;
    case UpgradeOutcome::kCopyFailed:
      why = "无法写入原数据文件的副本 " + copy_name + "（文件夹可能不可写，或磁盘已满）";
      break;
    case UpgradeOutcome::kSealFailed: why = "无法计算密钥，系统的加密服务出错"; break;
    case UpgradeOutcome::kNotWritten:
      why = "无法写入数据文件（它可能是只读的，或正被其他程序占用）";
      break;
    case UpgradeOutcome::kUpgraded: break;
  }
  return "升级失败：" + why + "。\r\n数据文件没有改变，仍是原来的经典格式。";
}

// What the user must know of a copy that stays: it opens the new file as well.
std::string CopyWarning(const std::string& copy_name) {
  return "注意：" + copy_name + " 是旧的经典格式，其中的密码只用固定的密钥加密，任何拿到这个"
         "文件的人都能从中读出您的密码和所有密保卡，而这个密码也能打开升级后的数据文件。";
}

std::string SuccessText(const UpgradeResult& result, const std::string& copy_name) {
  switch (result.copy) {
    case ClassicCopyFate::kRemoved:
      return "升级成功！数据文件现在是强加密格式。每张密保卡都已重新读出核对无误，升级时临时保存的"
             "原文件副本 " + copy_name + " 已覆盖并删除。";
    case ClassicCopyFate::kNotRemoved:
      return "升级成功！数据文件现在是强加密格式，每张密保卡都已重新读出核对无误。\r\n但无法删除"
             "升级时临时保存的原文件副本 " + copy_name + "。\r\n" + CopyWarning(copy_name) +
             "\r\n如果这个文件还在，请立即删除它。";
    case ClassicCopyFate::kKept: break;
  }
  const bool named = !(result.unverified.size() == 1 && result.unverified[0].empty());
  return "数据文件已升级为强加密格式，但重新读出核对时，" +
         (named ? "以下密保卡与升级前不一致：\r\n" + KeptCardsText(result.unverified)
                : std::string("无法用密钥打开数据文件。")) +
         "\r\n因此保留了升级前的原文件副本 " + copy_name +
         "，原来的内容都在其中，数据文件没有被改回。\r\n" + CopyWarning(copy_name) +
         "\r\n请核对密保卡后，把这个副本移到安全的地方或删除。";
}

}  // namespace

void FinishInterruptedUpgrade(const CardStore& store, const CardVault& vault, Platform& platform) {
  if (vault.FinishInterruptedUpgrade(store) != LeftCopy::kStays) return;
  const std::string copy_name = ClassicCopyPath(store.StoreFilePath()).filename().string();
  const std::string warning =
      vault.IsProtectedSession()
          ? CopyWarning(copy_name)
          : "注意：" + copy_name + " 是一次没有完成的升级留下的原数据文件副本，其中的密码"
            "只用固定的密钥加密，任何拿到这个文件的人都能从中读出它保存时的密码和所有密保卡。";
  platform.ShowMessage(warning + "\r\n请核对密保卡后，把这个副本移到安全的地方或删除。",
                       MsgButtons::kOk, MsgIcon::kWarning);
}

void UpgradeStoreCommand(MainContext& ctx, std::uint32_t (*iterations)()) {
  if (CardVault::IsProtectedStore(ctx.store)) {
    ctx.view.SetEnabled(kCmdUpgradeStore, false);
    AskWithTopSuspended(ctx, FailureText(UpgradeOutcome::kAlreadyProtected, ""), MsgButtons::kOk,
                        MsgIcon::kInformation);
    return;
  }
  const std::string copy_name = ClassicCopyPath(ctx.store.StoreFilePath()).filename().string();
  if (AskWithTopSuspended(ctx, UpgradeQuestion(copy_name), MsgButtons::kYesNo,
                          MsgIcon::kQuestion) != MsgAnswer::kYes) {
    SetStatus(ctx, " 您选择了不升级！");
    return;
  }
  UpgradeWithPasswordAgain(ctx, iterations);
}

void UpgradeWithPasswordAgain(MainContext& ctx, std::uint32_t (*iterations)()) {
  const std::string copy_name = ClassicCopyPath(ctx.store.StoreFilePath()).filename().string();
  std::optional<std::string> typed;
  {
    TopSuspender top(ctx.view);
    typed = ctx.platform.InputBox("请再次输入密码：", "升级为强加密", "", true);
  }
  if (!typed) {
    SetStatus(ctx, " 您选择了不升级！");
    return;
  }
  WipeOnExit<std::string> wipe_typed(*typed);
  if (!ctx.state.Vault.PasswordIs(*typed)) {
    AskWithTopSuspended(ctx, "密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  SetStatus(ctx, " 正在升级数据文件，请稍候……");
  const UpgradeResult result = UpgradeStore(ctx.store, ctx.state, *typed, iterations());
  if (result.outcome != UpgradeOutcome::kUpgraded) {
    SetStatus(ctx, " 升级失败，数据文件没有改变！");
    AskWithTopSuspended(ctx, FailureText(result.outcome, copy_name, result.foreign),
                        MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  ctx.view.SetEnabled(kCmdUpgradeStore, false);
  SetStatus(ctx, " 数据文件已升级为强加密格式！");
  AskWithTopSuspended(ctx, SuccessText(result, copy_name), MsgButtons::kOk,
                      result.copy == ClassicCopyFate::kRemoved ? MsgIcon::kInformation
                                                               : MsgIcon::kWarning);
  // A copy kept because the new file did not read back is the only whole record; the backups
  // may be the only others, and the message has just told the user to check the cards.
  if (result.copy != ClassicCopyFate::kKept && result.unverified.empty())
    OfferToRemoveClassicBackups(ctx);
}

namespace {

std::string FileNames(const std::vector<std::filesystem::path>& files) {
  std::string names;
  for (const std::filesystem::path& file : files)
    names += "    " + file.filename().string() + "\r\n";
  return names;
}

}  // namespace

std::vector<std::filesystem::path> OfferToRemoveClassicBackups(MainContext& ctx,
                                                               const RemoveFile& remove) {
  std::vector<std::filesystem::path> removed;
  const std::vector<std::filesystem::path> backups =
      ClassicBackupsBeside(ctx.store.StoreFilePath(), {RunBackupDialogNames().backup});
  if (backups.empty()) return removed;
  const std::string question =
      "数据文件现在是强加密格式，但以下备份仍是旧的经典格式：\r\n" + FileNames(backups) +
      "任何拿到这些文件的人，都能从中读出备份时的密码和所有密保卡；密码没有改过的话，"
      "这个密码也能打开现在的数据文件。\r\n\r\n"
      "是否现在把它们覆盖并删除？（选“否”：保留这些文件，请自行妥善保管。）";
  // Opens on "否": a backup may hold older cards than the store, and Enter must not destroy it.
  if (AskWithTopSuspended(ctx, question, MsgButtons::kYesNo, MsgIcon::kWarning,
                          MsgDefault::kSecond) != MsgAnswer::kYes) {
    SetStatus(ctx, " 您选择了保留旧格式的备份！");
    return removed;
  }
  std::string failures;
  for (const std::filesystem::path& backup : backups) {
    const fileio::Removal removal = remove(backup);
    if (removal.done()) {
      removed.push_back(backup);
      continue;
    }
    // Told apart as they were done: a file whose name is gone may still have its old bytes on
    // the disk; one that was overwritten but stays holds zeros only.
    const char* what = removal.removed       ? "：已删除，但没能先覆盖它的内容，磁盘上可能还留有旧数据"
                       : removal.overwritten ? "：内容已用零覆盖，不再含有数据，但无法删除这个文件"
                                             : "：无法删除";
    failures += WithFaultReason(backup.filename().string() + what, removal.fault) + "\r\n";
  }
  if (failures.empty()) {
    SetStatus(ctx, " 旧格式的备份已覆盖并删除！");
    return removed;
  }
  SetStatus(ctx, " 旧格式的备份没有全部删除！");
  AskWithTopSuspended(ctx,
                      "以下旧格式的备份没有安全删除：\r\n" + failures +
                          "请尽快手动删除它们。",
                      MsgButtons::kOk, MsgIcon::kWarning);
  return removed;
}

namespace {

// What the offer after login says: what the upgrade gives, what it costs, and that the answer
// "否" is the one for later.
constexpr const char kUpgradeOfferText[] =
    "您的数据文件还是经典格式：密码只用固定的密钥加密保存，拿到数据文件的人不需要密码就能读出"
    "所有密保卡。\r\n\r\n"
    "升级为强加密格式后，每张密保卡的内容和序列号都用由密码算出的密钥加密"
    "（PBKDF2 + AES-256-GCM），没有密码就读不出来。\r\n"
    "代价：旧版本的 Tessaly 将无法再打开这个数据文件；忘记密码后，无法再从数据文件中找回任何"
    "内容。\r\n\r\n"
    "现在升级吗？升级需要再次输入密码。（选“否”：以后再说，不再询问；随时可以用“设置 → 升级为强加密…”升级。）";

}  // namespace

bool UpgradeOfferDue(const MainContext& ctx) {
  if (ctx.state.FirstStartFlag || CardVault::IsProtectedStore(ctx.store)) return false;
  // Under the empty password the upgrade would protect nothing; setting a password does it.
  if (!ctx.state.Vault.IsOpen() || ctx.state.Vault.PasswordIs("")) return false;
  if (ctx.store.ListCardNames().empty()) return false;
  return IsTrueText(ctx.store.ReadStoreValue(sec::kConfig, key::kUpgradeOffer, kTrue));
}

void OfferUpgrade(MainContext& ctx, std::uint32_t (*iterations)()) {
  if (!UpgradeOfferDue(ctx)) return;
  if (AskWithTopSuspended(ctx, kUpgradeOfferText, MsgButtons::kYesNo, MsgIcon::kQuestion) ==
      MsgAnswer::kYes) {
    UpgradeWithPasswordAgain(ctx, iterations);
    return;
  }
  // A store that cannot be written now asks again at the next login.
  ctx.store.WriteStoreValue(sec::kConfig, key::kUpgradeOffer, kFalse);
  SetStatus(ctx, " 您选择了不升级！");
}

}  // namespace tessaly
