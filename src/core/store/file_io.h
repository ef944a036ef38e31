#pragma once
// File primitives of the platform (POSIX or Win32 implementation, chosen by the build).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::fileio {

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
std::optional<std::string> ReadAll(const std::filesystem::path& path);
// Writes a temporary file in the same folder, flushes it to disk and renames it over path.
// On failure the old file is left as it was and the temporary file is removed.
bool ReplaceAtomically(const std::filesystem::path& path, const std::string& bytes);
// The temporary file ReplaceAtomically uses for path in this process.
std::filesystem::path TempPathFor(const std::filesystem::path& path);
// The id of this process (the platform's), which names its temporary files.
std::uint32_t CurrentProcessId();
// Whether a process of this id runs now (one that has exited counts as gone even while a handle
// keeps its id taken). A process that exists but may not be inspected counts as running.
bool ProcessIsRunning(std::uint32_t pid);
// Removes the temporary files of path's replacements whose process has ended: a write killed
// before its rename leaves one, a full or partial copy of the store. One whose process still runs
// may belong to a write in progress and stays. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);
// Byte copy with replacement; true only when the destination now equals the source.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tessaly::fileio
