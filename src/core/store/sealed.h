#pragma once
// The protected store format. The password is never stored in any form: a 32-byte key is derived
// from it with PBKDF2-HMAC-SHA256 over a random salt, and every secret value (a card's cells, its
// serial) is sealed with AES-256-GCM under that key, a fresh nonce per value, with the value's
// section and card name, and for the cells the card's layout, bound as associated data. [配置]
// holds:
//   加密格式 = kFormatName              (its presence makes the store protected)
//   密钥盐   = 32 hex digits             (the 16-byte salt)
//   迭代次数 = decimal count             (kMinIterations..kMaxIterations)
//   密码校验 = a sealed value of a fixed text (tells a wrong password from damaged data, and
//              which form the store is in)
//   卡片校验 = a seal over every entry of the seven card sections (the card set as a whole)
//   密码     = kClassicDecoy             (what an older program reads as a password nobody can type)
// A sealed value is kSealedPrefix followed by base64 of nonce, cipher text and tag.
//
// Stores of the first form (made before the layout, the empty values and the card set were
// sealed) open as they are; the login brings them to the current form under a new salt
// (BringToCurrentForm in core/app/password_change.h), and until then their cards take no write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/card_store.h"
#include "core/store/store_key.h"

namespace tessaly {
class ProfileDocument;
}

