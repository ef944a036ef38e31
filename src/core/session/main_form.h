#pragma once
// The main window's form as data: control ids and the menu bar with captions, shortcuts and the
// states the form gives. The Win32 shell builds the menu and the accelerator table from it; the
// fake view and the end-to-end driver use the same ids.
#include <cstdint>
#include <span>

#include "core/session/form.h"

namespace tessaly {

// Command ids of the main window's menu items (WM_COMMAND ids).
enum MainCmd : int {
  kCmdNew = 1001,
  kCmdExport,
  kCmdSave,
  kCmdDiscard,
  kCmdDelete,
  kCmdDirectEdit,
  kCmdEditor,
  kCmdRename,
  kCmdOrder,
  kCmdBackup,
  kCmdRestore,
  kCmdBackupReminder,
  kCmdOpenStoreFile,
  kCmdOpenStoreFolder,
  kCmdExit,
  kCmdLock,
  kCmdOutputSettings = 1101,
  kCmdChangePassword,
  kCmdAutoLogin,
  kCmdCopySerial,
  kCmdAllCellsVisible,
  kCmdSelectedCellVisible,
  kCmdHighlight,
  kCmdAlwaysOnTop,
  kCmdUpgradeStore,
  kCmdKeyOutput = 1201,
  kCmdDirectOutput,
  kCmdWaitOutput,
  kCmdCopyToClipboard,
  kCmdCoordOutput,
  kCmdHomePage = 1301,
  kCmdNewVersion,
  kCmdAbout,
};

// Control ids of the main window's children.
enum MainCtrl : int {
  kCtlSerialButton = 201,  // 按钮1 "序列号"
  kCtlSerialBox = 202,     // 编辑框1
  kCtlCardList = 203,      // 组合框1
  kCtlGrid = 204,          // 高级表格1
  kCtlStatusBar = 205,     // 状态条1
  kCtlRule = 206,          // 外形框1
};
inline constexpr int kWaitTimerId = 1;  // 时钟1

// Virtual-key codes the shortcuts use (the Windows values, kept here so the core stays portable).
namespace vk {
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF10 = 0x79;
inline constexpr std::uint16_t kF11 = 0x7A;
inline constexpr std::uint16_t kF12 = 0x7B;
}  // namespace vk

enum Modifier : std::uint8_t { kModNone = 0, kModCtrl = 1, kModShift = 2, kModAlt = 4 };

struct MenuItemForm {
  int menu;             // index of the top-level menu, 0..3
  int id;               // MainCmd, 0 for a separator
  const char* caption;  // GBK, without the shortcut text
  std::uint8_t modifiers;
  std::uint16_t key;  // 0: no shortcut
  const char* shortcut_text;  // shown after a tab
  bool checked;
  bool disabled;
};

inline constexpr const char* kMainMenus[] = {"文件(&F)", "设置(&S)", "输出(&O)", "关于(&A)"};

inline constexpr MenuItemForm kMainMenuItems[] = {
    {0, kCmdNew, "新建(&N)", kModCtrl, 'N', "Ctrl+N", false, false},
    {0, kCmdExport, "导出(&O)", kModCtrl, 'O', "Ctrl+O", false, false},
    {0, kCmdSave, "保存(&S)", kModCtrl, 'S', "Ctrl+S", false, true},
    {0, kCmdDiscard, "放弃(&G)", kModCtrl, 'G', "Ctrl+G", false, true},
    {0, kCmdDelete, "删除(&D)", kModNone, vk::kDelete, "Del", false, false},
    {0, 0, nullptr, 0, 0, nullptr, false, false},
    {0, kCmdDirectEdit, "直接编辑(&E)", kModCtrl, 'E', "Ctrl+E", false, false},
    {0, kCmdEditor, "编辑器(&B)", kModCtrl, 'B', "Ctrl+B", false, false},
    {0, kCmdRename, "修改名称(&M)", kModCtrl, 'M', "Ctrl+M", false, false},
    {0, kCmdOrder, "调整顺序(&I)", kModCtrl, 'I', "Ctrl+I", false, false},
    {0, 0, nullptr, 0, 0, nullptr, false, false},
    {0, kCmdBackup, "备份数据", kModNone, 0, nullptr, false, false},
    {0, kCmdRestore, "恢复数据", kModNone, 0, nullptr, false, false},
    {0, kCmdBackupReminder, "备份提醒", kModNone, 0, nullptr, false, false},
    {0, 0, nullptr, 0, 0, nullptr, false, false},
    {0, kCmdOpenStoreFile, "打开配置文件", kModNone, 0, nullptr, false, false},
    {0, kCmdOpenStoreFolder, "打开文件所在目录", kModNone, 0, nullptr, false, false},
    {0, 0, nullptr, 0, 0, nullptr, false, false},
    // Ctrl+L is taken by 选中单元格可视; Ctrl+Shift+L is free and recalls Windows' Win+L.
    {0, kCmdLock, "锁定", kModCtrl | kModShift, 'L', "Ctrl+Shift+L", false, false},
    {0, kCmdExit, "退出(&X)", kModNone, 0, nullptr, false, false},
    {1, kCmdOutputSettings, "输出设置", kModCtrl, 'R', "Ctrl+R", false, false},
    {1, kCmdChangePassword, "修改密码", kModCtrl, 'P', "Ctrl+P", false, false},
    {1, kCmdAutoLogin, "自动登陆", kModCtrl, 'A', "Ctrl+A", false, false},
    // Greyed while the store is protected (LoadMainSettings, and after the upgrade).
    {1, kCmdUpgradeStore, "升级为强加密…", kModNone, 0, nullptr, false, false},
    {1, 0, nullptr, 0, 0, nullptr, false, false},
    {1, kCmdCopySerial, "复制序列号", kModCtrl, 'C', "Ctrl+C", false, false},
    {1, 0, nullptr, 0, 0, nullptr, false, false},
    {1, kCmdAllCellsVisible, "全部单元格可视", kModCtrl, 'K', "Ctrl+K", true, false},
    {1, kCmdSelectedCellVisible, "选中单元格可视", kModCtrl, 'L', "Ctrl+L", true, false},
    {1, kCmdHighlight, "高亮选中单元格", kModCtrl, 'H', "Ctrl+H", false, false},
    {1, 0, nullptr, 0, 0, nullptr, false, false},
    {1, kCmdAlwaysOnTop, "总在最前", kModCtrl, 'T', "Ctrl+T", true, false},
    {2, kCmdKeyOutput, "按键输出 F1", kModShift, vk::kF1, "Shift+F1", false, false},
    {2, kCmdDirectOutput, "直接输出 F2", kModShift, vk::kF1 + 1, "Shift+F2", false, false},
    // Shift+F1..F4 are taken by the items around it.
    {2, kCmdCoordOutput, "坐标输出 F4", kModNone, 0, nullptr, false, false},
    {2, kCmdWaitOutput, "等待输出 800", kModShift, vk::kF1 + 2, "Shift+F3", false, false},
    {2, kCmdCopyToClipboard, "复制到剪切板", kModShift, vk::kF1 + 3, "Shift+F4", false, false},
    {3, kCmdHomePage, "官方主页", kModCtrl, vk::kF10, "Ctrl+F10", false, false},
    {3, kCmdNewVersion, "获取新版", kModShift, vk::kF11, "Shift+F11", false, false},
    {3, kCmdAbout, "关于", kModShift, vk::kF12, "Shift+F12", false, false},
};

// Form geometry (client coordinates; the window's outer size at creation).
inline constexpr int kMainLeft = 50, kMainTop = 50, kMainWidth = 380, kMainHeight = 311;

inline constexpr ControlForm kMainControls[] = {
    {kCtlSerialButton, 6, 8, 55, 20, "序列号", ControlKind::kButton},
    {kCtlSerialBox, 64, 8, 192, 20, nullptr, ControlKind::kEdit},
    {kCtlCardList, 264, 8, 102, 20, nullptr, ControlKind::kDropDownList},
    {kCtlGrid, 5, 32, 364, 202, nullptr, ControlKind::kCustom},
    {kCtlStatusBar, 0, 272, 374, 20, nullptr, ControlKind::kStatusBar},
    {kCtlRule, 0, 0, 380, 1, nullptr, ControlKind::kRule},
};

// The order Tab goes through the main window's controls (Shift+Tab the other way, both around):
// the grid, where the window starts, then the card list that picks what the grid shows, then
// the serial box and its button.
inline constexpr int kMainTabOrder[] = {kCtlGrid, kCtlCardList, kCtlSerialBox, kCtlSerialButton};

// Private messages of the main window for the end-to-end driver, which cannot read the menus of
// another process under Wine.
// wParam = a MainCmd id; the result is 0 for an unknown id, else kMenuExists plus the flags below.
inline constexpr unsigned kMsgQueryMenuState = 0x8000 + 1;  // WM_APP + 1
inline constexpr int kMenuExists = 1, kMenuChecked = 2, kMenuEnabled = 4;
// wParam = a window of the program's (a control of any of its windows); lParam = a window of the
// asker's, or 0. Returns MAKELONG(pixel height, weight) of the font the window draws its text
// with, or -1 when it is no window of the program or its font is no longer a font. Before
// returning, sends lParam's window WM_COPYDATA (dwData this message, lpData the face name as
// UTF-16, not terminated).
inline constexpr unsigned kMsgQueryFont = 0x8000 + 3;  // WM_APP + 3

}  // namespace tessaly
