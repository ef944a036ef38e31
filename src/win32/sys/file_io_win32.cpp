#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "core/store/file_io.h"
#include "core/text/secure_wipe.h"

namespace tessaly::fileio {

namespace {

namespace fs = std::filesystem;

// FILETIME counts 100 ns steps from 1601-01-01; the stamps count nanoseconds from 1970.
constexpr std::int64_t kFileTimeToUnixEpoch = 116444736000000000LL;

std::int64_t Nanoseconds(LARGE_INTEGER t) { return (t.QuadPart - kFileTimeToUnixEpoch) * 100; }

class unique_handle {
 public:
  explicit unique_handle(HANDLE h) : h_(h) {}
  ~unique_handle() {
    if (valid()) ::CloseHandle(h_);
  }
  unique_handle(const unique_handle&) = delete;
  unique_handle& operator=(const unique_handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  bool Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

bool WriteFully(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Sets *fault, when asked for, to the thread's last error sorted; returns false so a failing path
// can end with it.
bool Failed(Fault* fault, DWORD error = ::GetLastError()) {
  if (fault) *fault = FaultOf(error);
  return false;
}

}  // namespace

Fault FaultOf(std::uint32_t system_code) {
  constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, not in every SDK
  switch (system_code) {
    case ERROR_SUCCESS: return {};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return {FaultKind::kInUse, system_code};
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED: return {FaultKind::kDenied, system_code};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded: return {FaultKind::kNoSpace, system_code};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {FaultKind::kNotFound, system_code};
    default: return {FaultKind::kOther, system_code};
  }
}

std::optional<Stamp> GetStamp(const fs::path& path) {
  // Opened for attributes only and shared every way, so it never stands in another writer's way.
  unique_handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    // A program that holds the file open without sharing may keep out even an open for
    // attributes; the folder's entry still tells the size and the time (no change time). The file
    // is there all the same: taking it for missing would make a first start of it.
    WIN32_FILE_ATTRIBUTE_DATA entry{};
    if (::GetLastError() != ERROR_SHARING_VIOLATION ||
        !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &entry) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::nullopt;
    }
    LARGE_INTEGER written{};
    written.LowPart = entry.ftLastWriteTime.dwLowDateTime;
    written.HighPart = static_cast<LONG>(entry.ftLastWriteTime.dwHighDateTime);
    return Stamp{(static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow,
                 Nanoseconds(written), 0};
  }
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(h.get(), FileStandardInfo, &standard, sizeof standard) ||
      standard.Directory) {
    return std::nullopt;
  }
  return Stamp{static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
               Nanoseconds(basic.LastWriteTime), Nanoseconds(basic.ChangeTime)};
}

std::int64_t NowNs() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  LARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = static_cast<LONG>(now.dwHighDateTime);
  return Nanoseconds(t);
}

std::optional<std::string> ReadAll(const fs::path& path, Fault* fault) {
  unique_handle h(::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!h.valid() || !::GetFileSizeEx(h.get(), &size)) {
    Failed(fault);
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);  // one more: the end is seen
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // The file grew. A resize would leave the bytes read so far in the block it frees: they
      // go into a larger text of their own and the old block is wiped.
      std::string larger(bytes.size() * 2 + 4096, '\0');
      larger.replace(0, filled, bytes, 0, filled);
      SecureWipe(bytes);
      bytes.swap(larger);
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - filled);
    if (!::ReadFile(h.get(), bytes.data() + filled, want, &got, nullptr)) {
      Failed(fault);
      SecureWipe(bytes);
      return std::nullopt;
    }
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessIsRunning(std::uint32_t pid) {
  unique_handle process(
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // No process has the id (a denied one exists, as the idle and system processes do).
  if (!process.valid()) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  // A process that has exited keeps its id while someone holds a handle to it.
  return ::WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0;
}

// LockFileEx's locks belong to the handle: a second handle of the same process is kept out as
// well, and the system lets a lock go when its process ends.
WriteLock LockForWriting(const fs::path& path, std::chrono::milliseconds wait, Fault* fault) {
  const fs::path lock_path = LockPathFor(path);
  HANDLE h = ::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Failed(fault);
    return WriteLock();
  }
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
  for (;;) {
    OVERLAPPED at{};
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      return WriteLock(reinterpret_cast<std::intptr_t>(h));
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION || ::GetTickCount64() >= deadline) {
      Failed(fault, error);
      break;
    }
    ::Sleep(5);
  }
  ::CloseHandle(h);
  return WriteLock();
}

