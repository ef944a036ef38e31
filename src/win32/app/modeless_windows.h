#pragma once
// The modeless windows that MainWindow owns, created from their forms when opened.
#include <windows.h>

#include "core/ui/modeless_windows.h"

namespace tessaly::win32 {

// Pending: each Open* is filled in by the engineer who builds that window; until then the
// request does nothing.
class Win32ModelessWindows : public ModelessWindows {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }

  void OpenOutputSettings() override;
  void OpenPasswordWindow() override;
  void OpenOrderWindow() override;
  void OpenAboutWindow() override;
  void ShowStoreFormat() override;
  void OpenEditor(bool new_mode) override;
  void ClosePasswordWindow() override;

  // Tab and Enter in an open modeless window; true when the message was handled.
  bool PreTranslate(MSG& msg);

 private:
  HWND owner_ = nullptr;
};

}  // namespace tessaly::win32
