#include "core/store/file_io.h"

namespace tessaly::fileio {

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
