#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

namespace tessaly::testing {

// One folder per test process, so that test runs of several build trees side by side never
// clear each other's files.
inline const std::filesystem::path& ProcessTestRoot() {
  static const std::filesystem::path root = [] {
    std::random_device device;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long tag =
        (static_cast<unsigned long long>(device()) << 32) ^ static_cast<unsigned long long>(tick);
    return std::filesystem::temp_directory_path() / ("tessaly-unit-" + std::to_string(tag));
  }();
  return root;
}

// An empty folder of the current test's own, under `area`.
inline std::filesystem::path FreshTestFolder(const std::string& area = "card") {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  std::filesystem::path dir = ProcessTestRoot() / area / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace tessaly::testing