namespace tessaly::sealed {

inline constexpr const char kFormatName[] = "PBKDF2-SHA256/AES-256-GCM";
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::uint32_t kMinIterations = 600000;
// About a minute of derivation on a slow machine: a larger count is a damaged or hostile file.
inline constexpr std::uint32_t kMaxIterations = 100000000;
// No classic value starts so: a cipher text starts with a hex digit, and the marker is checked
// before any value is read anyway.
inline constexpr const char kSealedPrefix[] = "$gcm$";

// The forms of a protected store. The check value's plain text says which one a store is in; only
// the key makes a check value, so a store of the current form cannot be passed off as one of the
// first by deleting its card-set seal or by putting values of the first form into it.
//   kFirstForm: a value is bound to its section and card name; an empty value reads as empty.
//   kCurrentForm: a card's cells are bound to its layout too, every card has a sealed serial (an
//   empty or missing value is damage), and 卡片校验 seals the card set.
inline constexpr int kFirstForm = 1;
inline constexpr int kCurrentForm = 2;

// Where the loader places a card's cells: its 行数, 列数 and 分隔符 as the card view reads them
// (missing or empty: 10, 8 and ","). Bound into the sealed cells, so that a changed layout, which
// would show the same cells in other places, makes them not open.
struct CardLayout {
  std::int32_t rows = 10;
  std::int32_t cols = 8;
  std::string separator = ",";
};
CardLayout ReadCardLayout(const CardStore& store, std::string_view name);
CardLayout ReadCardLayout(const ProfileDocument& doc, std::string_view name);

// The classic [配置] 密码 of a protected store: the cipher text under the fixed key of a text that
// starts with a GBK lead byte followed by 0x7F, which is no trail byte. No text typed into a box
// converts to such bytes, so the classic login check refuses every password, the empty one too.
std::string ClassicDecoy();
// What ClassicDecoy deciphers to under the fixed key.
std::string ClassicDecoyPlain();

enum class HeaderStatus {
  kOk,
  kUnknownFormat,  // 加密格式 holds a name this program does not know (a newer format)
  kBadSalt,
  kBadIterations,
  kBadCheck,
};

// A classic store's password: its [配置] 密码 deciphered under the fixed key ("" when missing).
// The cipher text read is wiped (it gives the password away as surely); the caller wipes the
// result.
std::string StoredClassicPassword(const CardStore& store);

// Whether [配置] has a 加密格式 entry (whatever it holds).
bool IsProtected(const CardStore& store);
// Whether a session's key and password fit the store as it is now: on a protected store the key
// opens its check value, on a classic one [配置] 密码 deciphers to the password. A restore can put
// a store of the other format, or of this one under another password, in place while the program
// runs; cards written under the running key or password would then be lost to every later run.
bool KeyFitsStore(const CardStore& store, const StoreKey& key, std::string_view password);
// Told when a card write is refused for that: the restart reads the store afresh.
inline constexpr const char kFormatChangedMessage[] =
    "数据文件已被替换为另一种格式（例如恢复了备份），请重新启动软件后再修改！";
inline constexpr const char kStoreReplacedMessage[] =
    "数据文件已被替换（例如恢复了用另一个密码保存的备份），请重新启动软件后再修改！";
// Told instead when the store cannot be read at all now: nothing was changed.
inline constexpr const char kUnreadableNowMessage[] = "无法读取数据文件，没有做任何修改！";
// The one of the two that fits: the format changed, or the store is of the same format under
// another password.
const char* KeyMismatchMessage(const CardStore& store, const StoreKey& key);
// The form of a protected store as key opens its check value; nullopt for a classic store or a
// key that does not open it.
std::optional<int> StoreForm(const CardStore& store, const StoreKey& key);
// Reads and bounds the settings; header is filled only for kOk.
HeaderStatus ReadHeader(const CardStore& store, Header& header);
// The user's message for a header that cannot be used.
std::string HeaderMessage(HeaderStatus status);

enum class UnlockResult { kOk, kWrongPassword, kFailed };
// Derives the key of password and opens the check value with it. kWrongPassword when the check
// does not open (a damaged check value or salt reads so too); kFailed when the platform's
// derivation fails.
UnlockResult Unlock(std::string_view password, const Header& header, StoreKey& key);

// A new salt and check value for password with this count, and the key they give. False when the
// platform's random source or derivation fails.
bool NewHeader(std::string_view password, std::uint32_t iterations, Header& header,
               StoreKey& key);
// The five [配置] entries of header (the decoy 密码 included), added to batch, and key (the one
// NewHeader gave with header) as the key the batch seals the card set with. key must outlive the
// batch's Apply.
void WriteHeader(StoreBatch& batch, const Header& header, const StoreKey& key);
// Whether key carries settings a new header may have: a salt of kSaltBytes, a count within
// kMinIterations..kMaxIterations, and a check value of the current form that the key opens (the
// key and its settings belong together, as NewHeader makes them).
bool SettingsAllowed(const StoreKey& key);
// The count that makes one derivation take about target_ms here, never below kMinIterations nor
// above kMaxIterations.
std::uint32_t CalibrateIterations(int target_ms = 500);

// Seals plain as the value of card name in section, in the current form: prefix and base64.
// layout is the card's (ReadCardLayout, or what the same batch writes) and counts only for
// [数据]. nullopt when the platform fails (random source or cipher).
std::optional<std::string> SealValue(const StoreKey& key, std::string_view section,
                                     std::string_view name, const CardLayout& layout,
                                     std::string_view plain);
// The plain text of a sealed value of a store in form (StoreForm), or nullopt for anything else:
// another key, another card, section or layout, a changed, cut or lengthened value, a classic
// value, a value of the other form.
std::optional<std::string> OpenValue(const StoreKey& key, int form, std::string_view section,
                                     std::string_view name, const CardLayout& layout,
                                     std::string_view text);

// A card's secret value, [数据] or [序列号], in the store's format. With an empty key the store is
// classic: [数据] is the cipher text under password and [序列号] plain text, a missing entry the
// empty text. Otherwise both are sealed under key in the store's form, the cells bound to the
// card's layout as stored; in the current form a missing or empty value is damage. A value that
// does not open gives nullopt, which the callers tell the user as "数据错误！".
std::optional<std::string> ReadCardSecret(const CardStore& store, const StoreKey& key,
                                          std::string_view password, std::string_view section,
                                          std::string_view name);
// The value to store for plain, for a card of this layout; nullopt when sealing fails (the
// platform's random source).
std::optional<std::string> CardSecretValue(const StoreKey& key, std::string_view password,
                                           std::string_view section, std::string_view name,
                                           const CardLayout& layout, std::string_view plain);

// One entry of a card's secret value as the file holds it, for the changes that go over every
// card (the upgrade, the password change, the form change, the check of a classic copy).
struct CardSecretEntry {
  std::string_view section;      // sec::kData or sec::kSerial
  const std::string& entry_key;  // as written (blanks and tabs trimmed)
  const std::string& own;        // its name as a lookup reads it (ProfileDocument::KeyName)
  const std::string& name;       // the card list's spelling, the one its value is sealed under
  const std::string& value;      // as stored
  // Whether a lookup of the name finds this entry; a later one of the same name (other letter
  // case, other spaces) is in the file but no lookup reaches it.
  bool first;
};
// Every entry of [数据], then of [序列号], in file order, each once; a line without a name (an
// empty item in the card list that opens nothing) is not visited. The copies of the values it reads are wiped when it returns. visit
// returns false to stop; ForEachCardSecret then returns false too.
bool ForEachCardSecret(const CardStore& store,
                       const std::function<bool(const CardSecretEntry&)>& visit);

// Whether the card set of a protected store is as this program last wrote it.
enum class CardSetStatus {
  kSound,
  kOlderForm,  // a store of the first form has no seal over its card set
  kChanged,    // 卡片校验 is missing or does not fit the card sections: changed outside the program
};
CardSetStatus CheckCardSet(const CardStore& store, const StoreKey& key);
// Told once, at login, for kChanged.
// It names what the seal sees and what it cannot: a whole card set put back with its own seal (an
// older state of the store, an old backup) is a file the program once wrote, and the settings
// are not sealed.
inline constexpr const char kChangedOutsideMessage[] =
    "数据文件KWB.ini在本程序之外被修改过：密保卡的名称、数量、顺序、行列、行高列宽、分隔符或内容"
    "与本程序最后一次保存的不一致（例如被其他程序或他人改动过，或把部分密保卡换回了旧的内容）。\r\n\r\n"
    "能打开的密保卡照常显示，打不开的显示“数据错误！”。请逐张检查密保卡；"
    "如有疑问，请从备份恢复数据文件。\r\n\r\n"
    "注意：这项检查只看得出部分改动；把整个数据文件换回某个旧版本（例如旧的备份）无法察觉，"
    "各项设置（如自动锁定分钟数、剪切板清除秒数）也没有校验。";

// The step of every write of the store, run by CardStore::Apply under its write lock on the
// document read afresh: on a protected store a change of a card section or of the key settings
// (or a batch that carries a key) is made with the batch's key (StoreBatch::SealWith, which
// CardVault's transactions set), which must open the store's check value
// as it is before and after the change, else the write is refused; so is a change of the cards
// of a store of the first form under the key of its own salt (a batch that writes a new header
// brings it to the current form). After the change a missing serial is sealed empty and 卡片校验
// written for the new card set, unless the set was already changed outside the program before
// this write and the batch does not accept that (the next login tells the user).
// A change of anything else (settings, window place) needs no key.
class ProtectedWrite {
 public:
  // Before the batch's changes. False refuses the write.
  bool Begin(const ProfileDocument& doc, const StoreBatch& batch);
  // After them. False refuses the write (the document then holds changes the file must not).
  bool Finish(ProfileDocument& doc);

 private:
  const StoreBatch* batch_ = nullptr;
  bool covered_ = false;
  bool was_protected_ = false;
  bool was_sound_ = true;
};

// Base64 (RFC 4648, with padding). Decode is strict: nullopt for any character out of the
// alphabet, a wrong length or misplaced padding.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tessaly::sealed
