#include "win32/app/deferred_dll.h"

#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include "win32/sys/system_dll.h"

namespace tessaly::win32::deferred {

namespace {

BOOL NotFound() {
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND hwnd, const wchar_t* verb, const wchar_t* file,
                        const wchar_t* parameters, const wchar_t* directory, int show) {
  static auto* const entry =
      SystemEntry<decltype(::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  if (!entry) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
  return entry(hwnd, verb, file, parameters, directory, show);
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, wchar_t* path) {
  static auto* const entry =
      SystemEntry<decltype(::SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
  if (!entry) return E_FAIL;
  return entry(hwnd, csidl, token, flags, path);
}

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
  static auto* const entry =
      SystemEntry<decltype(::GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!entry) return NotFound();
  return entry(ofn);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
  static auto* const entry =
      SystemEntry<decltype(::GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
  if (!entry) return NotFound();
  return entry(ofn);
}

BOOL CryptProtectData(DATA_BLOB* in, const wchar_t* description, DATA_BLOB* entropy, void* reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  static auto* const entry =
      SystemEntry<decltype(::CryptProtectData)>(L"crypt32.dll", "CryptProtectData");
  if (!entry) return NotFound();
  return entry(in, description, entropy, reserved, prompt, flags, out);
}

BOOL CryptUnprotectData(DATA_BLOB* in, wchar_t** description, DATA_BLOB* entropy, void* reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  static auto* const entry =
      SystemEntry<decltype(::CryptUnprotectData)>(L"crypt32.dll", "CryptUnprotectData");
  if (!entry) return NotFound();
  return entry(in, description, entropy, reserved, prompt, flags, out);
}

BOOL WTSRegisterSessionNotification(HWND hwnd, DWORD flags) {
  static auto* const entry = SystemEntry<decltype(::WTSRegisterSessionNotification)>(
      L"wtsapi32.dll", "WTSRegisterSessionNotification");
  if (!entry) return NotFound();
  return entry(hwnd, flags);
}

BOOL WTSUnRegisterSessionNotification(HWND hwnd) {
  static auto* const entry = SystemEntry<decltype(::WTSUnRegisterSessionNotification)>(
      L"wtsapi32.dll", "WTSUnRegisterSessionNotification");
  if (!entry) return NotFound();
  return entry(hwnd);
}

HRESULT CoInitializeEx(void* reserved, DWORD apartment) {
  static auto* const entry =
      SystemEntry<decltype(::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
  if (!entry) return E_FAIL;
  return entry(reserved, apartment);
}

LRESULT LresultFromObject(REFIID riid, WPARAM wp, IUnknown* object) {
  static auto* const entry =
      SystemEntry<decltype(::LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
  if (!entry) return 0;
  return entry(riid, wp, object);
}

HRESULT AccessibleObjectFromWindow(HWND hwnd, DWORD object_id, REFIID riid, void** object) {
  static auto* const entry = SystemEntry<decltype(::AccessibleObjectFromWindow)>(
      L"oleacc.dll", "AccessibleObjectFromWindow");
  if (!entry) return E_FAIL;
  return entry(hwnd, object_id, riid, object);
}

BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
  static auto* const entry =
      SystemEntry<decltype(::SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
  if (!entry) return nullptr;
  return entry(text, length);
}

}  // namespace tessaly::win32::deferred
