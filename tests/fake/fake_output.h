#pragma once
// In-memory stand-ins for the hotkey registrar and the output device: a system that refuses keys
// other programs hold, a US keyboard layout with a few GBK characters, and a receiver that turns
// injected key events back into the text a window would get.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/output/hotkey_service.h"
#include "core/output/output_device.h"

namespace tessaly::fake {

class FakeRegistrar : public HotkeyRegistrar {
 public:
  std::set<int> held_elsewhere;  // virtual keys another program has registered
  std::set<int> taken_once;      // another program takes the key just this once

  bool Register(std::uintptr_t window, int id, std::uint32_t modifiers, int vk) override {
    registers.push_back(vk);
    if (held_elsewhere.count(vk) != 0 || taken_once.erase(vk) != 0) return false;
    // The system refuses a combination that is registered already, by anyone.
    for (const auto& [live_id, live] : live_)
      if (live.vk == vk && live.modifiers == modifiers) return false;
    live_[id] = {window, modifiers, vk};
    return true;
  }
  bool Unregister(std::uintptr_t window, int id) override {
    unregisters.push_back(id);
    auto it = live_.find(id);
    if (it == live_.end() || it->second.window != window) return false;
    live_.erase(it);
    return true;
  }
  void Hook(std::uintptr_t window, std::function<void(int)> dispatch) override {
    hooked = window;
    ++hooks;
    dispatch_ = std::move(dispatch);
  }
  void Unhook(std::uintptr_t window) override {
    if (window == 0 || window != hooked) return;
    hooked = 0;
    ++unhooks;
    dispatch_ = nullptr;
  }

  // The user presses the key: WM_HOTKEY reaches the service only through a hooked window.
  void Press(int vk, std::uint32_t modifiers = 0) const {
    for (const auto& [id, live] : live_)
      if (live.vk == vk && live.modifiers == modifiers && live.window == hooked && dispatch_)
        dispatch_(id);
  }
  // A WM_HOTKEY that was queued for this id (possibly before its release).
  void Deliver(int id) const {
    if (dispatch_) dispatch_(id);
  }
  bool IsLive(int id) const { return live_.count(id) != 0; }
  // Live registrations as id -> virtual key.
  std::map<int, int> Live() const {
    std::map<int, int> out;
    for (const auto& [id, live] : live_) out[id] = live.vk;
    return out;
  }

  std::vector<int> registers;    // virtual keys asked for, in order
  std::vector<int> unregisters;  // ids, in order
  std::uintptr_t hooked = 0;
  int hooks = 0;
  int unhooks = 0;

 private:
  struct LiveKey {
    std::uintptr_t window;
    std::uint32_t modifiers;
    int vk;
  };
  std::map<int, LiveKey> live_;
  std::function<void(int)> dispatch_;
};

// A US layout; `overrides` changes single characters (an AltGr layout, a key that is missing),
// `dead_keys` makes the keys of these characters dead keys, as on US-International.
class FakeLayout : public KeyboardLayout {
 public:
  FakeLayout();
  // As VkKeyScanExW: low byte the virtual key, high byte the shift state; -1 for no key.
  std::int16_t KeyScan(char16_t ch) const;
  bool CapsLockOn() const override { return caps_lock; }
  // The key of this KeyScan result is the key of one of dead_keys.
  bool IsDeadKey(std::int16_t scan) const;
  // ASCII as itself, the GBK characters of the table, anything else one '?'.
  std::u16string Utf16OfGbk(std::string_view gbk) const override;
  std::vector<CharKeys> KeysOf(std::span<const std::string_view> chars) const override;

  bool caps_lock = false;
  mutable int keys_asked = 0;  // calls of KeysOf
  std::map<char16_t, std::int16_t> overrides;
  std::set<char16_t> dead_keys;
  std::map<std::string, std::u16string> gbk_chars;

