#pragma once
// File primitives of the platform (POSIX or Win32 implementation, chosen by the build).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessaly::fileio {

// Why a primitive failed, as the user is told it: the system's error sorted into what the user
// can act on.
enum class FaultKind {
  kNone,
  kInUse,     // another program holds the file (a sharing or lock violation), or its write lock
  kDenied,    // the file or its folder is read-only, or may not be opened so
  kNoSpace,   // the disk or the user's quota is full
  kNotFound,  // the file or its folder is not there
  kNotLoneFile,  // not one plain file: a link, a reparse point, a folder, or a file of more names
  kOther,
};
struct Fault {
  FaultKind kind = FaultKind::kNone;
  std::uint32_t code = 0;  // the system's error number (errno, GetLastError); 0 when none
  bool operator==(const Fault&) const = default;
};
// The platform's error number sorted (errno on POSIX, a Win32 error code on Windows).
Fault FaultOf(std::uint32_t system_code);
// The reason in the user's words, one sentence ("" for kNone).
std::string FaultReason(const Fault& fault);

// Each primitive that can fail takes an optional `fault`, set to why when it fails and left as
// it is when it succeeds.

// Times are nanoseconds since 1970-01-01 UTC.
struct Stamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  // Time of the last change to the file's contents or metadata, which no tool can set back (a
  // copy that keeps the old modification time still moves it); 0 where the platform has none.
  std::int64_t change_ns = 0;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> GetStamp(const std::filesystem::path& path);
// The wall clock that stamps are taken from, in the same unit and epoch.
std::int64_t NowNs();
// The whole file as bytes; nullopt when it cannot be read (missing included).
std::optional<std::string> ReadAll(const std::filesystem::path& path, Fault* fault = nullptr);
// Writes a temporary file in the same folder, flushes it to disk and renames it over path.
// On failure the old file is left as it was and the temporary file is removed.
bool ReplaceAtomically(const std::filesystem::path& path, const std::string& bytes,
                       Fault* fault = nullptr);
// The temporary file ReplaceAtomically uses for path in this process.
std::filesystem::path TempPathFor(const std::filesystem::path& path);
// The id of this process (the platform's), which names its temporary files.
std::uint32_t CurrentProcessId();
// Whether a process of this id runs now (one that has exited counts as gone even while a handle
// keeps its id taken). A process that exists but may not be inspected counts as running.
bool ProcessIsRunning(std::uint32_t pid);
// Removes the temporary files that writes into path's folder leave when they are killed before
// their rename, each a full or partial copy of the store, whose process has ended:
// "<base>.~<process id>.tmp" where base is path's name (its replacements), path's name followed
// by a dot and more (copies named after the store: KWB.ini.classic.bak, KWB.ini.bak), or any
// name ending in ".bak" (a backup saved in the folder). One whose process still runs may belong
// to a write in progress and stays. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);
// The lock file of path's writes: "<name>.lock" beside it. It stays when released; a lock file
// left behind holds no lock and no data.
std::filesystem::path LockPathFor(const std::filesystem::path& path);

// An exclusive hold on path's lock file (LockFileEx on Windows, flock on POSIX), released when the
// object goes. Two holds exclude each other whether they are taken by two processes or through
// two handles of one process; a process that ends, however it ends, lets its hold go.
class WriteLock {
 public:
  WriteLock() = default;
  ~WriteLock();
  WriteLock(WriteLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  WriteLock& operator=(WriteLock&& other) noexcept;
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return handle_ != kNone; }
  void Release();

 private:
  friend WriteLock LockForWriting(const std::filesystem::path& path,
                                  std::chrono::milliseconds wait, Fault* fault);
  static constexpr std::intptr_t kNone = -1;
  explicit WriteLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;  // a file descriptor or a HANDLE
};

// Takes path's write lock, waiting up to `wait` while another holder has it (the lock file is
// made when missing). The result holds nothing when the wait ran out or the lock file cannot be
// opened, a missing folder included; a wait that ran out is kInUse.
WriteLock LockForWriting(const std::filesystem::path& path, std::chrono::milliseconds wait,
                         Fault* fault = nullptr);

// Whether path names one plain file of that one name: not a symbolic link or another reparse
// point, not a folder or a device, and no other (hard) link to the same file. Only such a file
// is overwritten for good: through a link or a second name the zeros would land in a file that
// lives on under another name.
bool IsLoneFile(const std::filesystem::path& path);

// What OverwriteAndRemove did, each step told apart.
struct Removal {
  bool overwritten = false;  // the bytes were overwritten with zeros and flushed to the disk
  bool removed = false;      // the name is gone from the folder
  Fault fault;               // why a step failed (the first that did); kNone when none did
  bool done() const { return overwritten && removed; }
};
// Overwrites the file's bytes with zeros, flushes them to the disk and deletes the file, for a
// copy that must not stay readable. The file is opened once, without following a link, and
// taken only when it is a lone file (IsLoneFile) through that very handle; anything else is
// refused with kNotLoneFile and neither written nor deleted. The file is deleted even when its
// bytes could not be overwritten. A missing file counts as done. On Windows the deletion goes
// through the handle that overwrote, so the file deleted is the one overwritten; on POSIX the
// name is unlinked after the checks, and a file put under the name in that moment loses its name
// (never its bytes). On a file system that writes elsewhere than in place (copy-on-write, a
// flash drive's own mapping) the old blocks may outlive the overwrite; the file is gone from the
// folder either way.
Removal OverwriteAndRemoveFile(const std::filesystem::path& path);
// The same, true only when all of it was done; fault says why not.
inline bool OverwriteAndRemove(const std::filesystem::path& path, Fault* fault = nullptr) {
  const Removal removal = OverwriteAndRemoveFile(path);
  if (!removal.done() && fault) {
    *fault = removal.fault.kind != FaultKind::kNone ? removal.fault : Fault{FaultKind::kOther, 0};
  }
  return removal.done();
}

// Byte copy with replacement; true only when the destination now equals the source.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to,
                  Fault* fault = nullptr);
// The same with the writing step given (ReplaceAtomically above): the copy is judged by what
// reads back from the destination, whatever the writing step reports.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::function<bool(const std::filesystem::path&, const std::string&,
                                           Fault*)>& write,
                  Fault* fault = nullptr);

}  // namespace tessaly::fileio
