#include "win32/app/main_window.h"

#include <commctrl.h>
#include <wtsapi32.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

#include "build_config.h"
#include "core/output/output_modes.h"
#include "core/session/main_form.h"
#include "core/text/secure_wipe.h"
#include "core/ui/grid_messages.h"
#include "core/ui/lock.h"
#include "core/ui/main_commands.h"
#include "core/ui/grid_typing.h"
#include "core/ui/main_window.h"
#include "core/ui/selection.h"
#include "win32/app/card_grid_control.h"
#include "win32/app/deferred_dll.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/output_engine.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"

namespace tessaly::win32 {

namespace {

// Posted at the first activation, so the reminder's question comes after the window is visible.
constexpr UINT kMsgFirstActivation = WM_APP + 16;
constexpr UINT_PTR kPositionTimerId = 2;
constexpr UINT kPositionRestMs = 500;
// Posted when the window is enabled again after a modal box, for a lock that waited for it: the
// handler that opened the box has then returned.
constexpr UINT kMsgLockPending = WM_APP + 17;
constexpr UINT_PTR kIdleTimerId = 3;
// Fires once after the first paint (a timer comes after WM_PAINT): what the window need not have
// to show itself waits for it.
constexpr UINT_PTR kAfterFirstPaintTimerId = 4;

// Milliseconds since the last keyboard or mouse input of the session, 0 when unknown.
std::uint32_t IdleMilliseconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  if (!GetLastInputInfo(&info)) return 0;
  return static_cast<std::uint32_t>(GetTickCount() - info.dwTime);
}

void RouteGridNotify(MainContext& ctx, GridCoordinateTyping& typing, const NMHDR& hdr) {
  if (hdr.idFrom != static_cast<UINT_PTR>(kCtlGrid)) return;
  if (hdr.code == gridmsg::kCharTyped) {
    const wchar_t ch = reinterpret_cast<const NMGRIDCHAR&>(hdr).ch;
    typing.OnChar(ctx, Gbk(std::wstring_view(&ch, 1)), GetTickCount64());
    return;
  }
  const auto& cell = reinterpret_cast<const NMGRIDCELL&>(hdr);
  if (hdr.code == gridmsg::kCursorMoved) OnCursorMoved(ctx);
  else if (hdr.code == gridmsg::kHeaderDoubleClicked) EditHeaderCell(ctx, cell.row, cell.col);
}

const MenuItemForm* FindMenuItem(int cmd) {
  for (const MenuItemForm& item : kMainMenuItems)
    if (item.id != 0 && item.id == cmd) return &item;
  return nullptr;
}

std::wstring MenuText(const MenuItemForm& item, std::string_view caption) {
  std::wstring text = Wide(caption);
  if (item.shortcut_text) text += L'\t' + Wide(item.shortcut_text);
  return text;
}

HMENU BuildMenuBar() {
  HMENU bar = CreateMenu();
  if (!bar) return nullptr;
  for (int m = 0; m < static_cast<int>(std::size(kMainMenus)); ++m) {
    HMENU popup = CreatePopupMenu();
    if (!popup) {
      DestroyMenu(bar);
      return nullptr;
    }
    for (const MenuItemForm& item : kMainMenuItems) {
      if (item.menu != m) continue;
      if (item.id == 0) {
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      UINT flags = MF_STRING;
      if (item.checked) flags |= MF_CHECKED;
      if (item.disabled) flags |= MF_GRAYED;
      AppendMenuW(popup, flags, static_cast<UINT_PTR>(item.id),
                  MenuText(item, item.caption).c_str());
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Wide(kMainMenus[m]).c_str());
  }
  return bar;
}

HACCEL BuildAccelerators() {
  std::vector<ACCEL> table;
  for (const MenuItemForm& item : kMainMenuItems) {
    if (item.id == 0 || item.key == 0) continue;
    BYTE virt = FVIRTKEY;
    if (item.modifiers & kModCtrl) virt |= FCONTROL;
    if (item.modifiers & kModShift) virt |= FSHIFT;
    if (item.modifiers & kModAlt) virt |= FALT;
    table.push_back({virt, item.key, static_cast<WORD>(item.id)});
  }
  return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

bool IsEditBox(HWND hwnd) {
  wchar_t cls[16] = {};
  return hwnd && GetClassNameW(hwnd, cls, 16) && lstrcmpiW(cls, WC_EDITW) == 0;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, AppState& state, CardStore& store, Platform& platform,
                       AutoLoginValueStore& auto_login, CardGrid& grid, ModelessWindows* windows)
    : instance_(instance), ctx_{state, store, *this, platform, auto_login, grid} {
  ctx_.windows = windows;
  AttachOutputEngine(ctx_);
}

MainWindow::~MainWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool MainWindow::Create() {
  menu_ = BuildMenuBar();
  accelerators_.reset(BuildAccelerators());
  if (!menu_ || !accelerators_) return false;
  const std::wstring title = Wide(config::kProgramTitle);
  // Before the window exists its screen is not known: the primary screen's scale it is, which
  // is also the scale the window gets there.
  const int dpi = SystemDpi();
  HWND hwnd =
      CreateWindowExW(0, kMainClassName, title.c_str(),
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                      left_.ToPixels(kMainLeft, dpi), top_.ToPixels(kMainTop, dpi),
                      width_.ToPixels(kMainWidth, dpi), height_.ToPixels(kMainHeight, dpi), nullptr,
                      menu_, instance_, this);
  if (!hwnd) {
    DestroyMenu(menu_);
    menu_ = nullptr;
    return false;
  }
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  return true;
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_SIZE: OnSize(); return 0;
    case WM_MOVE: OnMove(); return 0;
    case WM_ENTERSIZEMOVE: positions_.MoveLoopStarted(); return 0;
    case WM_EXITSIZEMOVE: Follow(positions_.MoveLoopEnded()); return 0;
    case WM_ACTIVATE: OnActivate(LOWORD(wp) != WA_INACTIVE); return 0;
    case kMsgFirstActivation: OnFirstActivation(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)); return 0;
    case WM_HOTKEY: Win32HotkeyRegistrar::Deliver(hwnd_, static_cast<int>(wp)); return 0;
    case WM_NOTIFY: RouteGridNotify(ctx_, typing_, *reinterpret_cast<const NMHDR*>(lp)); return 0;
    case WM_TIMER:
      if (wp == kWaitTimerId) WaitOutputTick(ctx_);
      if (wp == kPositionTimerId) {
        KillTimer(hwnd_, kPositionTimerId);
        Follow(positions_.Rested(IsIconic(hwnd_) != FALSE));
      }
      if (wp == kIdleTimerId) IdleLockTick(ctx_, IdleMilliseconds());
      if (wp == kAfterFirstPaintTimerId) AfterFirstPaint();
      return 0;
    case WM_WTSSESSION_CHANGE:
      if (wp == WTS_SESSION_LOCK) RequestLock(ctx_);
      return 0;
    case WM_ENABLE:
      if (wp && ctx_.state.LockPending) PostMessageW(hwnd_, kMsgLockPending, 0, 0);
      return 0;
    case kMsgLockPending: LockIfPending(ctx_); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case kMsgQueryMenuState: return OnQueryMenuState(static_cast<int>(wp));
    case kMsgQueryFont:
      return OnQueryFont(reinterpret_cast<HWND>(wp), reinterpret_cast<HWND>(lp));
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool MainWindow::OnCreate() {
  if (!CreateFormControls(hwnd_, kMainControls)) return false;
  serial_button_ = GetDlgItem(hwnd_, kCtlSerialButton);
  serial_ = GetDlgItem(hwnd_, kCtlSerialBox);
  card_list_ = GetDlgItem(hwnd_, kCtlCardList);
  status_ = GetDlgItem(hwnd_, kCtlStatusBar);
  rule_ = GetDlgItem(hwnd_, kCtlRule);
  CreateGridChild();
  if (!grid_) return false;
  RunCreationSequence(ctx_);
  positions_.CreationDone();
  SetTimer(hwnd_, kAfterFirstPaintTimerId, USER_TIMER_MINIMUM, nullptr);
  if (ctx_.state.IdleLockMinutes > 0) SetTimer(hwnd_, kIdleTimerId, kIdleCheckMs, nullptr);
  return true;
}

void MainWindow::CreateGridChild() {
  for (const ControlForm& c : kMainControls) {
    if (c.id != kCtlGrid) continue;
    grid_ = CreateCardGridControl(
        hwnd_, c.id, c.x, c.y, &ctx_.grid, [this] { return SelectedCardName(ctx_); }, instance_);
    if (grid_) SendMessageW(grid_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
  }
}

int MainWindow::Dpi() const { return WindowDpi(hwnd_); }

// The window went to a screen of another scale: the form again at that scale, and the window at
// the size the core gave it in 96-DPI pixels, where the system suggests.
void MainWindow::OnDpiChanged(LPARAM suggested_rect) {
  const int dpi = Dpi();
  ApplyDpiChange(hwnd_, suggested_rect);
  if (grid_) {
    for (const ControlForm& c : kMainControls) {
      if (c.id == kCtlGrid)
        SetWindowPos(grid_, nullptr, Px(c.x, dpi), Px(c.y, dpi), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(grid_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), TRUE);
    RefreshCardGrid(grid_);
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, width_.ToPixels(width_.value(), dpi),
               height_.ToPixels(height_.value(), dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  OnSize();
}

void MainWindow::OnSize() {
  if (status_) SendMessageW(status_, WM_SIZE, 0, 0);
  if (!serial_ || !card_list_) return;
  const int dpi = Dpi();
  RECT r;
  GetWindowRect(hwnd_, &r);
  // The edges of a window sized from a hand-edited card may lie further apart than an int holds.
  const long long width = static_cast<long long>(r.right) - r.left;
  const TopRowLayout l = LayoutTopRow(
      width_.FromPixels(static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX)), dpi));
  RECT serial;
  GetWindowRect(serial_, &serial);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&serial), 2);
  SetWindowPos(serial_, nullptr, 0, 0, Px(l.serial_width, dpi), serial.bottom - serial.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A drop-down list's height includes its open part, which its window rectangle leaves out.
  RECT list, dropped;
  GetWindowRect(card_list_, &list);
  SendMessageW(card_list_, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  const int list_height = dropped.bottom - list.top;
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&list), 2);
  SetWindowPos(card_list_, nullptr, Px(l.list_left, dpi), list.top, Px(l.list_width, dpi),
               list_height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rule;
  GetWindowRect(rule_, &rule);
  SetWindowPos(rule_, nullptr, 0, 0, Px(l.rule_width, dpi), rule.bottom - rule.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::OnMove() { Follow(positions_.Moved(IsIconic(hwnd_) != FALSE)); }

void MainWindow::Follow(PositionWrites::Step step) {
  switch (step) {
    case PositionWrites::Step::kNothing: return;
    case PositionWrites::Step::kStartRestTimer:
      SetTimer(hwnd_, kPositionTimerId, kPositionRestMs, nullptr);
      return;
    case PositionWrites::Step::kStore:
      KillTimer(hwnd_, kPositionTimerId);
      SaveWindowPosition(ctx_);
      return;
  }
}

void MainWindow::OnActivate(bool active) {
  if (!active) {
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd_, focus)) last_focus_ = focus;
    return;
  }
  SetFocus(last_focus_ && IsWindow(last_focus_) ? last_focus_ : grid_);
  if (!activated_once_) {
    activated_once_ = true;
    PostMessageW(hwnd_, kMsgFirstActivation, 0, 0);
  }
}

void MainWindow::AfterFirstPaint() {
  KillTimer(hwnd_, kAfterFirstPaintTimerId);
  // The program locks with the Windows session; without the notification (an old system) it
  // still locks by its menu and its idle time.
  session_notified_ =
      deferred::WTSRegisterSessionNotification(hwnd_, NOTIFY_FOR_THIS_SESSION) != FALSE;
}

void MainWindow::OnFirstActivation() { tessaly::OnFirstActivation(ctx_); }

void MainWindow::OnCommand(int id, int code, HWND control) {
  if (!control) {
    DispatchMainCommand(ctx_, id);
    return;
  }
  if (id == kCtlSerialButton && code == BN_CLICKED) {
    DispatchMainControlEvent(ctx_, id, ControlEvent::kClicked);
  } else if (id == kCtlCardList && code == CBN_SELCHANGE) {
    DispatchMainControlEvent(ctx_, id, ControlEvent::kSelectionChanged);
  } else if (id == kCtlSerialBox && code == EN_SETFOCUS) {
    DispatchMainControlEvent(ctx_, id, ControlEvent::kFocusGained);
  } else if (id == kCtlSerialBox && code == EN_KILLFOCUS) {
    DispatchMainControlEvent(ctx_, id, ControlEvent::kFocusLost);
  }
}

void MainWindow::TabToNextControl(bool backwards) {
  HWND from = GetFocus();
  // The grid's in-place edit box counts as the grid.
  while (from && GetParent(from) != hwnd_ && IsChild(hwnd_, from)) from = GetParent(from);
  const int from_id = from && GetParent(from) == hwnd_ ? GetDlgCtrlID(from) : 0;
  const int to_id = NextTabStop(from_id, backwards, [this](int id) {
    HWND control = GetDlgItem(hwnd_, id);
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
  });
  if (to_id == 0) return;
  // Focus shown from now on, as the dialog manager shows it once the keyboard is used.
  SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  HWND to = GetDlgItem(hwnd_, to_id);
  SetFocus(to);
  // Reached by Tab, an edit box's text is selected whole, as in a dialog.
  if (to == serial_) SendMessageW(serial_, EM_SETSEL, 0, -1);
}

void MainWindow::OnClose() {
  if (ConfirmQuit(ctx_)) DestroyWindow(hwnd_);
}

void MainWindow::OnDestroy() {
  Follow(positions_.Ending(IsIconic(hwnd_) != FALSE));
  if (timer_period_ > 0) KillTimer(hwnd_, kWaitTimerId);
  timer_period_ = 0;
  KillTimer(hwnd_, kIdleTimerId);
  if (session_notified_) deferred::WTSUnRegisterSessionNotification(hwnd_);
  session_notified_ = false;
  PostQuitMessage(0);
}

LRESULT MainWindow::OnQueryMenuState(int cmd) const {
  if (!FindMenuItem(cmd)) return 0;
  return kMenuExists | (IsChecked(cmd) ? kMenuChecked : 0) | (IsEnabled(cmd) ? kMenuEnabled : 0);
}

LRESULT MainWindow::OnQueryFont(HWND window, HWND asker) const {
  if (!IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
    return -1;
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  // A control without a font of its own draws with the system font.
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  if (GetObjectType(font) != OBJ_FONT || GetObjectW(font, sizeof(lf), &lf) == 0)
    return -1;
  if (asker && IsWindow(asker)) {
    COPYDATASTRUCT data{};
    data.dwData = kMsgQueryFont;
    data.cbData = static_cast<DWORD>(wcsnlen(lf.lfFaceName, LF_FACESIZE) * sizeof(wchar_t));
    data.lpData = lf.lfFaceName;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd_),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  return MAKELONG(static_cast<WORD>(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight),
                  static_cast<WORD>(lf.lfWeight));
}

bool MainWindow::PreTranslate(MSG& msg) {
  if (!hwnd_ || !accelerators_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  // The window is no dialog (the dialog manager would take Enter and Esc from the grid), so Tab
  // is handled here. From the grid's in-place edit box it leaves the grid too, the cell kept as
  // a click elsewhere keeps it.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    TabToNextControl(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  // Enter presses the focused 序列号 button, as in a dialog (Space does by itself).
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && msg.hwnd == serial_button_) {
    SendMessageW(serial_button_, BM_CLICK, 0, 0);
    return true;
  }
  // Del deletes a card only when no edit box has the focus: there it deletes text. Ctrl+C stays
  // the serial copy everywhere, as the menu says.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_DELETE && IsEditBox(GetFocus())) return false;
  return TranslateAcceleratorW(hwnd_, accelerators_.get(), &msg) != 0;
}

bool MainWindow::IsChecked(int cmd) const {
  const UINT state = GetMenuState(menu_, static_cast<UINT>(cmd), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

void MainWindow::SetChecked(int cmd, bool checked) {
  CheckMenuItem(menu_, static_cast<UINT>(cmd), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool MainWindow::IsEnabled(int cmd) const {
  const UINT state = GetMenuState(menu_, static_cast<UINT>(cmd), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MainWindow::SetEnabled(int cmd, bool enabled) {
  EnableMenuItem(menu_, static_cast<UINT>(cmd), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void MainWindow::SetCaption(int cmd, const std::string& caption) {
  const MenuItemForm* item = FindMenuItem(cmd);
  if (!item) return;
  std::wstring text = MenuText(*item, caption);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = text.data();
  SetMenuItemInfoW(menu_, static_cast<UINT>(cmd), FALSE, &info);
}

void MainWindow::SetStatusText(const std::string& text) {
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  // Painted now: a text such as the upgrade's wait note comes just before a long computation.
  UpdateWindow(status_);
}

std::string MainWindow::SerialText() const { return GbkWindowText(serial_); }

char32_t MainWindow::SerialUnstorableChar() const {
  std::wstring text = WindowTextOf(serial_);
  WipeOnExit<std::wstring> wipe(text);
  return FirstNonGbkChar(text);
}

void MainWindow::SetSerialText(const std::string& text) {
  // The serial shown before is overwritten in the box's own buffer, not just let go: an empty
  // text (the lock) must leave none of it behind.
  WipeEditText(serial_);
  if (text.empty()) return;
  std::wstring wide = Wide(text);
  WipeOnExit<std::wstring> wipe(wide);
  SetWindowTextW(serial_, wide.c_str());
}

void MainWindow::SetSerialMasked(bool masked) {
  SendMessageW(serial_, EM_SETPASSWORDCHAR, masked ? L'*' : 0, 0);
  InvalidateRect(serial_, nullptr, TRUE);
}

void MainWindow::SelectAllSerial() { SendMessageW(serial_, EM_SETSEL, 0, -1); }

int MainWindow::CardIndex() const {
  const LRESULT i = SendMessageW(card_list_, CB_GETCURSEL, 0, 0);
  return i == CB_ERR ? -1 : static_cast<int>(i);
}

void MainWindow::SelectCard(int index) {
  SendMessageW(card_list_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::AppendCard(const std::string& name) {
  SendMessageW(card_list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
}

void MainWindow::ClearCards() { SendMessageW(card_list_, CB_RESETCONTENT, 0, 0); }

void MainWindow::EnableCardList(bool enabled) { EnableWindow(card_list_, enabled ? TRUE : FALSE); }

bool MainWindow::IsAlwaysOnTop() const {
  return (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void MainWindow::SetAlwaysOnTop(bool on) {
  SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// In 96-DPI pixels: what a program that is not DPI aware sees on a screen of that scale, so the
// stored place means the same at any scale.
Rect MainWindow::WindowRect() const {
  const int dpi = Dpi();
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {left_.FromPixels(r.left, dpi), top_.FromPixels(r.top, dpi),
          width_.FromPixels(r.right - r.left, dpi), height_.FromPixels(r.bottom - r.top, dpi)};
}

// At the scale the core chose for the place; where that is another screen's, the window then
// takes that screen's scale (WM_DPICHANGED) and WindowRect reads the place back at it.
void MainWindow::MoveWindowTo(int left, int top, int dpi) {
  SetWindowPos(hwnd_, nullptr, left_.ToPixels(left, dpi), top_.ToPixels(top, dpi), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ResizeWindow(int width, int height) {
  const int dpi = Dpi();
  SetWindowPos(hwnd_, nullptr, 0, 0, width_.ToPixels(width, dpi), height_.ToPixels(height, dpi),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::GridChanged() { RefreshCardGrid(grid_); }

void MainWindow::SetTimerPeriod(int ms) {
  if (ms <= 0) {
    if (timer_period_ > 0) KillTimer(hwnd_, kWaitTimerId);
    timer_period_ = 0;
  } else if (ms != timer_period_) {
    timer_period_ = SetTimer(hwnd_, kWaitTimerId, static_cast<UINT>(ms), nullptr) ? ms : 0;
  }
}

}  // namespace tessaly::win32
