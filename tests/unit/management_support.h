#pragma once
// Helpers shared by the tests of the password change, renaming, card order, backup and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/store/card_store.h"
#include "core/store/file_io.h"
#include "core/store/sealed.h"

namespace tessaly::testing {

// A directory where ReplaceAtomically puts its temporary file, so every replacement of path
// fails while the file itself stays readable.
inline void BlockReplacement(const std::filesystem::path& path) {
  std::filesystem::create_directories(fileio::TempPathFor(path));
}

inline std::string FileBytes(const std::filesystem::path& path) {
  return fileio::ReadAll(path).value_or("<missing>");
}

// A store's file layer that changes the file once, when it is first stamped protected (right
// after the replacement that protected it), as a failing disk or a meddling program would: the
// value of the line that starts with entry ("name=") becomes replacement, or, for nullptr, has one
// character of its sealed value flipped. *changed tells whether it did.
inline StoreFiles ChangedOnceProtected(std::string entry, const char* replacement, bool* changed) {
  StoreFiles files;
  files.stamp = [entry, replacement, changed](const std::filesystem::path& path) {
    std::string bytes = FileBytes(path);
    const std::size_t at = bytes.find(entry);
    if (!*changed && sealed::IsProtected(CardStore(path)) && at != std::string::npos) {
      const std::size_t from = at + entry.size();
      if (replacement == nullptr) {
        char& c = bytes[from + std::string(sealed::kSealedPrefix).size() + 20];
        c = c == 'A' ? 'B' : 'A';
      } else {
        bytes.replace(from, bytes.find("\r\n", from) - from, replacement);
      }
      *changed = fileio::ReplaceAtomically(path, bytes);
    }
    return fileio::GetStamp(path);
  };
  return files;
}

}  // namespace tessaly::testing
