#pragma once
// Output by coordinate: a hotkey pressed in another program opens a small box where the user
// types the coordinates the page asks for ("B3 D7 F1"); Enter types their codes, one after the
// other, into the window that was in front. Also the check every output makes first, that the
// target would not silently drop what is typed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/output/output_device.h"
#include "core/session/main_context.h"

namespace tessaly {

inline constexpr const char kElevatedTargetStatus[] =
    " 目标窗口以管理员身份运行，无法输入！请以管理员身份运行本软件。";
inline constexpr const char kCoordinateBoxCaption[] = "按坐标输出";
// The remembered window is gone, or the system keeps it from the front.
inline constexpr const char kCoordinateTargetGone[] =
    "要输入的窗口已经关闭或无法回到前台，没有输出任何内容。";
inline constexpr const char kCoordinateNoCard[] = " 没有密保卡，无法按坐标输出！";

// Windows drops the keys and characters sent to a program that runs at a higher integrity level
// (as administrator) than this one. True when the window's process is above ours, or when its
// level cannot be read (which is what a process above ours answers); false for no window, and
// on a system where this program has no level itself.
bool TargetAboveUs(const OutputDevice& device, std::uintptr_t window);
// For such a target: beeps, says so in the status bar and returns true, and nothing is sent.
bool RefuseElevatedTarget(MainContext& ctx, std::uintptr_t window);

// The card the box opened on for the window in front, and why.
struct WindowPick {
  std::string title;  // the window's title, GBK; "" when picking by window is off
  std::string card;   // the card preselected
  std::string note;   // CardPickNote: "" when it is the card the main window shows
};

// What the logic needs of the box.
class CoordinateBoxView {
 public:
  virtual ~CoordinateBoxView() = default;
  virtual std::string CardName() const = 0;  // the card picked in the drop-down (GBK)
  virtual std::string Text() const = 0;      // the coordinates typed (GBK)
  virtual bool TabTicked() const = 0;
  virtual FocusTarget Target() const = 0;    // remembered when the box was opened
  virtual const WindowPick& Pick() const = 0;  // likewise
  virtual void SetPreview(const std::string& line) = 0;
  virtual void SetOutputEnabled(bool enabled) = 0;
  // Hides the box at once, before anything is typed.
  virtual void Close() = 0;
};

struct CoordinateBoxStart {
  FocusTarget target;
  std::vector<std::string> cards;
  int card = 0;  // preselected: the card of the window (PickCardForWindow), else the shown one
  WindowPick pick;
  bool tab = false;
};

// The shell's side: shows the box with the focus in its edit box; a box already open is only
// brought to the front.
class CoordinateBox {
 public:
  virtual ~CoordinateBox() = default;
  virtual void Show(const CoordinateBoxStart& start) = 0;
};

// The hotkey: remembers the window in front and opens the box on the card of that window
// (PickCardForWindow; [配置] 按窗口选卡 "假" keeps the shown card), saying in the status bar which
// card and why when it is not the shown one; unless the program is locked, another output runs,
// there is no card, or the target would drop the keys.
void CoordinateHotkey(MainContext& ctx);
// The card or the typed text changed: the preview line (before anything is typed, on the card
// the box picked, why it picked it) and whether "输出" can be pressed.
void OnCoordinateBoxChanged(MainContext& ctx, CoordinateBoxView& view);
// Enter or "输出": closes the box, gives the target the focus back and types the codes in the
// typed order, a Tab key between them when ticked. Every code copy is wiped afterwards. Once
// typed with another card than the box picked, the store learns that card for the window.
void SubmitCoordinateBox(MainContext& ctx, CoordinateBoxView& view);
// Esc or "取消": closes the box and gives the target the focus back; nothing is typed.
void CancelCoordinateBox(MainContext& ctx, CoordinateBoxView& view);

}  // namespace tessaly
