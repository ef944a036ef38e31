#pragma once
// File primitives of the platform (POSIX or Win32 implementation, chosen by the build).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::fileio {

struct Stamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> GetStamp(const std::filesystem::path& path);
// The whole file as bytes; nullopt when it cannot be read (missing included).
std::optional<std::string> ReadAll(const std::filesystem::path& path);
// Writes a temporary file in the same folder, flushes it to disk and renames it over path.
// On failure the old file is left as it was and the temporary file is removed.
bool ReplaceAtomically(const std::filesystem::path& path, const std::string& bytes);
// Byte copy with replacement; true only when the destination now equals the source.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tessaly::fileio
