// The build hands both paths to this file alone, as string literals: the other test files then
// compile to the same bytes in every checkout, which lets a compiler cache serve another clone.
// A plain literal would be turned into GBK bytes by -fexec-charset and name no file once the
// checkout's path holds a Chinese character, so they are read as UTF-8 literals (u8 is left alone
// by the execution character set).
#include "unit/test_data.h"

#include <optional>
#include <stdexcept>

#include "core/store/file_io.h"

namespace tessaly::testing {

std::filesystem::path TestDataPath(const char* name) {
  return std::filesystem::path(u8"" TESSALY_TEST_DATA) / name;
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string ReadTestData(const char* name) {
  const std::filesystem::path path = TestDataPath(name);
  std::optional<std::string> bytes = fileio::ReadAll(path);
  if (!bytes) throw std::runtime_error("test data cannot be read: " + Utf8Path(path));
  return std::move(*bytes);
}

void CopyTestData(const char* name, const std::filesystem::path& to) {
  const std::filesystem::path path = TestDataPath(name);
  if (!std::filesystem::is_regular_file(path))
    throw std::runtime_error("test data cannot be read: " + Utf8Path(path));
  std::filesystem::copy_file(path, to, std::filesystem::copy_options::overwrite_existing);
}

std::filesystem::path CopyDemoStore(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / "KWB.ini";
  CopyTestData("KWB-demo.ini", path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  return path;
}

std::filesystem::path CliPath() { return std::filesystem::path(u8"" TESSALY_CLI_PATH); }

}  // namespace tessaly::testing
