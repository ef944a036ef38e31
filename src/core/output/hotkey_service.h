#pragma once
// System-wide hotkeys of one window, each with the routine it starts. The table grows by one
// entry per successful registration and is only emptied as a whole, so a hotkey's id is its
// position plus one and ids are not reused before RemoveAllHotkeys.
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly {

// The operating system's side: RegisterHotKey, UnregisterHotKey and the window procedure that
// routes WM_HOTKEY. Window handles are opaque.
class HotkeyRegistrar {
 public:
  virtual ~HotkeyRegistrar() = default;
  virtual bool Register(std::uintptr_t window, int id, std::uint32_t modifiers,
                        int virtual_key) = 0;
  virtual bool Unregister(std::uintptr_t window, int id) = 0;
  // From now on WM_HOTKEY of the window calls dispatch with its id, every other message goes to
  // the window's previous procedure.
  virtual void Hook(std::uintptr_t window, std::function<void(int id)> dispatch) = 0;
  // Gives the window its previous procedure back; nothing when it is not hooked.
  virtual void Unhook(std::uintptr_t window) = 0;
};

struct HotkeyEntry {
  std::uintptr_t window = 0;
  std::uint32_t modifiers = 0;
  std::int32_t virtualKey = 0;  // -1 once released, so the entry matches no key any more
  std::int32_t id = 0;
  std::function<void()> handler;
};

class HotkeyService {
 public:
  explicit HotkeyService(HotkeyRegistrar& registrar) : registrar_(registrar) {}
  HotkeyService(const HotkeyService&) = delete;
  HotkeyService& operator=(const HotkeyService&) = delete;

  // The new id, or 0 when the system refused the key. An earlier registration of the same key
  // and modifiers is released first, whatever the outcome.
  int AddHotkey(std::uintptr_t window, std::uint32_t modifiers, int virtual_key,
                std::function<void()> handler);
  // The result of the unregistration; 0 and -1 (never registered) simply fail.
  bool RemoveHotkey(std::uintptr_t window, int id);
  void RemoveAllHotkeys();
  // WM_HOTKEY with this id. A released entry still runs its handler (its message may have been
  // queued before the release); an id without an entry is ignored.
  void Dispatch(int id);

  // The key this id holds while its registration is in force; -1 once released or unknown.
  int LiveKey(int id) const;
  // Whether some registration in force holds this key with these modifiers.
  bool HoldsKey(std::uint32_t modifiers, int virtual_key) const;

  const std::vector<HotkeyEntry>& HotkeyTable() const { return table_; }
  int HotkeyCounter() const { return counter_; }

 private:
  HotkeyRegistrar& registrar_;
  std::vector<HotkeyEntry> table_;
  int counter_ = 0;
  std::uintptr_t hooked_window_ = 0;
};

}  // namespace tessaly
