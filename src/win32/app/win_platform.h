#pragma once
// The operating-system services of core/platform/platform.h on Win32.
#include <windows.h>

#include "core/platform/platform.h"

namespace tessaly::win32 {

class WinPlatform : public Platform {
 public:
  explicit WinPlatform(HINSTANCE instance) : instance_(instance) {}
  ~WinPlatform() override;
  WinPlatform(const WinPlatform&) = delete;
  WinPlatform& operator=(const WinPlatform&) = delete;

  // The window that owns file dialogs and the clipboard while it exists (the main window).
  void SetOwner(HWND owner) { owner_ = owner; }

  using Platform::ShowMessage;
  MsgAnswer ShowMessage(std::string_view text, MsgButtons buttons, MsgIcon icon,
                        MsgDefault default_button) override;
  std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view initial, bool password) override;
  std::optional<std::filesystem::path> ChooseFile(const FileDialogRequest& request) override;
  bool SetClipboardText(std::string_view gbk) override;
  std::uint32_t ClipboardSequence() const override;
  ClipboardClear ClearClipboardIfUnchanged(std::uint32_t sequence) override;
  void SetClipboardTimer(int ms, std::function<void()> due) override;
  void Beep() override;
  std::vector<Screen> Screens() const override;
  void OpenUrl(std::string_view url) override;
  void OpenWithShell(const std::filesystem::path& file) override;
  void OpenFolder(const std::filesystem::path& folder) override;
  std::filesystem::path DesktopFolder() const override;
  std::string PathText(const std::filesystem::path& path) const override;
  bool StartOwnExecutable() override;
  void EndProgram(int exit_code) override;

 private:
  HINSTANCE instance_;
  HWND owner_ = nullptr;
  UINT_PTR clipboard_timer_ = 0;
  std::function<void()> clipboard_due_;

  static void CALLBACK OnClipboardTimer(HWND, UINT, UINT_PTR id, DWORD);
};

// The full path of the running executable.
std::filesystem::path OwnExecutablePath();

}  // namespace tessaly::win32
