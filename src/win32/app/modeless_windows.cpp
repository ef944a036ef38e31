#include "win32/app/modeless_windows.h"

#include "core/ui/about.h"
#include "win32/app/about_window.h"
#include "win32/app/editor_window.h"
#include "win32/app/main_window.h"
#include "win32/app/management_controls.h"
#include "win32/app/order_window.h"
#include "win32/app/output_settings_window.h"
#include "win32/app/password_window.h"

namespace tessaly::win32 {

void Win32ModelessWindows::OpenOutputSettings() {
  if (auto* main = MainWindow::From(owner_))
    win32::OpenOutputSettingsWindow(main->context(), owner_);
}

void Win32ModelessWindows::OpenPasswordWindow() {
  if (auto* main = MainWindow::From(owner_))
    win32::OpenPasswordWindow(main->context(), owner_);
}

void Win32ModelessWindows::OpenOrderWindow() {
  if (auto* main = MainWindow::From(owner_))
    win32::OpenOrderWindow(main->context(), owner_);
}

void Win32ModelessWindows::OpenAboutWindow() {
  if (auto* main = MainWindow::From(owner_))
    win32::OpenAboutWindow(main->context().platform, StoreFormatText(main->context().store),
                           owner_);
}

void Win32ModelessWindows::ShowStoreFormat() {
  if (auto* main = MainWindow::From(owner_))
    win32::ShowAboutFormat(main->context().store, owner_);
}

void Win32ModelessWindows::OpenEditor(bool new_mode) {
  if (auto* main = MainWindow::From(owner_))
    OpenEditorWindow(main->context(), owner_, new_mode);
}

void Win32ModelessWindows::ClosePasswordWindow() { win32::ClosePasswordWindow(); }

// Tab, Enter and Esc move between the controls of the owned windows as in dialogs; the editor
// gives Enter and Esc meanings of its own and adds Ctrl+S.
bool Win32ModelessWindows::PreTranslate(MSG& msg) {
  return PreTranslateEditorWindow(msg) || PreTranslateManagementWindows(msg);
}

}  // namespace tessaly::win32
