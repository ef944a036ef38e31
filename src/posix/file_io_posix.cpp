#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/store/file_io.h"
#include "core/text/secure_wipe.h"

namespace tessaly::fileio {

namespace {

namespace fs = std::filesystem;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteFully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A store reached through a symbolic link is replaced at the link's target, so the link stays.
fs::path ResolveLink(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  fs::path target = fs::canonical(path, ec);
  return ec ? path : target;
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Sets *fault, when asked for, to errno sorted; returns false so a failing path can end with it.
bool Failed(Fault* fault, int error = errno) {
  if (fault) *fault = FaultOf(static_cast<std::uint32_t>(error));
  return false;
}

}  // namespace

Fault FaultOf(std::uint32_t system_code) {
  switch (static_cast<int>(system_code)) {
    case 0: return {};
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return {FaultKind::kInUse, system_code};
    case EACCES:
    case EPERM:
    case EROFS: return {FaultKind::kDenied, system_code};
    case ENOSPC:
    case EDQUOT: return {FaultKind::kNoSpace, system_code};
    case ENOENT:
    case ENOTDIR: return {FaultKind::kNotFound, system_code};
    default: return {FaultKind::kOther, system_code};
  }
}

std::optional<Stamp> GetStamp(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim),
               Nanoseconds(st.st_ctim)};
}

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

std::optional<std::string> ReadAll(const fs::path& path, Fault* fault) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    Failed(fault);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    Failed(fault);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Failed(fault, EISDIR);
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // one more: the end is seen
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
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      Failed(fault);
      SecureWipe(bytes);
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool ProcessIsRunning(std::uint32_t pid) {
  // 0 would address the process group, and an id past the pid_t range names no process.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  // EPERM: the process exists under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// flock rather than fcntl's record locks: those belong to the process, so a second descriptor of
// the same process would not be kept out, and closing any descriptor of the file would drop them.
WriteLock LockForWriting(const fs::path& requested, std::chrono::milliseconds wait, Fault* fault) {
  const fs::path lock_path = LockPathFor(ResolveLink(requested));
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    Failed(fault);
    return WriteLock();
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return WriteLock(fd);
    const int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      Failed(fault, error == EINTR ? EWOULDBLOCK : error);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(fd);
  return WriteLock();
}

void WriteLock::Release() {
  if (handle_ == kNone) return;
  // Closing the only descriptor of the open file lets the lock go.
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

bool ReplaceAtomically(const fs::path& requested, const std::string& bytes, Fault* fault) {
  const fs::path path = ResolveLink(requested);
  const fs::path temp = TempPathFor(path);
  mode_t mode = 0666;
  struct stat old {};
  const bool had_old = ::stat(path.c_str(), &old) == 0;
  if (had_old) mode = old.st_mode & 07777;

  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return Failed(fault);
  // The umask applied at creation would narrow a store the user made wider on purpose.
  bool ok = !had_old || ::fchmod(fd.get(), mode) == 0;
  ok = ok && WriteFully(fd.get(), bytes.data(), bytes.size());
  ok = ok && ::fsync(fd.get()) == 0;
  int error = ok ? 0 : errno;
  ok = fd.Close() && ok;
  if (!ok && error == 0) error = errno;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    if (error == 0) error = errno;
    ::unlink(temp.c_str());
    return Failed(fault, error);
  }
  // The rename itself is durable only once the folder's entry is on disk; a folder that cannot
  // be synced still holds the new file, so this is best effort.
  Fd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

namespace {

bool Lone(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

constexpr Fault kNotLone{FaultKind::kNotLoneFile, 0};

}  // namespace

bool IsLoneFile(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && Lone(st);
}

Removal OverwriteAndRemoveFile(const fs::path& path) {
  Removal removal;
  // Never through a link, and never blocking on a FIFO: what is opened is looked at through the
  // descriptor, so the file checked is the file overwritten.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) {
      removal.overwritten = removal.removed = true;
      return removal;
    }
    // A file that may not be written (read-only) is still deleted when it is a lone one.
    if (!IsLoneFile(path)) {
      removal.fault = kNotLone;
      return removal;
    }
    removal.fault = FaultOf(static_cast<std::uint32_t>(error));
  } else {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
      Failed(&removal.fault);
      return removal;
    }
    if (!Lone(st)) {
      removal.fault = kNotLone;
      return removal;
    }
    const std::string zeros(4096, '\0');
    bool ok = true;
    for (off_t at = 0; ok && at < st.st_size;) {
      const std::size_t n = static_cast<std::size_t>(
          std::min<off_t>(st.st_size - at, static_cast<off_t>(zeros.size())));
      const ssize_t put = ::pwrite(fd.get(), zeros.data(), n, at);
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) at += put;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    if (!ok) Failed(&removal.fault);
    ok = fd.Close() && ok;
    if (!ok && removal.fault.kind == FaultKind::kNone) Failed(&removal.fault);
    removal.overwritten = ok;
  }
  // By name, after the checks: the moment between them is the residual window POSIX leaves.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    if (removal.fault.kind == FaultKind::kNone) Failed(&removal.fault);
    return removal;
  }
  removal.removed = true;
  Fd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  if (!removal.overwritten && removal.fault.kind == FaultKind::kNone) {
    removal.fault = Fault{FaultKind::kOther, 0};
  }
  return removal;
}

}  // namespace tessaly::fileio
