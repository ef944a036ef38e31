#pragma once
// Opens the modeless windows that the main window owns. The Win32 shell creates them from their
// forms; the unit tests record the requests.
namespace tessaly {

class ModelessWindows {
 public:
  virtual ~ModelessWindows() = default;
  virtual void OpenOutputSettings() = 0;
  virtual void OpenPasswordWindow() = 0;
  virtual void OpenOrderWindow() = 0;
  virtual void OpenAboutWindow() = 0;  // brings an open one to the front instead
  // An open about box shows the store's format as the file has it now (after a restore, an
  // upgrade or a first password); nothing opens when none is open.
  virtual void ShowStoreFormat() = 0;
  // The editor: only one at a time; a second request brings the open one to the front.
  virtual void OpenEditor(bool new_mode) = 0;
  // Empties and closes the password window when it is open: its boxes hold typed passwords.
  virtual void ClosePasswordWindow() = 0;
};

}  // namespace tessaly
