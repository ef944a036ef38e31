#pragma once
// A store's file layer that is the platform's until a test makes it fail as a disk or another
// program would: a read-only store, a full disk, a file held open with no sharing.
#include <filesystem>
#include <optional>
#include <string>

#include "core/store/card_store.h"
#include "core/store/file_io.h"

namespace tessaly::fake {

class FailingFiles {
 public:
  // Set: every read (or replacement) of the store fails with it, the file staying as it is.
  std::optional<fileio::Fault> read_fault;
  std::optional<fileio::Fault> replace_fault;

  // The layer for a CardStore; it refers to this object, which must outlive the store.
  StoreFiles Layer() {
    StoreFiles files;
    files.read = [this](const std::filesystem::path& path, fileio::Fault* fault) {
      if (!read_fault) return fileio::ReadAll(path, fault);
      if (fault) *fault = *read_fault;
      return std::optional<std::string>();
    };
    files.replace = [this](const std::filesystem::path& path, const std::string& bytes,
                           fileio::Fault* fault) {
      if (!replace_fault) return fileio::ReplaceAtomically(path, bytes, fault);
      if (fault) *fault = *replace_fault;
      return false;
    };
    return files;
  }
};

}  // namespace tessaly::fake