void WriteLock::Release() {
  if (handle_ == kNone) return;
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  ::UnlockFileEx(h, 0, 1, 0, &at);
  ::CloseHandle(h);
  handle_ = kNone;
}

bool ReplaceAtomically(const fs::path& path, const std::string& bytes, Fault* fault) {
  const fs::path temp = TempPathFor(path);
  bool ok = false;
  DWORD error = ERROR_SUCCESS;
  {
    unique_handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return Failed(fault);
    ok = WriteFully(h.get(), bytes.data(), bytes.size());
    ok = ok && ::FlushFileBuffers(h.get());
    if (!ok) error = ::GetLastError();
    ok = h.Close() && ok;
    if (!ok && error == ERROR_SUCCESS) error = ::GetLastError();
  }
  // A virus scanner or indexer may hold the store open for a moment without sharing delete.
  for (int attempt = 1; ok; ++attempt) {
    if (::MoveFileExW(temp.c_str(), path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      break;
    }
    error = ::GetLastError();
    ok = attempt < 5 && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED);
    if (ok) ::Sleep(DWORD{20} * static_cast<DWORD>(attempt));
  }
  if (!ok) {
    // The new file was written in the store's folder, so a refused rename over a store that is
    // not read-only means another program holds it (open with delete sharing, as a scanner
    // does): in use, not denied.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
      error = ERROR_SHARING_VIOLATION;
    }
    ::DeleteFileW(temp.c_str());
    return Failed(fault, error);
  }
  return true;
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr Fault kNotLone{FaultKind::kNotLoneFile, 0};

// One plain file on a disk under one name: no reparse point (a symbolic link, a junction), no
// folder or device, no second hard link.
bool Lone(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) return false;
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  return (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1;
}

// The link itself is opened, never what it points to.
HANDLE OpenNotFollowing(const fs::path& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Marks the file of this handle for deletion; it goes when the last handle to it closes.
bool DeleteThrough(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool IsLoneFile(const fs::path& path) {
  const unique_handle h(OpenNotFollowing(path, FILE_READ_ATTRIBUTES));
  return h.valid() && Lone(h.get());
}

Removal OverwriteAndRemoveFile(const fs::path& path) {
  Removal removal;
  unique_handle h(OpenNotFollowing(path, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (Missing(error)) {
      removal.overwritten = removal.removed = true;
      return removal;
    }
    removal.fault = FaultOf(error);
    // A file that may not be written is still deleted when it is a lone one and may be.
    unique_handle only_delete(OpenNotFollowing(path, DELETE | FILE_READ_ATTRIBUTES));
    if (!only_delete.valid()) return removal;
    if (!Lone(only_delete.get())) {
      removal.fault = kNotLone;
      return removal;
    }
    removal.removed = DeleteThrough(only_delete.get());
    if (!removal.removed) removal.fault = FaultOf(::GetLastError());
    if (!only_delete.Close()) removal.removed = false;
    return removal;
  }
  if (!Lone(h.get())) {
    removal.fault = kNotLone;
    return removal;
  }
  LARGE_INTEGER size{};
  bool ok = ::GetFileSizeEx(h.get(), &size) != 0;
  const std::string zeros(4096, '\0');
  for (LONGLONG left = size.QuadPart; ok && left > 0;) {
    const std::size_t n =
        left < static_cast<LONGLONG>(zeros.size()) ? static_cast<std::size_t>(left) : zeros.size();
    ok = WriteFully(h.get(), zeros.data(), n);
    left -= static_cast<LONGLONG>(n);
  }
  ok = ok && ::FlushFileBuffers(h.get());
  if (!ok) Failed(&removal.fault);
  removal.overwritten = ok;
  // Through the handle that overwrote: the file deleted is the one whose bytes are zeros.
  removal.removed = DeleteThrough(h.get());
  if (!removal.removed && removal.fault.kind == FaultKind::kNone) Failed(&removal.fault);
  if (!h.Close()) removal.removed = false;
  if (!removal.done() && removal.fault.kind == FaultKind::kNone) {
    removal.fault = Fault{FaultKind::kOther, 0};
  }
  return removal;
}

}  // namespace tessaly::fileio
