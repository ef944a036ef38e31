#pragma once
// The command line's edge to the terminal: texts inside are GBK, outside they are what the
// platform speaks (UTF-8 on Linux, UTF-16 in a Windows console, UTF-8 in a redirected stream).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

struct Arguments {
  std::vector<std::string> gbk;                // each argument as GBK text
  std::vector<std::filesystem::path> as_path;  // each argument as a path, without conversion loss
};

Arguments GetArguments(int argc, char** argv);

void WriteOut(std::string_view gbk);
void WriteErr(std::string_view gbk);

// The password typed at the terminal without echo; nullopt when there is no terminal.
std::optional<std::string> PromptPassword(std::string_view prompt);
// The first line of standard input, without its line break.
std::string ReadStdinLine();

std::string PathToGbk(const std::filesystem::path& path);

}  // namespace tessaly::cli
