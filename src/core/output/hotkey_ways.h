#pragma once
// The ways of output that a hotkey starts, key output, direct output and output by coordinate,
// described once for the menu toggles, the start-up registration and the settings window.
#include <cstdint>
#include <functional>
#include <string>

#include "core/output/coordinate_output.h"
#include "core/output/output_routines.h"
#include "core/session/app_state.h"
#include "core/session/main_context.h"
#include "core/session/main_form.h"
#include "core/store/key_names.h"

namespace tessaly {

// The virtual-key codes of F1 and F12, the keys a hotkey may be.
inline constexpr std::int32_t kF1Code = 112;
inline constexpr std::int32_t kF12Code = 123;

// The F key's number of a hotkey code: 1 for F1 (112).
constexpr std::int32_t FKeyNumber(std::int32_t code) { return code - (kF1Code - 1); }
inline std::string HotkeyNumber(std::int32_t code) { return std::to_string(FKeyNumber(code)); }

struct HotkeyWay {
  int menu_cmd;
  bool AppState::*on;
  std::int32_t AppState::*code;
  std::int32_t AppState::*id;
  const char* on_key;    // [输出]
  const char* code_key;  // [输出]
  std::int32_t default_code;  // while the store holds no F1-F12 for code_key
  const char* toggled_caption;  // + the key's number, when switched on from the menu
  const char* saved_caption;    // + the combo's text, after a save of the settings window
  void (*routine)(MainContext&);
};

inline constexpr HotkeyWay kKeyWay{kCmdKeyOutput,        &AppState::KeyHotkeyOn,
                                   &AppState::KeyHotkeyCode, &AppState::KeyHotkeyId,
                                   key::kKeyHotkeyOn,    key::kKeyHotkeyCode, kF1Code,
                                   "按键输出 F",         "按键输出 ",
                                   KeyOutput};
// "热键输出 " after a save is the caption the program has always written for this item.
inline constexpr HotkeyWay kDirectWay{kCmdDirectOutput,        &AppState::DirectHotkeyOn,
                                      &AppState::DirectHotkeyCode, &AppState::DirectHotkeyId,
                                      key::kDirectHotkeyOn,    key::kDirectHotkeyCode, kF1Code + 1,
                                      "直接输出 F",            "热键输出 ",
                                      DirectOutput};

inline constexpr HotkeyWay kCoordWay{kCmdCoordOutput,        &AppState::CoordHotkeyOn,
                                     &AppState::CoordHotkeyCode, &AppState::CoordHotkeyId,
                                     key::kCoordHotkeyOn,    key::kCoordHotkeyCode, kF1Code + 3,
                                     "坐标输出 F",           "坐标输出 ",
                                     CoordinateHotkey};

// The three ways, in the order the main window reads their settings.
inline constexpr const HotkeyWay* kHotkeyWays[] = {&kDirectWay, &kKeyWay, &kCoordWay};

// While the program is locked a hotkey gets a short beep and nothing else: the key did arrive,
// and the user hears that the program will not type until it is unlocked.
inline std::function<void()> HotkeyHandler(MainContext& ctx, const HotkeyWay& way) {
  return [&ctx, routine = way.routine] {
    if (ctx.state.Locked) {
      ctx.platform.Beep();
      return;
    }
    routine(ctx);
  };
}

}  // namespace tessaly
