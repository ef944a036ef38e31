#pragma once
// Helpers shared by the tests of the password change, renaming, card order, backup and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/store/file_io.h"

namespace tessaly::testing {

// A directory where ReplaceAtomically puts its temporary file, so every replacement of path
// fails while the file itself stays readable.
inline void BlockReplacement(const std::filesystem::path& path) {
  std::filesystem::create_directories(fileio::TempPathFor(path));
}

inline std::string FileBytes(const std::filesystem::path& path) {
  return fileio::ReadAll(path).value_or("<missing>");
}

}  // namespace tessaly::testing
