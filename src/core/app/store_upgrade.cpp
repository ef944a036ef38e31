#include "core/app/store_upgrade.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "core/app/password_change.h"
#include "core/session/main_form.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "core/store/key_names.h"
#include "core/store/profile.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path) {
  std::filesystem::path copy = store_path;
  copy += ".classic.bak";
  return copy;
}

namespace {

// Whether the cell text is what the program can have saved for a card: text that converting to
// code page 936 gives (IsCp936Text: the euro sign included), with no control character but a
// pasted tab, ending with the card's separator (every cell is followed by it). A value of
// another password deciphers to bytes that pass this about never, even for a card of a few
// cells; taking such bytes for the card would seal them as its cells and let the classic copy,
// the one place they could still be read, go.
bool IsSavedCardText(std::string_view text, std::string_view separator) {
  if (!IsCp936Text(text) || !text.ends_with(separator)) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

// The cell text of a classic [数据] value when it deciphers under password, byte for byte (no
// zero byte cuts it short), to a text the program can have saved for a card of this separator;
// nullopt for a value of another password or a damaged one. Such a value, kept in the classic
// cipher inside the protected file, would test guesses at the password with no derivation to
// slow them.
std::optional<std::string> DecipherWhole(std::string_view value, std::string_view password,
                                         std::string_view separator) {
  if (value.empty()) return std::string();
  if (!IsCipherTextForm(value)) return std::nullopt;
  std::string plain = DecipherText(value, password);
  if (plain.size() == value.size() / 3 && IsSavedCardText(plain, separator)) return plain;
  SecureWipe(plain);
  return std::nullopt;
}

// A value the upgrade writes, kept to be read back from the new file.
struct SealedValue {
  std::string_view section;
  std::string name;  // the card list's spelling
  std::string plain;
};

struct SealedValues {
  // Its storage is wiped when the list grows: the texts it moves may be short ones, held inside
  // the elements themselves.
  std::vector<SealedValue, WipingAllocator<SealedValue>> values;
  ~SealedValues() { Wipe(); }
  void Wipe() {
    for (SealedValue& value : values) SecureWipe(value.plain);
    values.clear();
  }
};

// The cards of the file at path as the program reads them under key: the names of those whose
// value does not open to what was sealed. One entry, "", when the file would not open at the
// next login as it opens now: its settings are not the ones written (a salt or count that derives
// another key from the same password, a format name this program refuses) or the key does not
// open its check value. Anything that cannot be read back is a difference.
std::vector<std::string> ReadBackDifferences(const std::filesystem::path& path,
                                             const sealed::Header& header,
                                             const sealed::StoreKey& key,
                                             const std::vector<SealedValue, WipingAllocator<SealedValue>>& values) {
  // Read once from the disk: the upgrade still holds the write lock, so the file cannot change
  // under the many lookups below, which then need not ask the file system each time.
  StoreClock once;
  once.stamp = [](const std::filesystem::path&) {
    return std::optional<fileio::Stamp>(fileio::Stamp{});
  };
  once.now = [] { return std::numeric_limits<std::int64_t>::max() / 2; };
  const CardStore written(path, once);
  sealed::Header on_file;
  if (sealed::ReadHeader(written, on_file) != sealed::HeaderStatus::kOk ||
      on_file.salt != header.salt || on_file.iterations != header.iterations ||
      !sealed::KeyFitsStore(written, key, "")) {
    return {""};
  }
  std::vector<std::string> differ;
  for (const SealedValue& value : values) {
    std::optional<std::string> read =
        sealed::ReadCardSecret(written, key, "", value.section, value.name);
    const bool same = read && *read == value.plain;
    if (read) SecureWipe(*read);
    if (!same && std::find(differ.begin(), differ.end(), value.name) == differ.end())
      differ.push_back(value.name);
  }
  return differ;
}

}  // namespace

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
  // The slow derivation depends on nothing in the file, so it comes before the write lock.
  sealed::Header header;
  sealed::StoreKey key;
  if (!sealed::NewHeader(password, iterations, header, key)) {
    result.outcome = UpgradeOutcome::kSealFailed;
    return result;
  }
  const std::filesystem::path copy_path = ClassicCopyPath(store.StoreFilePath());
  bool copied = false;
  SealedValues sealed_values;
  UpgradeOutcome declined = UpgradeOutcome::kNotWritten;

