#include "win32/app/single_instance.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/instance_name.h"
#include "win32/app/login_window.h"
#include "win32/app/main_window.h"

namespace tessaly::win32 {

namespace {

namespace fs = std::filesystem;

// A second start looks this long for the first one's window (the first may still be between its
// login window and its main window); a restart waits this long for the old process to end.
constexpr ULONGLONG kFindWindowMs = 5000;
constexpr ULONGLONG kRestartWaitMs = 15000;
constexpr DWORD kPollMs = 50;

// The folder's path as the file system keeps it: short 8.3 names, links and another letter case
// all give one path. Falls back to the full path by name.
std::wstring FullStorePath(const fs::path& store) {
  const fs::path folder = store.has_parent_path() ? store.parent_path() : fs::path(L".");
  std::wstring folder_text;
  unique_handle dir(CreateFileW(folder.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (dir.get() == INVALID_HANDLE_VALUE) dir.release();
  if (dir) {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
      const DWORD n =
          GetFinalPathNameByHandleW(dir.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) break;
      if (n < buf.size()) {
        folder_text.assign(buf.data(), n);
        break;
      }
      buf.resize(n + 1);
    }
  }
  if (folder_text.empty()) {
    std::vector<wchar_t> buf(MAX_PATH);
    DWORD n = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n >= buf.size()) {
      buf.resize(n + 1);
      n = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    }
    folder_text = n > 0 && n < buf.size() ? std::wstring(buf.data(), n) : folder.wstring();
  }
  return folder_text + L"\\" + store.filename().wstring();
}

std::wstring NameOf(const fs::path& store) {
  const std::wstring full = FullStorePath(store);
  const std::u16string_view text(reinterpret_cast<const char16_t*>(full.data()), full.size());
  const std::string name = InstanceName(text, PathRules::kWindows);
  return std::wstring(name.begin(), name.end());  // ASCII
}

// MAKEINTATOM for the W functions (the macro gives the ANSI type without UNICODE).
LPCWSTR AtomName(ATOM atom) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)); }

struct FirstWindowSearch {
  ATOM mark;
  DWORD self;
  HWND main = nullptr;
  HWND login = nullptr;
};

BOOL CALLBACK CollectFirstWindow(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<FirstWindowSearch*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t cls[32] = {};
  if (!GetClassNameW(window, cls, 32)) return TRUE;
  const bool main = lstrcmpW(cls, kMainClassName) == 0;
  if (!main && lstrcmpW(cls, kLoginClassName) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const auto marked = reinterpret_cast<std::uintptr_t>(GetPropW(window, AtomName(search.mark)));
  if (pid == search.self || marked != pid) return TRUE;
  (main ? search.main : search.login) = window;
  return TRUE;
}

// The first instance's main window, else its login window; null while it shows neither.
HWND FindFirstWindow(const std::wstring& name) {
  const ATOM mark = GlobalFindAtomW(name.c_str());
  if (mark == 0) return nullptr;
  FirstWindowSearch search{mark, GetCurrentProcessId()};
  EnumWindows(CollectFirstWindow, reinterpret_cast<LPARAM>(&search));
  return search.main ? search.main : search.login;
}

void BringForward(HWND first) {
  DWORD pid = 0;
  GetWindowThreadProcessId(first, &pid);
  // Lets the first instance take the foreground itself as well, should it activate a window.
  AllowSetForegroundWindow(pid);
  // Asynchronous, so a first instance that does not answer cannot hold this one up.
  if (IsIconic(first)) ShowWindowAsync(first, SW_RESTORE);
  // A window it opened from the main window (the editor, a setting) is where the user was.
  HWND target = GetLastActivePopup(first);
  if (!target || !IsWindowVisible(target)) target = first;
  SetForegroundWindow(target);
}

}  // namespace

bool StartedAsRestart() {
  // Read by hand: CommandLineToArgvW would bring shell32 into every start.
  const std::wstring_view line(GetCommandLineW());
  const std::wstring_view name(kRestartSwitch);
  return CommandLineHasSwitch(
      std::u16string_view(reinterpret_cast<const char16_t*>(line.data()), line.size()),
      std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
}

SingleInstance::SingleInstance(const fs::path& store) : name_(NameOf(store)) {}

SingleInstance::~SingleInstance() {
  if (mark_) GlobalDeleteAtom(mark_);
  // The mutex stays owned until the process has ended, so a next instance cannot start while
  // this one still finishes; the system then hands it over as abandoned.
  mutex_.release();
}

bool SingleInstance::TakeOrRaiseFirst(bool restarted) {
  mutex_.reset(CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str()));
  // The name is taken by an object of another kind: no instance can be found, and the store's
  // write lock still keeps every write whole, so the program runs.
  if (!mutex_) return true;
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG patience = restarted ? kRestartWaitMs : kFindWindowMs;
  for (;;) {
    const DWORD got = WaitForSingleObject(mutex_.get(), kPollMs);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
      mark_ = GlobalAddAtomW(name_.c_str());
      return true;
    }
    if (got == WAIT_FAILED) return true;
    const bool waited_out = GetTickCount64() - start >= patience;
    if (!restarted || waited_out) {
      if (HWND first = FindFirstWindow(name_)) {
        BringForward(first);
        return false;
      }
    }
    if (waited_out) return false;
  }
}

void SingleInstance::MarkWindow(HWND window) const {
  if (mark_ && window) {
    SetPropW(window, AtomName(mark_),
             reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(GetCurrentProcessId())));
  }
}

}  // namespace tessaly::win32
