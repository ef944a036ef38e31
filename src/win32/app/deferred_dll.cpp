#include "win32/app/deferred_dll.h"

#include <shellapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <string>

namespace tessaly::win32::deferred {

namespace {

HMODULE LoadSystemDll(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

// The entry point, looked up once per name; nullptr when the DLL or the entry is missing.
template <typename Fn>
Fn* Entry(const wchar_t* dll, const char* name) {
  const HMODULE module = LoadSystemDll(dll);
  if (!module) return nullptr;
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

BOOL NotFound() {
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND hwnd, const wchar_t* verb, const wchar_t* file,
                        const wchar_t* parameters, const wchar_t* directory, int show) {
  static auto* const entry = Entry<decltype(::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  if (!entry) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
  return entry(hwnd, verb, file, parameters, directory, show);
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, wchar_t* path) {
  static auto* const entry =
      Entry<decltype(::SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
  if (!entry) return E_FAIL;
  return entry(hwnd, csidl, token, flags, path);
}

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
  static auto* const entry =
      Entry<decltype(::GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!entry) return NotFound();
  return entry(ofn);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
  static auto* const entry =
      Entry<decltype(::GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
  if (!entry) return NotFound();
  return entry(ofn);
}

BOOL CryptProtectData(DATA_BLOB* in, const wchar_t* description, DATA_BLOB* entropy, void* reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  static auto* const entry =
      Entry<decltype(::CryptProtectData)>(L"crypt32.dll", "CryptProtectData");
  if (!entry) return NotFound();
  return entry(in, description, entropy, reserved, prompt, flags, out);
}

BOOL CryptUnprotectData(DATA_BLOB* in, wchar_t** description, DATA_BLOB* entropy, void* reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  static auto* const entry =
      Entry<decltype(::CryptUnprotectData)>(L"crypt32.dll", "CryptUnprotectData");
  if (!entry) return NotFound();
  return entry(in, description, entropy, reserved, prompt, flags, out);
}

BOOL WTSRegisterSessionNotification(HWND hwnd, DWORD flags) {
  static auto* const entry = Entry<decltype(::WTSRegisterSessionNotification)>(
      L"wtsapi32.dll", "WTSRegisterSessionNotification");
  if (!entry) return NotFound();
  return entry(hwnd, flags);
}

BOOL WTSUnRegisterSessionNotification(HWND hwnd) {
  static auto* const entry = Entry<decltype(::WTSUnRegisterSessionNotification)>(
      L"wtsapi32.dll", "WTSUnRegisterSessionNotification");
  if (!entry) return NotFound();
  return entry(hwnd);
}

}  // namespace tessaly::win32::deferred