  const auto build = [&](const CardStore& fresh, StoreBatch& batch) {
    if (sealed::IsProtected(fresh)) {
      declined = UpgradeOutcome::kAlreadyProtected;
      return false;
    }
    // Every 密码 line goes, a second one (a hand edit) included: each holds the password under
    // the fixed key. WriteHeader puts the decoy in their place.
    std::vector<std::pair<std::string, std::string>> config = fresh.SectionEntries(sec::kConfig);
    WipeOnExit<std::vector<std::pair<std::string, std::string>>> wipe_config(config);
    for (const auto& entry : config) {
      if (ProfileDocument::KeyName(entry.first) == key::kPassword) {
        batch.Delete(sec::kConfig, key::kPassword);
      }
    }
    sealed::WriteHeader(batch, header, key);
    // Each section is written whole: the second line of a name (other letter case, other
    // spaces), which no lookup reaches, is sealed under the same name like the first, so that no
    // classic value or serial in clear stays. A line without a name (an empty item in the list
    // that opens nothing) is left out.
    std::vector<std::pair<std::string, std::string>> entries[2];
    const bool sealed_all = sealed::ForEachCardSecret(fresh, [&](const sealed::CardSecretEntry& e) {
      const bool data = e.section == sec::kData;
      std::optional<std::string> plain =
          data ? DecipherWhole(e.value, password, sealed::ReadCardLayout(fresh, e.name).separator)
               : e.value;
      if (!plain || !ProfileDocument::IsWritableKey(e.entry_key)) {
        if (plain) SecureWipe(*plain);
        if (std::find(result.foreign.begin(), result.foreign.end(), e.name) ==
            result.foreign.end()) {
          result.foreign.push_back(e.name);
        }
        return true;
      }
      const std::optional<std::string> sealed_value = sealed::SealValue(
          key, e.section, e.name,
          data ? sealed::ReadCardLayout(fresh, e.name) : sealed::CardLayout{}, *plain);
      // Copied, then wiped: a short text moved out of a string stays behind in it.
      if (e.first) sealed_values.values.push_back({e.section, e.name, *plain});
      SecureWipe(*plain);
      if (!sealed_value) return false;
      entries[data ? 0 : 1].emplace_back(e.entry_key, *sealed_value);
      return true;
    });
    if (!sealed_all) {
      declined = UpgradeOutcome::kSealFailed;
      return false;
    }
    batch.ReplaceSectionEntries(sec::kData, std::move(entries[0]));
    batch.ReplaceSectionEntries(sec::kSerial, std::move(entries[1]));
    if (!result.foreign.empty()) {
      declined = UpgradeOutcome::kForeignCards;
      return false;
    }
    // Made of the file as it is under the lock, the one the batch is built from.
    copied = fileio::CopyVerified(store.StoreFilePath(), copy_path);
    if (!copied) {
      declined = UpgradeOutcome::kCopyFailed;
      return false;
    }
    return true;
  };
  const auto written = [&] {
    result.unverified = ReadBackDifferences(store.StoreFilePath(), header, key, sealed_values.values);
    if (!result.unverified.empty()) {
      result.copy = ClassicCopyFate::kKept;
    } else if (!fileio::OverwriteAndRemove(copy_path)) {
      result.copy = ClassicCopyFate::kNotRemoved;
    }
  };

  switch (store.ApplyBuilt(build, written)) {
    case CardStore::Built::kWritten:
      state.StoreKey = std::move(key);
      result.outcome = UpgradeOutcome::kUpgraded;
      return result;
    case CardStore::Built::kDeclined: result.outcome = declined; break;
    case CardStore::Built::kNotWritten: result.outcome = UpgradeOutcome::kNotWritten; break;
  }
  // The store is still the classic file this copies; no copy of it is left lying about.
  if (copied) fileio::OverwriteAndRemove(copy_path);
  if (result.outcome != UpgradeOutcome::kForeignCards) result.foreign.clear();
  return result;
}

std::uint32_t MachineIterations() { return sealed::CalibrateIterations(); }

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

void FinishInterruptedUpgrade(const CardStore& store, const sealed::StoreKey& key,
                              std::string_view password, Platform& platform) {
  const std::filesystem::path copy_path = ClassicCopyPath(store.StoreFilePath());
  std::error_code error;
  if (!std::filesystem::exists(copy_path, error)) return;
  // A classic store reads its cards under the password, a protected one under the key.
  const std::string_view store_password = key.empty() ? password : std::string_view();
  const CardStore copy(copy_path);
  bool same = copy.Condition() == StoreCondition::kReadable && !sealed::IsProtected(copy);
  if (same) {
    std::string stored = sealed::StoredClassicPassword(copy);
    same = stored == password;
    SecureWipe(stored);
  }
  // Each card of the copy, as a lookup reads it, against the same card of the store.
  same = same && sealed::ForEachCardSecret(copy, [&](const sealed::CardSecretEntry& e) {
    if (!e.first) return true;
    std::optional<std::string> before =
        e.section == sec::kData
            ? DecipherWhole(e.value, password, sealed::ReadCardLayout(copy, e.name).separator)
            : e.value;
    std::optional<std::string> now =
        sealed::ReadCardSecret(store, key, store_password, e.section, e.name);
    const bool equal = before && now && *before == *now;
    if (before) SecureWipe(*before);
    if (now) SecureWipe(*now);
    return equal;
  });
  if (same && fileio::OverwriteAndRemove(copy_path)) return;
  const std::string copy_name = copy_path.filename().string();
  const std::string warning =
      key.empty() ? "注意：" + copy_name + " 是一次没有完成的升级留下的原数据文件副本，其中的密码"
                    "只用固定的密钥加密，任何拿到这个文件的人都能从中读出它保存时的密码和所有密保卡。"
                  : CopyWarning(copy_name);
  platform.ShowMessage(warning + "\r\n请核对密保卡后，把这个副本移到安全的地方或删除。",
                       MsgButtons::kOk, MsgIcon::kWarning);
}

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
    AskWithTopSuspended(ctx, FailureText(result.outcome, copy_name, result.foreign),
                        MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  ctx.view.SetEnabled(kCmdUpgradeStore, false);
  SetStatus(ctx, " 数据文件已升级为强加密格式！");
  AskWithTopSuspended(ctx, SuccessText(result, copy_name), MsgButtons::kOk,
                      result.copy == ClassicCopyFate::kRemoved ? MsgIcon::kInformation
                                                               : MsgIcon::kWarning);
}

}  // namespace tessaly
