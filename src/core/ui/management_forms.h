#pragma once
// The forms of the three small modeless windows the main window owns: PasswordWindow,
// OrderWindow and AboutWindow. The Win32 shell builds their controls from these tables and the
// end-to-end driver finds the controls by the same ids.
#include <span>

namespace tessaly::forms {

enum class Kind {
  kGroupBox,
  kLabel,
  kPasswordBox,
  kButton,
  kDefaultButton,
  kListBox,
  kPicture,      // the program icon, drawn at the control's size
  kHyperlink,    // a label that opens its target through the shell when clicked
  kRule,         // one-pixel horizontal line
};

struct Control {
  int id;
  Kind kind;
  const char* name;  // the form's name of the control (GBK), for readers and failure messages
  int x, y, w, h;    // client coordinates of the window
  const char* text;  // GBK; nullptr when the window sets it itself
};

// A position the form leaves open: the window is centred on its owner.
inline constexpr int kCentred = -1;

struct Window {
  const char* caption;
  int left, top, width, height;  // outer rectangle at creation
  std::span<const Control> controls;
};

// PasswordWindow. The form places its controls inside the group box 分组框2 at (6, 1); the table
// holds them already moved by that offset, because controls created as children of a group box
// would not receive their own notifications.
enum PasswordCtl : int {
  kPwdGroup = 100,   // 分组框2
  kPwdOldLabel,      // 标签14
  kPwdOld,           // 原始密码编辑框
  kPwdNewLabel,      // 标签13
  kPwdNew,           // 新密码编辑框
  kPwdRepeatLabel,   // 标签12
  kPwdRepeat,        // 确认新密码编辑框
  kPwdNotice,        // 标签15
  kPwdOk,            // 按钮1
  kPwdCancel,        // 按钮2
};
inline constexpr int kGroupX = 6, kGroupY = 1;
inline constexpr Control kPasswordControls[] = {
    {kPwdGroup, Kind::kGroupBox, "分组框2", 6, 1, 416, 240, ""},
    {kPwdOldLabel, Kind::kLabel, "标签14", kGroupX + 8, kGroupY + 25, 96, 24, "请输入原始密码："},
    {kPwdOld, Kind::kPasswordBox, "原始密码编辑框", kGroupX + 112, kGroupY + 24, 288, 24, ""},
    {kPwdNewLabel, Kind::kLabel, "标签13", kGroupX + 8, kGroupY + 72, 96, 24, "请输入新密码："},
    {kPwdNew, Kind::kPasswordBox, "新密码编辑框", kGroupX + 112, kGroupY + 72, 288, 24, ""},
    {kPwdRepeatLabel, Kind::kLabel, "标签12", kGroupX + 8, kGroupY + 120, 96, 24,
     "请再输一次密码："},
    {kPwdRepeat, Kind::kPasswordBox, "确认新密码编辑框", kGroupX + 112, kGroupY + 120, 288, 24,
     ""},
    {kPwdNotice, Kind::kLabel, "标签15", kGroupX + 8, kGroupY + 152, 400, 40,
     "注意：所有密保卡数据都根据您的密码进行加密，丢失后数据将无法恢复！"},
    {kPwdOk, Kind::kDefaultButton, "按钮1", kGroupX + 114, kGroupY + 195, 136, 32, "确定"},
    {kPwdCancel, Kind::kButton, "按钮2", kGroupX + 264, kGroupY + 195, 136, 32, "取消"},
};
inline constexpr Window kPasswordWindow{"修改密码", 50, 50, 435, 285, kPasswordControls};

enum OrderCtl : int {
  kOrdList = 100,  // 列表框1
  kOrdUp,          // 上移按钮
  kOrdDown,        // 下移按钮
  kOrdTop,         // 顶部按钮
  kOrdBottom,      // 底部按钮
  kOrdOk,          // 确定按钮
  kOrdCancel,      // 底部按钮2
};
inline constexpr Control kOrderControls[] = {
    {kOrdList, Kind::kListBox, "列表框1", 4, 6, 104, 182, nullptr},
    {kOrdUp, Kind::kButton, "上移按钮", 112, 6, 56, 20, "上移"},
    {kOrdDown, Kind::kButton, "下移按钮", 112, 40, 56, 20, "下移"},
    {kOrdTop, Kind::kButton, "顶部按钮", 112, 72, 56, 20, "顶部"},
    {kOrdBottom, Kind::kButton, "底部按钮", 112, 104, 56, 20, "底部"},
    {kOrdOk, Kind::kButton, "确定按钮", 112, 136, 56, 20, "确定"},
    {kOrdCancel, Kind::kButton, "底部按钮2", 112, 168, 56, 20, "取消"},
};
inline constexpr Window kOrderWindow{"调整顺序", 50, 50, 176, 225, kOrderControls};

enum AboutCtl : int {
  kAboutLogo = 100,  // 图片框1
  kAboutName,        // 标签1
  kAboutDescription, // 标签2
  kAboutDate,        // 标签3
  kAboutMailIcon,    // 图片框2
  kAboutMailLink,    // 超级链接框1
  kAboutHomeIcon,    // 图片框3
  kAboutHomeLink,    // 超级链接框2
  kAboutRule,        // 外形框1
  kAboutOk,          // 按钮1
  kAboutFormat,      // the store's format, the last line above the rule
  kAboutVersion,     // the whole version and the build's word size, above the format
};
// The version and format lines sit between the links and the rule, so that everything the box
// says is read before its button. Their texts and the links are build settings or depend on the
// store: the window measures them and widens itself (and these lines) where one needs the room,
// and then centres the button and stretches the rule across.
inline constexpr Control kAboutControls[] = {
    {kAboutLogo, Kind::kPicture, "图片框1", 8, 11, 56, 56, nullptr},
    {kAboutName, Kind::kLabel, "标签1", 72, 3, 152, 32, nullptr},
    {kAboutDescription, Kind::kLabel, "标签2", 72, 37, 184, 19, "方便的密保卡管理和输出工具"},
    {kAboutDate, Kind::kLabel, "标签3", 72, 60, 176, 16, nullptr},
    {kAboutMailIcon, Kind::kPicture, "图片框2", 72, 85, 16, 16, nullptr},
    {kAboutMailLink, Kind::kHyperlink, "超级链接框1", 91, 84, 104, 16, nullptr},
    {kAboutHomeIcon, Kind::kPicture, "图片框3", 72, 107, 16, 16, nullptr},
    {kAboutHomeLink, Kind::kHyperlink, "超级链接框2", 96, 108, 120, 16, nullptr},
    {kAboutVersion, Kind::kLabel, "标签5", 16, 133, 248, 16, nullptr},
    {kAboutFormat, Kind::kLabel, "标签4", 16, 153, 248, 16, nullptr},
    {kAboutRule, Kind::kRule, "外形框1", 16, 175, 248, 1, nullptr},
    {kAboutOk, Kind::kDefaultButton, "按钮1", 91, 183, 96, 32, "确定"},
};
// 42 pixels taller than the original box, for the version and format lines.
inline constexpr Window kAboutWindow{"关于", kCentred, kCentred, 284, 256, kAboutControls};

}  // namespace tessaly::forms
