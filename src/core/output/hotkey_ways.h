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

struct HotkeyWay {
  int menu_cmd;
  bool AppState::*on;
  std::int32_t AppState::*code;
  std::int32_t AppState::*id;
  const char* on_key;    // [输出]
  const char* code_key;  // [输出]
  const char* toggled_caption;  // + the key's number, when switched on from the menu
  const char* saved_caption;    // + the combo's text, after a save of the settings window
  void (*routine)(MainContext&);
};

inline constexpr HotkeyWay kKeyWay{kCmdKeyOutput,        &AppState::KeyHotkeyOn,
                                   &AppState::KeyHotkeyCode, &AppState::KeyHotkeyId,
                                   key::kKeyHotkeyOn,    key::kKeyHotkeyCode,
                                   "按键输出 F",         "按键输出 ",
                                   KeyOutput};
// "热键输出 " after a save is the caption the program has always written for this item.
inline constexpr HotkeyWay kDirectWay{kCmdDirectOutput,        &AppState::DirectHotkeyOn,
                                      &AppState::DirectHotkeyCode, &AppState::DirectHotkeyId,
                                      key::kDirectHotkeyOn,    key::kDirectHotkeyCode,
                                      "直接输出 F",            "热键输出 ",
                                      DirectOutput};

inline constexpr HotkeyWay kCoordWay{kCmdCoordOutput,        &AppState::CoordHotkeyOn,
                                     &AppState::CoordHotkeyCode, &AppState::CoordHotkeyId,
                                     key::kCoordHotkeyOn,    key::kCoordHotkeyCode,
                                     "坐标输出 F",           "坐标输出 ",
                                     CoordinateHotkey};

// The number shown for a hotkey code: 1 for F1 (112).
inline std::string HotkeyNumber(std::int32_t code) { return std::to_string(code - 111); }

inline std::function<void()> HotkeyHandler(MainContext& ctx, const HotkeyWay& way) {
  return [&ctx, routine = way.routine] { routine(ctx); };
}

}  // namespace tessaly
