#pragma once
// One running Tessaly per store. The first start holds a mutex named after the store's full path
// (core/app/instance_name.h) for its whole run; a second start on the same KWB.ini brings the
// first one's window to the front and ends without touching the store. Copies in two folders
// have two names and run side by side.
#include <windows.h>

#include <filesystem>
#include <string>

#include "win32/app/handles.h"

namespace tessaly::win32 {

// The argument a restart after a restore passes to the new process: it waits for the old one to
// end instead of bringing its window forward.
inline constexpr wchar_t kRestartSwitch[] = L"/restart";

// Whether this process was started with kRestartSwitch.
bool StartedAsRestart();

class SingleInstance {
 public:
  // store: KWB.ini's path as the program addresses it.
  explicit SingleInstance(const std::filesystem::path& store);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process now holds the store's mutex and runs. False when another instance
  // holds it: its window has been brought to the front (restored when minimised) where one was
  // found, and this process should end with exit code 0. A restart waits for the instance it
  // replaces to end.
  bool TakeOrRaiseFirst(bool restarted);
  // Marks a top-level window of this instance (the login or the main window) as the one that a
  // second start brings forward. Only a window of one of Tessaly's classes, marked with this
  // store's name and its own process id, is ever taken for the first instance.
  void MarkWindow(HWND window) const;

 private:
  std::wstring name_;
  unique_handle mutex_;
  ATOM mark_ = 0;
};

}  // namespace tessaly::win32
