#pragma once
// The output engine's operating-system side: global hotkeys and their delivery from the window
// that receives WM_HOTKEY, key injection, posted characters, the pumping wait and the wait-output
// thread. One instance for the whole run.
#include <windows.h>

#include <functional>

#include "core/output/hotkey_service.h"
#include "core/output/output_device.h"
#include "core/output/output_turn.h"
#include "core/session/main_context.h"

namespace tessaly::win32 {

// Every hotkey is registered with MOD_NOREPEAT, so a key held down starts its output once and
// not again with each auto-repeat (Windows 7 and later; Wine ignores the flag).
class Win32HotkeyRegistrar : public HotkeyRegistrar {
 public:
  bool Register(std::uintptr_t window, int id, std::uint32_t modifiers, int virtual_key) override;
  bool Unregister(std::uintptr_t window, int id) override;
  // dispatch gets the hotkeys that reach window; its procedure hands each WM_HOTKEY to Deliver.
  void Hook(std::uintptr_t window, std::function<void(int id)> dispatch) override;
  void Unhook(std::uintptr_t window) override;
  // WM_HOTKEY of window: to the dispatch hooked to it, if any. What the dispatch throws goes to
  // the window's own failure policy.
  static void Deliver(HWND window, int id);

 private:
  HWND hooked_ = nullptr;
  std::function<void(int)> dispatch_;
};

// Stateless apart from the Win32 calls, so the wait-output thread makes its own.
class Win32OutputDevice : public OutputDevice {
 public:
  bool CapsLockOn() const override;
  std::u16string Utf16OfGbk(std::string_view gbk) const override;
  // Under the layout of the thread that owns the foreground window: that thread turns the
  // injected keys into characters.
  std::vector<CharKeys> KeysOf(std::span<const std::string_view> gbk_chars) const override;
  Point CursorScreenPoint() const override;
  std::uintptr_t WindowFromPoint(Point p) const override;
  void PostChar(std::uintptr_t window, char16_t unit) override;
  void SendKeys(std::span<const TypingStep> keys) override;
  bool PumpingDelay(int amount, DelayUnit unit) override;
  void StartWaitOutput(WaitOutputJob job, OutputTurn turn) override;
  // GetForegroundWindow and the focus of its thread (GetGUIThreadInfo).
  FocusTarget ForegroundTarget() const override;
  std::string WindowTitle(std::uintptr_t window) const override;
  bool RestoreFocus(const FocusTarget& target) override;
  // The mandatory label of the process token (TokenIntegrityLevel).
  std::optional<std::uint32_t> WindowIntegrity(std::uintptr_t window) const override;
  std::optional<std::uint32_t> OwnIntegrity() const override;
};

struct OutputEngine {
  Win32HotkeyRegistrar registrar;
  HotkeyService hotkeys{registrar};
  Win32OutputDevice device;
  // Outlives every wait-output thread, like the engine itself.
  OutputTurns turns;
};

// The engine lives until the process ends: at exit nothing is released and the window
// procedure is not put back, the system drops the hotkeys with the window.
OutputEngine& TheOutputEngine();
// Wires the engine into the main window's context.
void AttachOutputEngine(MainContext& ctx);

}  // namespace tessaly::win32
