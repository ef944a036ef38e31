#include "unit/test_folder.h"

namespace {

// Removes the process's test folder when the test program ends.
class TestFolderCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(tessaly::testing::ProcessTestRoot(), ignored);
  }
};

[[maybe_unused]] ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new TestFolderCleanup);

}  // namespace
