#pragma once
// OutputSettingsWindow "修改输出方式窗口": all four ways of output on one page, applied together
// by "保存". The form as data, the small view the logic needs of the window, and the logic.
#include <span>
#include <string>

#include "core/grid/card_grid.h"
#include "core/session/app_state.h"
#include "core/session/main_context.h"

namespace tessaly {

enum OutputSettingsCtl : int {
  kOsGroup = 100,        // 分组框2
  kOsKeyCheck,           // 按键输出选择框
  kOsKeyLabel1,          // 标签3
  kOsKeyCombo,           // 按键输出组合框
  kOsKeyLabel2,          // 标签4
  kOsKeyNote,            // 标签8
  kOsDirectCheck,        // 直接输出选择框
  kOsDirectLabel1,       // 标签1
  kOsDirectCombo,        // 直接输出组合框
  kOsDirectLabel2,       // 标签2
  kOsDirectNote,         // 标签9
  kOsWaitCheck,          // 等待输出选择框
  kOsWaitLabel1,         // 标签5
  kOsWaitTime,           // 等待时间编辑框
  kOsWaitLabel2,         // 标签6
  kOsWaitWayCombo,       // 等待输出方式组合框
  kOsWaitNote,           // 标签10
  kOsClipboardCheck,     // 复制到剪切板选择框
  kOsClipboardLabel,     // 标签7
  kOsClipboardNote,      // 标签11
  kOsSave,               // 按钮1
  kOsExit,               // 按钮2
  kOsClipboardSeconds,   // 剪切板清除秒数编辑框
  kOsClipboardSecondsLabel,  // 标签12
  kOsCoordCheck,         // 坐标输出选择框
  kOsCoordLabel1,        // 标签13
  kOsCoordCombo,         // 坐标输出组合框
  kOsCoordLabel2,        // 标签14
  kOsCoordNote,          // 标签15
};

enum class OsKind {
  kGroupBox,
  kCheckBox,
  kLabel,
  kToggleLabel,  // a click on it inverts its line's check box
  kComboBox,     // a list whose text cannot be typed
  kEdit,
  kButton,
};

struct OutputSettingsControl {
  int id;
  OsKind kind;
  const char* name;  // the form's name (GBK)
  int x, y, w, h;    // client coordinates: the form's place inside 分组框2 plus its offset
  const char* text;  // GBK
  int line;          // 1-5: the output way whose colour it takes; 0: none
};

// Every other control is created beside the group box, not inside it, so that the window gets
// their notifications; the table holds them already moved by the group box's place.
inline constexpr int kOsGX = 7, kOsGY = 2;
inline constexpr OutputSettingsControl kOutputSettingsControls[] = {
    {kOsGroup, OsKind::kGroupBox, "分组框2", kOsGX, kOsGY, 416, 302, "", 0},
    {kOsKeyCheck, OsKind::kCheckBox, "按键输出选择框", kOsGX + 8, kOsGY + 20, 18, 16, "", 1},
    {kOsKeyLabel1, OsKind::kToggleLabel, "标签3", kOsGX + 26, kOsGY + 21, 32, 16, "1、按", 1},
    {kOsKeyCombo, OsKind::kComboBox, "按键输出组合框", kOsGX + 64, kOsGY + 18, 48, 20, "", 1},
    {kOsKeyLabel2, OsKind::kToggleLabel, "标签4", kOsGX + 120, kOsGY + 21, 88, 16,
     "键模拟按键输出。", 1},
    {kOsKeyNote, OsKind::kLabel, "标签8", kOsGX + 8, kOsGY + 42, 400, 24,
     "说明：模拟真实按键，支持几乎所有输入框，但不支持中文输出且速度较慢。", 1},
    {kOsDirectCheck, OsKind::kCheckBox, "直接输出选择框", kOsGX + 8, kOsGY + 69, 18, 16, "", 2},
    {kOsDirectLabel1, OsKind::kToggleLabel, "标签1", kOsGX + 26, kOsGY + 67, 32, 16, "2、按", 2},
    {kOsDirectCombo, OsKind::kComboBox, "直接输出组合框", kOsGX + 64, kOsGY + 64, 48, 20, "", 2},
    {kOsDirectLabel2, OsKind::kToggleLabel, "标签2", kOsGX + 120, kOsGY + 67, 143, 16,
     "键直接输出。", 2},
    {kOsDirectNote, OsKind::kLabel, "标签9", kOsGX + 8, kOsGY + 88, 352, 24,
     "说明：输入速度较快，但受一些软件限制，无法顺利输出。", 2},
    {kOsWaitCheck, OsKind::kCheckBox, "等待输出选择框", kOsGX + 8, kOsGY + 119, 18, 16, "", 3},
    {kOsWaitLabel1, OsKind::kToggleLabel, "标签5", kOsGX + 26, kOsGY + 119, 90, 16,
     "3、鼠标静止等待", 3},
    {kOsWaitTime, OsKind::kEdit, "等待时间编辑框", kOsGX + 119, kOsGY + 117, 49, 20, "500", 3},
    {kOsWaitLabel2, OsKind::kToggleLabel, "标签6", kOsGX + 172, kOsGY + 119, 155, 16,
     "ms 后自动输出。 输出方式：", 3},
    {kOsWaitWayCombo, OsKind::kComboBox, "等待输出方式组合框", kOsGX + 332, kOsGY + 117, 76, 20,
     "", 3},
    {kOsWaitNote, OsKind::kLabel, "标签10", kOsGX + 8, kOsGY + 144, 288, 16,
     "说明：无需按键就可以输出，适合懒人中的懒人！", 3},
    {kOsClipboardCheck, OsKind::kCheckBox, "复制到剪切板选择框", kOsGX + 8, kOsGY + 168, 18, 16,
     "", 4},
    {kOsClipboardLabel, OsKind::kToggleLabel, "标签7", kOsGX + 26, kOsGY + 167, 160, 16,
     "4、复制密保卡数据到剪切板。", 4},
    {kOsClipboardSeconds, OsKind::kEdit, "剪切板清除秒数编辑框", kOsGX + 190, kOsGY + 165, 40, 20,
     "12", 4},
    {kOsClipboardSecondsLabel, OsKind::kLabel, "标签12", kOsGX + 234, kOsGY + 167, 170, 16,
     "秒后清除剪切板（0 为不清除）", 4},
    {kOsClipboardNote, OsKind::kLabel, "标签11", kOsGX + 8, kOsGY + 192, 400, 16,
     "说明：如果前面的方法都无法输出，就只能复制到剪切板，再 Ctrl + V 了。", 4},
    {kOsCoordCheck, OsKind::kCheckBox, "坐标输出选择框", kOsGX + 8, kOsGY + 218, 18, 16, "", 5},
    {kOsCoordLabel1, OsKind::kToggleLabel, "标签13", kOsGX + 26, kOsGY + 217, 32, 16, "5、按", 5},
    {kOsCoordCombo, OsKind::kComboBox, "坐标输出组合框", kOsGX + 64, kOsGY + 214, 48, 20, "", 5},
    {kOsCoordLabel2, OsKind::kToggleLabel, "标签14", kOsGX + 120, kOsGY + 217, 160, 16,
     "键按坐标输出。", 5},
    {kOsCoordNote, OsKind::kLabel, "标签15", kOsGX + 8, kOsGY + 238, 400, 24,
     "说明：在任何程序中按此键，输入坐标（如 B3 D7）后回车即可。", 5},
    {kOsSave, OsKind::kButton, "按钮1", kOsGX + 8, kOsGY + 265, 192, 24, "保存", 0},
    {kOsExit, OsKind::kButton, "按钮2", kOsGX + 213, kOsGY + 265, 192, 24, "退出", 0},
};

inline constexpr const char kOutputSettingsCaption[] = "修改输出方式窗口";
inline constexpr int kOutputSettingsLeft = 50, kOutputSettingsTop = 50;
inline constexpr int kOutputSettingsWidth = 435, kOutputSettingsHeight = 343;

// Text colour of each line (index 1-5): key, direct, wait, clipboard, coordinate.
inline constexpr Colour kOutputLineColours[] = {
    colours::kBlack, {192, 96, 0}, {0, 0, 255}, {255, 0, 0}, {0, 128, 0}, {128, 0, 128}};

struct ComboItem {
  const char* text;
  int value;
};
// 按键输出组合框, 直接输出组合框 and 坐标输出组合框: F1-F11 with their virtual-key codes; F12 is not offered.
inline constexpr ComboItem kHotkeyComboItems[] = {
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115},  {"F5", 116},  {"F6", 117},
    {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122},
};
// 等待输出方式组合框: item 0 is the direct way, stored as "直接输出".
inline constexpr ComboItem kWaitWayComboItems[] = {{"普通输出", 0}, {"按键输出", 1}};

