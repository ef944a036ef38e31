#pragma once
// Entry points of system DLLs that the first window does not need, loaded at their first use.
// Linked directly, shell32 and comdlg32 bring a dozen more DLLs into every start (shlwapi, shcore,
// winspool, compstui, ...), crypt32 is needed only when an automatic login value is stored, and
// wtsapi32 only once the main window is up. oleacc, ole32 and oleaut32 serve a screen reader
// alone: they are loaded when one first asks the grid for its accessible object.
// Each DLL is loaded from the system folder by its full path, never searched for beside the exe.
#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <dpapi.h>
#include <ole2.h>

namespace tessaly::win32::deferred {

// As the functions of the same names; when the DLL or the entry cannot be had, they fail as the
// originals fail (ERROR_PROC_NOT_FOUND as the last error, E_FAIL, or a result of 0).
HINSTANCE ShellExecuteW(HWND hwnd, const wchar_t* verb, const wchar_t* file,
                        const wchar_t* parameters, const wchar_t* directory, int show);
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, wchar_t* path);
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
BOOL CryptProtectData(DATA_BLOB* in, const wchar_t* description, DATA_BLOB* entropy, void* reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
BOOL WTSRegisterSessionNotification(HWND hwnd, DWORD flags);
BOOL WTSUnRegisterSessionNotification(HWND hwnd);
BOOL CryptUnprotectData(DATA_BLOB* in, wchar_t** description, DATA_BLOB* entropy, void* reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
HRESULT CoInitializeEx(void* reserved, DWORD apartment);
// 0 (no object) when oleacc cannot be had.
LRESULT LresultFromObject(REFIID riid, WPARAM wp, IUnknown* object);
HRESULT AccessibleObjectFromWindow(HWND hwnd, DWORD object_id, REFIID riid, void** object);
// nullptr when oleaut32 cannot be had, as when out of memory.
BSTR SysAllocStringLen(const wchar_t* text, UINT length);

}  // namespace tessaly::win32::deferred
