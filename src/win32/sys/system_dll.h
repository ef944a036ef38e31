#pragma once
// A system DLL loaded at the first use of one of its functions, from the system folder (never
// searched for beside the exe, nor any DLL it imports). Linked directly, a DLL is loaded with the
// exe, before the first window, together with every DLL it imports in turn.
#include <windows.h>

#include <string>

namespace tessaly::win32 {

inline HMODULE LoadSystemDll(const wchar_t* name) {
  // The DLL and every DLL it imports in turn from the system folder alone: a full path alone
  // leaves the DLL's own imports to the usual search, which begins in the exe's folder.
  if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  // A system without the search flags (Windows 7 before KB2533623) refuses them as an invalid
  // parameter; any other failure is the DLL's own.
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

// Once at the start, before any DLL is loaded at run time: every later load in the process that
// names no folder, the program's own and those that system DLLs make for it, looks in the system
// folder alone, never beside the exe. Looked up, as the function exists from Windows 8 on (Windows
// 7 with KB2533623); without it the loads above still name their folder.
inline void RestrictDllSearchToSystemFolder() {
  using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return;
  const auto set_directories = reinterpret_cast<SetDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (set_directories) set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The entry point; nullptr when the DLL or the entry is missing. Callers keep it in a static.
template <typename Fn>
Fn* SystemEntry(const wchar_t* dll, const char* name) {
  const HMODULE module = LoadSystemDll(dll);
  if (!module) return nullptr;
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace tessaly::win32