std::span<const ComboItem> ComboItemsOf(int combo);
// The check box a click on this label inverts; 0 for any other control.
int CheckBoxOfLabel(int label);

// What the logic needs of the window.
class OutputSettingsView {
 public:
  virtual ~OutputSettingsView() = default;
  virtual bool IsTicked(int check) const = 0;
  virtual void SetTicked(int check, bool ticked) = 0;
  virtual int SelectedIndex(int combo) const = 0;  // -1: no item selected
  virtual void SelectIndex(int combo, int index) = 0;  // -1: none
  virtual int SelectedValue(int combo) const = 0;  // the item's value; -1 with no selection
  virtual std::string Text(int ctl) const = 0;  // GBK; a combo's text is its selected item's
  virtual void SetText(int ctl, const std::string& text) = 0;
  // Closes the window once the current handler has returned.
  virtual void Close() = 0;
};

void FillOutputSettings(const AppState& state, OutputSettingsView& view);
// Validates, applies and stores the page, then closes the window. Two equal keys (of any two of
// the three hotkey lines) or a wait time
// that is not a positive whole number (with wait output ticked) are refused before anything is
// applied. The page is applied whole or not at all: a refused hotkey or a store that cannot be
// written is reported in a message box and leaves the registrations, the state, the menu and
// the store as they were, the window open.
void SaveOutputSettings(MainContext& ctx, OutputSettingsView& view);
// The left mouse button was released over a label.
void OnOutputSettingsLabelUp(OutputSettingsView& view, int label);

}  // namespace tessaly
