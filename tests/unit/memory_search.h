#pragma once
// Searching the writable memory of this process for a secret, as someone reading the memory of
// the process (or its core dump, or the swap) would. The test itself never holds the secret in
// clear: it is kept masked and made readable only in child processes.
#ifndef _WIN32
#include <cstdio>
#include <fstream>
#include <string>

namespace tessaly::testing {

inline constexpr char kMask = 0x5A;

// A secret kept masked: each byte XOR kMask.
struct Masked {
  explicit Masked(const char* clear_in_child_only_literal) : bytes(clear_in_child_only_literal) {
    for (char& c : bytes) c = static_cast<char>(c ^ kMask);
  }
  std::string Reveal() const {
    std::string clear = bytes;
    for (char& c : clear) c = static_cast<char>(c ^ kMask);
    return clear;
  }
  std::string bytes;
};

// How many times the masked secret stands in clear in the writable memory of this process.
inline int CopiesInMemory(const Masked& secret) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int found = 0;
  const std::string& m = secret.bytes;
  while (std::getline(maps, line)) {
    unsigned long from = 0, to = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
      continue;
    const auto* begin = reinterpret_cast<const unsigned char*>(from);
    const std::size_t size = to - from;
    for (std::size_t i = 0; i + m.size() <= size; ++i) {
      std::size_t j = 0;
      while (j < m.size() && begin[i + j] == static_cast<unsigned char>(m[j] ^ kMask)) ++j;
      if (j == m.size()) ++found;
    }
  }
  return found;
}

}  // namespace tessaly::testing
#endif
