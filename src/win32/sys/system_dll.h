#pragma once
// A system DLL loaded at the first use of one of its functions, from the system folder by its full
// path (never searched for beside the exe). Linked directly, a DLL is loaded with the exe, before
// the first window, together with every DLL it imports in turn.
#include <windows.h>

#include <string>

namespace tessaly::win32 {

inline HMODULE LoadSystemDll(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

// The entry point; nullptr when the DLL or the entry is missing. Callers keep it in a static.
template <typename Fn>
Fn* SystemEntry(const wchar_t* dll, const char* name) {
  const HMODULE module = LoadSystemDll(dll);
  if (!module) return nullptr;
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace tessaly::win32
