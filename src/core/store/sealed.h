#pragma once
// The protected store format. The password is never stored in any form: a 32-byte key is derived
// from it with PBKDF2-HMAC-SHA256 over a random salt, and every secret value (a card's cells, its
// serial) is sealed with AES-256-GCM under that key, a fresh nonce per value, with the value's
// section and card name bound as associated data. [配置] holds:
//   加密格式 = kFormatName              (its presence makes the store protected)
//   密钥盐   = 32 hex digits             (the 16-byte salt)
//   迭代次数 = decimal count             (kMinIterations..kMaxIterations)
//   密码校验 = a sealed value of a fixed text (tells a wrong password from damaged data)
//   密码     = kClassicDecoy             (what an older program reads as a password nobody can type)
// A sealed value is kSealedPrefix followed by base64 of nonce, cipher text and tag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/card_store.h"
#include "core/store/store_key.h"

namespace tessaly::sealed {

inline constexpr const char kFormatName[] = "PBKDF2-SHA256/AES-256-GCM";
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::uint32_t kMinIterations = 600000;
// About a minute of derivation on a slow machine: a larger count is a damaged or hostile file.
inline constexpr std::uint32_t kMaxIterations = 100000000;
// No classic value starts so: a cipher text starts with a hex digit, and the marker is checked
// before any value is read anyway.
inline constexpr const char kSealedPrefix[] = "$gcm$";

// The classic [配置] 密码 of a protected store: the cipher text under the fixed key of a text that
// starts with a GBK lead byte followed by 0x7F, which is no trail byte. No text typed into a box
// converts to such bytes, so the classic login check refuses every password, the empty one too.
std::string ClassicDecoy();
// What ClassicDecoy deciphers to under the fixed key.
std::string ClassicDecoyPlain();

// The key-derivation settings of a protected store.
struct Header {
  std::string salt;  // kSaltBytes raw bytes
  std::uint32_t iterations = 0;
  std::string check;  // the sealed check value as stored
};

enum class HeaderStatus {
  kOk,
  kUnknownFormat,  // 加密格式 holds a name this program does not know (a newer format)
  kBadSalt,
  kBadIterations,
  kBadCheck,
};

// Whether [配置] has a 加密格式 entry (whatever it holds).
bool IsProtected(const CardStore& store);
// Whether a session's key fits the store as it is now: a key for a protected store, none for a
// classic one. A restore can put a store of the other format in place while the program runs;
// cards written under the running format would then be lost to every later run.
bool KeyFitsStore(const CardStore& store, const StoreKey& key);
// Told when a card write is refused for that: the restart reads the store afresh.
inline constexpr const char kFormatChangedMessage[] =
    "数据文件已被替换为另一种格式（例如恢复了备份），请重新启动软件后再修改！";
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
// The five [配置] entries of header (the decoy 密码 included), added to batch.
void WriteHeader(StoreBatch& batch, const Header& header);
// The count that makes one derivation take about target_ms here, never below kMinIterations nor
// above kMaxIterations.
std::uint32_t CalibrateIterations(int target_ms = 500);

// Seals plain as the value of card name in section: prefix and base64. nullopt when the
// platform fails (random source or cipher).
std::optional<std::string> SealValue(const StoreKey& key, std::string_view section,
                                     std::string_view name, std::string_view plain);
// The plain text of a sealed value, or nullopt for anything else: another key, another card or
// section, a changed, cut or lengthened value, a classic value.
std::optional<std::string> OpenValue(const StoreKey& key, std::string_view section,
                                     std::string_view name, std::string_view text);

// A card's secret value, [数据] or [序列号], in the store's format. With an empty key the store is
// classic: [数据] is the cipher text under password and [序列号] plain text. Otherwise both are
// sealed under key. A missing entry reads as the empty text; a sealed value that does not open
// gives nullopt, which the callers tell the user as "数据错误！".
std::optional<std::string> ReadCardSecret(const CardStore& store, const StoreKey& key,
                                          std::string_view password, std::string_view section,
                                          std::string_view name);
// The value to store for plain; nullopt when sealing fails (the platform's random source).
std::optional<std::string> CardSecretValue(const StoreKey& key, std::string_view password,
                                           std::string_view section, std::string_view name,
                                           std::string_view plain);

// Base64 (RFC 4648, with padding). Decode is strict: nullopt for any character out of the
// alphabet, a wrong length or misplaced padding.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tessaly::sealed
