#include "core/store/file_io.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly::fileio {

namespace fs = std::filesystem;

namespace {

// A replacement writes "<name>.~<process id>.tmp" beside the file it replaces.
constexpr char kTempMark[] = ".~";
constexpr char kTempSuffix[] = ".tmp";

// The process id in the name of one of path's temporary files ("<name>.~<id>.tmp").
std::optional<std::uint32_t> TemporaryOwner(const fs::path::string_type& file,
                                            const fs::path::string_type& prefix,
                                            const fs::path::string_type& suffix) {
  if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  std::uint64_t pid = 0;
  for (std::size_t i = prefix.size(); i < file.size() - suffix.size(); ++i) {
    const auto c = file[i];
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    if (pid > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(pid);
}

}  // namespace

fs::path TempPathFor(const fs::path& path) {
  fs::path temp = path;
  temp += kTempMark + std::to_string(CurrentProcessId()) + kTempSuffix;
  return temp;
}

fs::path LockPathFor(const fs::path& path) {
  fs::path lock = path;
  lock += ".lock";
  return lock;
}

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

WriteLock::~WriteLock() { Release(); }

int RemoveStaleTemporaries(const fs::path& requested) {
  std::error_code ec;
  // A store reached through a symbolic link is written beside the link's target.
  fs::path path = requested;
  if (fs::is_symlink(path, ec)) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) path = std::move(target);
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path::string_type prefix = path.filename().native();
  prefix += fs::path(kTempMark).native();
  const fs::path::string_type suffix = fs::path(kTempSuffix).native();

  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<std::uint32_t> owner =
        TemporaryOwner(it->path().filename().native(), prefix, suffix);
    if (!owner || !it->is_regular_file(ec) || ProcessIsRunning(*owner)) continue;
    std::error_code ignored;
    if (fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

// Written through ReplaceAtomically rather than a system copy: a restore then never leaves a
// half-copied store, and the destination gets a fresh modification time, so a cached read of it
// cannot mistake it for the file it replaced.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::optional<std::string> source = ReadAll(from);
  if (!source || !ReplaceAtomically(to, *source)) return false;
  const std::optional<std::string> copy = ReadAll(to);
  return copy && *copy == *source;
}

}  // namespace tessaly::fileio
