// tessaly-cli run inside this process, so that its memory can be searched afterwards for the
// codes it deciphered and the password it read, as someone reading the memory of the process
// (or its core dump, or the swap) would. The test itself never holds them in clear: they are
// kept masked and made readable only in child processes.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#define main tessaly_cli_main
#include "cli/main.cpp"
#undef main
#include "cli/console.cpp"
#include "core/store/card_store.h"
#include "core/store/sealed.h"
#include "unit/memory_search.h"
#include "unit/test_folder.h"

namespace tessaly {
namespace {

using testing::CopiesInMemory;
using testing::Masked;

// The literals below are masked before the test runs; a literal of the program's image is in
// read-only memory, which the search leaves out.
const Masked kCodes[] = {Masked("Qx7#mZ2p"), Masked("Kv9!tR4w"), Masked("Hy6%nB8c")};
const Masked kSerial("SN-8Jq3Vb6Y");
const Masked kPasswordText("pw-Hg5$Lr2N");

// A protected store with one card of the codes, made in a child process.
void MakeStore(const std::filesystem::path& path) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CardStore store(path);
    sealed::Header header;
    sealed::StoreKey key;
    const std::string password = kPasswordText.Reveal();
    if (!sealed::NewHeader(password, sealed::kMinIterations, header, key)) ::_exit(1);
    std::string cells = ",A,B,C,1,";
    for (const Masked& code : kCodes) cells += code.Reveal() + ",";
    StoreBatch batch;
    sealed::WriteHeader(batch, header, key);
    const sealed::CardLayout layout{1, 3, ","};
    batch.Write(sec::kData, "卡", *sealed::SealValue(key, sec::kData, "卡", layout, cells))
        .Write(sec::kSerial, "卡", *sealed::SealValue(key, sec::kSerial, "卡", layout,
                                                      kSerial.Reveal()))
        .Write(sec::kRows, "卡", "1")
        .Write(sec::kCols, "卡", "3");
    ::_exit(store.Apply(batch) ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Standard input of this process becomes a pipe holding the password's line, written by a child.
int PasswordOnStdin() {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string line = kPasswordText.Reveal() + "\n";
    (void)!::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  ::waitpid(child, nullptr, 0);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  return saved;
}

TEST(CliMemory, NoCodeSerialOrPasswordIsLeftInMemoryAfterACommand) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves terabytes of shadow memory beside guard pages that a read of every
  // writable mapping would walk into; the plain build runs the search.
  GTEST_SKIP() << "the memory search runs in the build without AddressSanitizer";
#endif
  const std::filesystem::path path = testing::FreshTestFolder("cli-memory") / "KWB.ini";
  MakeStore(path);
  for (const Masked& secret : {kCodes[0], kCodes[1], kCodes[2], kSerial, kPasswordText}) {
    ASSERT_EQ(CopiesInMemory(secret), 0);
  }
  const std::string store_arg = path.string();
  for (const char* command : {"check", "show"}) {
    SCOPED_TRACE(command);
    const int saved_in = PasswordOnStdin();
    const int saved_out = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    std::vector<std::string> words{"tessaly-cli", "--store", store_arg, "--password-stdin",
                                   command};
    if (std::string(command) == "show") words.push_back("卡");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const int code = cli::Run(static_cast<int>(argv.size()), argv.data());
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_in, STDIN_FILENO);
    ::close(saved_out);
    ::close(saved_in);
    ::close(null);
    ASSERT_EQ(code, 0);
    for (const Masked& code_text : kCodes) EXPECT_EQ(CopiesInMemory(code_text), 0);
    EXPECT_EQ(CopiesInMemory(kSerial), 0);
    EXPECT_EQ(CopiesInMemory(kPasswordText), 0);
  }
}

}  // namespace
}  // namespace tessaly
#endif
