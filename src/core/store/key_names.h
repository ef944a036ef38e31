#pragma once
// Key names of the settings sections [配置] and [输出] (GBK literals), one place for every reader
// and writer of a setting.
namespace tessaly::key {

// [配置]
inline constexpr const char kPassword[] = "密码";
inline constexpr const char kAutoLogin[] = "自动登陆";
inline constexpr const char kAlwaysOnTop[] = "是否总在最前";
inline constexpr const char kAllCellsVisible[] = "全部单元格可视";
inline constexpr const char kSelectedCellVisible[] = "选中单元格可视";
inline constexpr const char kHighlight[] = "高亮选中单元格";
inline constexpr const char kWindowTop[] = "窗口顶边";
inline constexpr const char kWindowLeft[] = "窗口左边";
inline constexpr const char kBackupReminder[] = "备份提示";
inline constexpr const char kIdleLockMinutes[] = "自动锁定分钟数";
// "假" once the user put off the upgrade offered after login ("以后再说"); missing: "真".
inline constexpr const char kUpgradeOffer[] = "升级提示";
// The coordinate box preselects the card that belongs to the window in front (default 真).
inline constexpr const char kPickCardByWindow[] = "按窗口选卡";
// The store's own random key of the window titles' hashes, hex (core/store/window_cards.h).
inline constexpr const char kWindowTitleKey[] = "窗口标题密钥";
// The protected format (core/store/sealed.h); a store without 加密格式 is classic.
inline constexpr const char kSealFormat[] = "加密格式";
inline constexpr const char kSealSalt[] = "密钥盐";
inline constexpr const char kSealIterations[] = "迭代次数";
inline constexpr const char kSealCheck[] = "密码校验";
inline constexpr const char kSealCardSet[] = "卡片校验";

// [输出]
inline constexpr const char kDirectHotkeyCode[] = "直接输出热键数值";
inline constexpr const char kDirectHotkeyOn[] = "是否注册直接输出热键";
inline constexpr const char kKeyHotkeyCode[] = "按键输出热键数值";
inline constexpr const char kKeyHotkeyOn[] = "是否注册按键输出热键";
inline constexpr const char kWaitTime[] = "等待时间";
inline constexpr const char kWaitOutputMethod[] = "等待输出方式";
inline constexpr const char kWaitOutputOn[] = "是否激活等待输出";
inline constexpr const char kCopyToClipboard[] = "是否复制到剪切板";
inline constexpr const char kClipboardClearSeconds[] = "剪切板清除秒数";
inline constexpr const char kCoordHotkeyOn[] = "是否注册坐标输出热键";
inline constexpr const char kCoordHotkeyCode[] = "坐标输出热键数值";
inline constexpr const char kCoordTab[] = "坐标输出之间按Tab";

}  // namespace tessaly::key
