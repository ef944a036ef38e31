#pragma once
// The fixtures of tests/data and the tessaly-cli binary, wherever the checkout lives.
#include <filesystem>
#include <string>

namespace tessaly::testing {

std::filesystem::path TestDataPath(const char* name);

// The path as UTF-8, for messages.
std::string Utf8Path(const std::filesystem::path& path);

// A fixture's bytes. A fixture that cannot be read fails the test that needs it with the file's
// name (GoogleTest reports the exception), never with whatever an empty value would lead to.
std::string ReadTestData(const char* name);

// A fixture copied to `to`, failing like ReadTestData when it is missing.
void CopyTestData(const char* name, const std::filesystem::path& to);

// KWB-demo.ini copied into dir as KWB.ini, writable by its owner whatever the checkout's modes;
// the copy's path.
std::filesystem::path CopyDemoStore(const std::filesystem::path& dir);

std::filesystem::path CliPath();

}  // namespace tessaly::testing
