#include "core/output/hotkey_service.h"

#include <utility>

namespace tessaly {

int HotkeyService::AddHotkey(std::uintptr_t window, std::uint32_t modifiers, int virtual_key,
                             std::function<void()> handler) {
  // The window is deliberately not compared: a key can be held only once system-wide.
  for (HotkeyEntry& e : table_) {
    if (e.virtualKey == virtual_key && e.modifiers == modifiers) {
      e.virtualKey = -1;
      registrar_.Unregister(e.window, e.id);
    }
  }
  if (!registrar_.Register(window, counter_ + 1, modifiers, virtual_key)) return 0;
  ++counter_;
  table_.push_back({window, modifiers, virtual_key, counter_, std::move(handler)});
  if (counter_ == 1) {
    hooked_window_ = window;
    registrar_.Hook(window, [this](int id) { Dispatch(id); });
  }
  return counter_;
}

bool HotkeyService::RemoveHotkey(std::uintptr_t window, int id) {
  for (HotkeyEntry& e : table_) {
    if (e.id == id) e.virtualKey = -1;
  }
  return registrar_.Unregister(window, id);
}

void HotkeyService::RemoveAllHotkeys() {
  for (const HotkeyEntry& e : table_) registrar_.Unregister(e.window, e.id);
  counter_ = 0;
  table_.clear();
  registrar_.Unhook(hooked_window_);
}

int HotkeyService::LiveKey(int id) const {
  if (id < 1 || id > static_cast<int>(table_.size())) return -1;
  return table_[static_cast<std::size_t>(id - 1)].virtualKey;
}

bool HotkeyService::HoldsKey(std::uint32_t modifiers, int virtual_key) const {
  if (virtual_key < 0) return false;  // the mark of a released entry
  for (const HotkeyEntry& e : table_)
    if (e.virtualKey == virtual_key && e.modifiers == modifiers) return true;
  return false;
}

void HotkeyService::Dispatch(int id) {
  if (id < 1 || id > static_cast<int>(table_.size())) return;
  // A copy: the handler serves messages while it types, and a menu command handled meanwhile
  // may append to the table and move its entries.
  std::function<void()> handler = table_[static_cast<std::size_t>(id - 1)].handler;
  if (handler) handler();
}

}  // namespace tessaly
