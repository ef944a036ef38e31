#pragma once
// Process ids for the tests of the store's clean-up of interrupted writes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "unit/test_data.h"
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tessaly::testing {

#ifdef _WIN32
// A process that has run to its end; its handle stays open until Release, so its id stays taken
// by a process that has exited.
class EndedProcess {
 public:
  EndedProcess() {
    std::wstring command =
        L"\"" + CliPath().make_preferred().wstring() + L"\" --help";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
      return;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
  }
  ~EndedProcess() { Release(); }
  EndedProcess(const EndedProcess&) = delete;
  EndedProcess& operator=(const EndedProcess&) = delete;
  std::uint32_t id() const { return id_; }
  // Lets the system drop the process altogether.
  void Release() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_ = nullptr;
  std::uint32_t id_ = 0;
};
#else
// A child process that has run to its end and been reaped, so its id names no process.
class EndedProcess {
 public:
  EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (child > 0 && waitpid(child, nullptr, 0) == child) id_ = static_cast<std::uint32_t>(child);
  }
  std::uint32_t id() const { return id_; }
  void Release() {}

 private:
  std::uint32_t id_ = 0;
};
#endif

inline std::uint32_t OwnProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint32_t>(getpid());
#endif
}

}  // namespace tessaly::testing
