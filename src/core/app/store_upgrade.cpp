#include "core/app/store_upgrade.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/app/password_change.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"
#include "core/ui/main_form.h"

namespace tessaly {

std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path) {
  std::filesystem::path copy = store_path;
  copy += ".classic.bak";
  return copy;
}

UpgradeResult UpgradeStore(CardStore& store, AppState& state, std::string_view password,
                           std::uint32_t iterations) {
  UpgradeResult result;
  if (sealed::IsProtected(store)) {
    result.outcome = UpgradeOutcome::kAlreadyProtected;
    return result;
  }
  if (password != state.ActivePassword) {
    result.outcome = UpgradeOutcome::kWrongPassword;
    return result;
  }
  sealed::Header header;
  sealed::StoreKey key;
  if (!sealed::NewHeader(password, iterations, header, key)) {
    result.outcome = UpgradeOutcome::kSealFailed;
    return result;
  }
  StoreBatch batch;
  sealed::WriteHeader(batch, header, key);
  // A key listed twice (another letter case, other spaces) names one entry for the store.
  std::set<std::string> done;
  for (const auto& [entry_key, value] : store.SectionEntries(sec::kData)) {
    const std::string name = ProfileDocument::KeyName(entry_key);
    if (name.empty() || !done.insert(AsciiUpper(name)).second) continue;
    std::string plain = DecipherText(value, password);
    if (!ProfileDocument::IsWritableKey(entry_key) || !FillsCard(store, name, plain)) {
      result.kept.push_back(name);
      SecureWipe(plain);
      continue;
    }
    const std::optional<std::string> sealed_value =
        sealed::SealValue(key, sec::kData, name, sealed::ReadCardLayout(store, name), plain);
    SecureWipe(plain);
    if (!sealed_value) {
      result.outcome = UpgradeOutcome::kSealFailed;
      return result;
    }
    batch.Write(sec::kData, entry_key, *sealed_value);
  }
  done.clear();
  for (const auto& [entry_key, value] : store.SectionEntries(sec::kSerial)) {
    const std::string name = ProfileDocument::KeyName(entry_key);
    if (name.empty() || !ProfileDocument::IsWritableKey(entry_key) ||
        !done.insert(AsciiUpper(name)).second) {
      continue;
    }
    const std::optional<std::string> sealed_value =
        sealed::SealValue(key, sec::kSerial, name, {}, value);
    if (!sealed_value) {
      result.outcome = UpgradeOutcome::kSealFailed;
      return result;
    }
    batch.Write(sec::kSerial, entry_key, *sealed_value);
  }
  if (!fileio::CopyVerified(store.StoreFilePath(), ClassicCopyPath(store.StoreFilePath()))) {
    result.outcome = UpgradeOutcome::kCopyFailed;
    return result;
  }
  if (!store.Apply(batch)) {
    result.outcome = UpgradeOutcome::kNotWritten;
    return result;
  }
  state.StoreKey = std::move(key);
  result.outcome = UpgradeOutcome::kUpgraded;
  return result;
}

std::uint32_t MachineIterations() { return sealed::CalibrateIterations(); }

namespace {

std::string UpgradeQuestion(const std::string& copy_name) {
  return "升级为强加密格式后，每张密保卡的内容和序列号都用由密码算出的密钥加密"
         "（PBKDF2 + AES-256-GCM）。\r\n\r\n"
         "1. 旧版本的 Tessaly 将无法再打开这个数据文件；\r\n"
         "2. 忘记密码后，无法再从数据文件中找回任何内容；\r\n"
         "3. 升级前会把原来的数据文件复制一份，保存为旁边的 " + copy_name + "。\r\n\r\n"
         "升级需要再次输入密码。确定要升级吗？";
}

// Why the upgrade did not happen; every case leaves the classic file as it was.
std::string FailureText(UpgradeOutcome outcome, const std::string& copy_name) {
  std::string why;
  switch (outcome) {
    case UpgradeOutcome::kAlreadyProtected: return "数据文件已经是强加密格式！";
    case UpgradeOutcome::kWrongPassword: return "密码错误！";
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

}  // namespace

void UpgradeStoreCommand(MainContext& ctx, std::uint32_t (*iterations)()) {
  if (sealed::IsProtected(ctx.store)) {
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
  if (*typed != ctx.state.ActivePassword) {
    AskWithTopSuspended(ctx, "密码错误！", MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  SetStatus(ctx, " 正在升级数据文件，请稍候……");
  const UpgradeResult result = UpgradeStore(ctx.store, ctx.state, *typed, iterations());
  if (result.outcome != UpgradeOutcome::kUpgraded) {
    SetStatus(ctx, " 升级失败，数据文件没有改变！");
    AskWithTopSuspended(ctx, FailureText(result.outcome, copy_name), MsgButtons::kOk,
                        MsgIcon::kWarning);
    return;
  }
  ctx.view.SetEnabled(kCmdUpgradeStore, false);
  SetStatus(ctx, " 数据文件已升级为强加密格式！");
  const std::string done =
      "升级成功！数据文件现在是强加密格式，原来的文件保存在 " + copy_name + "。";
  if (result.kept.empty()) {
    AskWithTopSuspended(ctx, done, MsgButtons::kOk, MsgIcon::kInformation);
  } else {
    AskWithTopSuspended(ctx,
                        done + "\r\n但以下密保卡用当前密码无法正确解密，已原样保留，没有加密：\r\n" +
                            KeptCardsText(result.kept),
                        MsgButtons::kOk, MsgIcon::kWarning);
  }
}

}  // namespace tessaly