 private:
  std::map<char16_t, std::int16_t> us_;
};

// What a window with the focus receives from the events, as the layout maps keys to characters:
// modifier and Caps Lock state are followed, Unicode events give their unit, and a dead key
// merges with the next character key ("'" then "a" gives "\u00E1"; with a key it has no
// accented form for, both characters come).
std::u16string Receive(const FakeLayout& layout, const std::vector<TypingStep>& events,
                       bool caps_lock_at_start);

class FakeOutputDevice : public OutputDevice {
 public:
  bool CapsLockOn() const override { return layout.CapsLockOn(); }
  std::u16string Utf16OfGbk(std::string_view gbk) const override {
    return layout.Utf16OfGbk(gbk);
  }
  std::vector<CharKeys> KeysOf(std::span<const std::string_view> gbk_chars) const override {
    return layout.KeysOf(gbk_chars);
  }

  Point CursorScreenPoint() const override { return pointer; }
  std::uintptr_t WindowFromPoint(Point p) const override {
    auto it = windows.find({p.x, p.y});
    return it == windows.end() ? 0 : it->second;
  }
  void PostChar(std::uintptr_t window, char16_t unit) override {
    posts.push_back({window, unit});
  }
  void SendKeys(std::span<const TypingStep> keys) override {
    batches.emplace_back(keys.begin(), keys.end());
    batch_foreground.push_back(foreground);
    sent.insert(sent.end(), keys.begin(), keys.end());
  }
  bool PumpingDelay(int amount, DelayUnit unit) override {
    delays.push_back(amount);
    units.push_back(unit);
    if (during_delay) during_delay();
    return static_cast<int>(delays.size()) != quit_at_delay;
  }
  // The thread is started and still runs: it holds its turn until FinishWaitOutputs.
  void StartWaitOutput(WaitOutputJob job, OutputTurn turn) override {
    jobs.push_back(std::move(job));
    running.push_back(std::move(turn));
  }
  void FinishWaitOutputs() { running.clear(); }

  FocusTarget ForegroundTarget() const override { return foreground; }
  std::string WindowTitle(std::uintptr_t window) const override {
    auto it = titles.find(window);
    return it == titles.end() ? std::string() : it->second;
  }
  bool RestoreFocus(const FocusTarget& target) override {
    focus_restored.push_back(target);
    if (closed_windows.count(target.window) != 0) return false;
    foreground = target;
    return true;
  }
  // A window without an entry runs at our own level; an entry without a value would not tell.
  std::optional<std::uint32_t> WindowIntegrity(std::uintptr_t window) const override {
    auto it = integrity.find(window);
    return it == integrity.end() ? own_integrity : it->second;
  }
  std::optional<std::uint32_t> OwnIntegrity() const override { return own_integrity; }

  // The characters posted to one window, in order.
  std::u16string PostedTo(std::uintptr_t window) const {
    std::u16string out;
    for (const auto& [w, unit] : posts)
      if (w == window) out.push_back(unit);
    return out;
  }

  FakeLayout layout;
  Point pointer;
  std::map<std::pair<int, int>, std::uintptr_t> windows;  // the window under each point
  std::vector<std::pair<std::uintptr_t, char16_t>> posts;
  std::vector<std::vector<TypingStep>> batches;
  std::vector<TypingStep> sent;
  std::vector<int> delays;
  std::vector<DelayUnit> units;
  std::vector<WaitOutputJob> jobs;
  std::vector<OutputTurn> running;     // the turns of wait outputs not finished yet
  std::function<void()> during_delay;  // messages served while the delay waits
  int quit_at_delay = 0;               // WM_QUIT arrives during this wait (counted from 1)
  FocusTarget foreground;              // the window in front and its focused control
  std::vector<FocusTarget> focus_restored;
  std::vector<FocusTarget> batch_foreground;  // the window in front when each batch was sent
  std::set<std::uintptr_t> closed_windows;  // windows that went away
  std::map<std::uintptr_t, std::string> titles;  // each window's top-level title (GBK)
  std::map<std::uintptr_t, std::optional<std::uint32_t>> integrity;
  std::optional<std::uint32_t> own_integrity = 0x2000;  // medium; none: no levels at all
};

}  // namespace tessaly::fake
