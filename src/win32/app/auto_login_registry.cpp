#include "win32/app/auto_login_registry.h"

#include <windows.h>
#include <wincrypt.h>

#include <optional>

#include "core/store/cipher.h"
#include "core/text/gbk.h"
#include "win32/app/deferred_dll.h"
#include "win32/app/handles.h"

namespace tessaly::win32 {

namespace {

// Binds the protected value to this purpose: another program's DPAPI blob of the same user does
// not unprotect here.
constexpr char kEntropy[] = "Tessaly automatic login";

DATA_BLOB Blob(const void* data, std::size_t size) {
  return {static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

std::optional<std::wstring> ReadDefaultValue() {
  unique_hkey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKowabKeyPath, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), bytes / sizeof(wchar_t)));
  return text;
}

bool HasDefaultValue() {
  unique_hkey key;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_CURRENT_USER, kKowabKeyPath, 0, KEY_QUERY_VALUE, key.put());
  if (opened != ERROR_SUCCESS) return opened != ERROR_FILE_NOT_FOUND;
  return RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr) !=
         ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::string ProtectForUser(std::string_view plain) {
  DATA_BLOB in = Blob(plain.data(), plain.size());
  DATA_BLOB entropy = Blob(kEntropy, sizeof(kEntropy) - 1);
  DATA_BLOB out{};
  if (!deferred::CryptProtectData(&in, L"Tessaly", &entropy, nullptr, nullptr,
                                  CRYPTPROTECT_UI_FORBIDDEN, &out))
    return {};
  unique_hlocal owned(out.pbData);
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
}

std::optional<std::string> UnprotectForUser(std::string_view hex) {
  std::optional<std::string> bytes = hex.empty() ? std::nullopt : HexToBytes(hex);
  if (!bytes) return std::nullopt;
  DATA_BLOB in = Blob(bytes->data(), bytes->size());
  DATA_BLOB entropy = Blob(kEntropy, sizeof(kEntropy) - 1);
  DATA_BLOB out{};
  if (!deferred::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr,
                                    CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  unique_hlocal owned(out.pbData);
  std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The password: LocalFree leaves the bytes in the freed block.
  SecureZeroMemory(out.pbData, out.cbData);
  return plain;
}

AutoLoginText RegistryAutoLogin::Read() {
  const std::optional<std::wstring> stored = ReadDefaultValue();
  if (!stored) return {};
  // Hex digits and commas only, so the narrowing keeps every character that matters.
  std::string hex;
  hex.reserve(stored->size());
  for (wchar_t c : *stored) hex += c < 0x80 ? static_cast<char>(c) : '?';
  if (std::optional<std::string> plain = UnprotectForUser(hex)) return {std::move(*plain), false};
  // The protected form has no commas, so the two cannot be taken for each other.
  if (IsCipherTextForm(hex)) return {std::move(hex), true};
  return {};
}

bool RegistryAutoLogin::Write(std::string_view value) {
  const std::string hex = ProtectForUser(value);
  if (hex.empty()) return false;
  const std::wstring text(hex.begin(), hex.end());
  unique_hkey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKowabKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryAutoLogin::Delete() {
  {
    unique_hkey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKowabKeyPath, 0, KEY_SET_VALUE, key.put()) ==
        ERROR_SUCCESS) {
      if (RegDeleteValueW(key.get(), nullptr) == ERROR_SUCCESS) return true;
    }
  }
  // No value to delete: the key itself goes, as the profile rules say. Whether that works or
  // not, what counts is that no value is left.
  RegDeleteKeyW(HKEY_CURRENT_USER, kKowabKeyPath);
  return !HasDefaultValue();
}

}  // namespace tessaly::win32
