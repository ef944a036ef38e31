#pragma once
// The box of output by coordinate, "按坐标输出", as data: a small top-most window that the
// hotkey opens near the pointer. The logic is in core/output/coordinate_output.h.
#include "core/session/form.h"

namespace tessaly {

enum CoordinateBoxCtl : int {
  kCbCardLabel = 401,
  kCbCard,      // the card names, the one the main window shows picked
  kCbTextLabel,
  kCbText,      // the coordinates
  kCbPreview,   // what will be typed, every code masked
  kCbTab,
  kCbOutput,
  kCbCancel,
};

inline constexpr const char kCoordinateBoxCue[] = "例如：B3 D7 F1";
// Characters the coordinate box takes, typed or pasted: far more than any page asks for, and a
// bound on the reader's work.
inline constexpr int kCoordinateTextLimit = 120;

inline constexpr ControlForm kCoordinateBoxControls[] = {
    {kCbCardLabel, 10, 12, 40, 16, "卡片：", ControlKind::kLabel},
    {kCbCard, 52, 8, 238, 20, nullptr, ControlKind::kDropDownList},
    {kCbTextLabel, 10, 40, 40, 16, "坐标：", ControlKind::kLabel},
    {kCbText, 52, 36, 238, 22, nullptr, ControlKind::kEdit},
    {kCbPreview, 52, 62, 238, 16, "", ControlKind::kLabel},
    {kCbTab, 52, 82, 238, 18, "坐标之间按 Tab 键", ControlKind::kCheckBox},
    {kCbOutput, 120, 108, 80, 24, "输出", ControlKind::kDefaultButton},
    {kCbCancel, 210, 108, 80, 24, "取消", ControlKind::kButton},
};

// The client area at 96 DPI.
inline constexpr int kCoordinateBoxClientWidth = 300, kCoordinateBoxClientHeight = 142;

}  // namespace tessaly
