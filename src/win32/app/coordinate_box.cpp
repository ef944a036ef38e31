#include "win32/app/coordinate_box.h"

#include <commctrl.h>

#include "core/platform/dpi_scale.h"
#include "core/ui/coordinate_box_form.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/management_controls.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
// From the pointer to the box's corner, so the box does not cover what the pointer points at.
constexpr int kPointerGap = 16;

// The outer rectangle beside the pointer, inside the work area of the pointer's screen.
RECT PlaceNearPointer() {
  POINT pt{};
  GetCursorPos(&pt);
  HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const RECT& work = info.rcWork;
  const int dpi = MonitorDpi(monitor);
  RECT size{0, 0, Px(kCoordinateBoxClientWidth, dpi), Px(kCoordinateBoxClientHeight, dpi)};
  AdjustWindowRectEx(&size, kStyle, FALSE, kExStyle);
  const Rect place = PlaceBesidePointer(
      pt.x, pt.y, size.right - size.left, size.bottom - size.top, Px(kPointerGap, dpi),
      {work.left, work.top, work.right - work.left, work.bottom - work.top});
  return {place.left, place.top, place.left + place.width, place.top + place.height};
}

}  // namespace

bool CoordinateBoxWindow::Create() {
  if (!Register()) return false;
  const RECT place = PlaceNearPointer();
  const HWND created = CreateWindowExW(kExStyle, kCoordinateBoxClassName, Wide(kCoordinateBoxCaption).c_str(),
                          kStyle, place.left, place.top, place.right - place.left,
                          place.bottom - place.top, nullptr, nullptr, instance_, this);
  return created != nullptr;
}

void CoordinateBoxWindow::Show(const CoordinateBoxStart& start) {
  if (hwnd_) {
    SetForegroundWindow(hwnd_);
    SetFocus(GetDlgItem(hwnd_, kCbText));
    return;
  }
  target_ = start.target;
  pick_ = start.pick;
  if (!Create()) return;
  HWND cards = GetDlgItem(hwnd_, kCbCard);
  for (const std::string& name : start.cards)
    SendMessageW(cards, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
  SendMessageW(cards, CB_SETCURSEL, static_cast<WPARAM>(start.card), 0);
  CheckDlgButton(hwnd_, kCbTab, start.tab ? BST_CHECKED : BST_UNCHECKED);
  SendMessageW(GetDlgItem(hwnd_, kCbText), EM_LIMITTEXT, kCoordinateTextLimit, 0);
  const std::wstring cue = Wide(kCoordinateBoxCue);
  SendMessageW(GetDlgItem(hwnd_, kCbText), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(cue.c_str()));
  if (ctx_) OnCoordinateBoxChanged(*ctx_, *this);
  TrackManagementWindow(hwnd_, true);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(GetDlgItem(hwnd_, kCbText));
}

std::string CoordinateBoxWindow::CardName() const { return ControlText(hwnd_, kCbCard); }

std::string CoordinateBoxWindow::Text() const { return ControlText(hwnd_, kCbText); }

bool CoordinateBoxWindow::TabTicked() const {
  return IsDlgButtonChecked(hwnd_, kCbTab) == BST_CHECKED;
}

void CoordinateBoxWindow::SetPreview(const std::string& line) {
  SetDlgItemTextW(hwnd_, kCbPreview, Wide(line).c_str());
}

void CoordinateBoxWindow::SetOutputEnabled(bool enabled) {
  EnableWindow(GetDlgItem(hwnd_, kCbOutput), enabled ? TRUE : FALSE);
}

void CoordinateBoxWindow::Close() {
  // A close comes again from the messages the destruction sends (the focus that goes).
  if (!hwnd_ || closing_) return;
  closing_ = true;
  DestroyWindow(hwnd_);
  closing_ = false;
}

void CoordinateBoxWindow::OnNcDestroy() { TrackManagementWindow(hwnd_, false); }

void CoordinateBoxWindow::OnCommand(int id, int code) {
  if (!ctx_) return;
  switch (id) {
    case kCbText:
      if (code == EN_CHANGE) OnCoordinateBoxChanged(*ctx_, *this);
      break;
    case kCbCard:
      if (code == CBN_SELCHANGE) OnCoordinateBoxChanged(*ctx_, *this);
      break;
    case kCbOutput:
    case IDOK:
      if (code == BN_CLICKED) SubmitCoordinateBox(*ctx_, *this);
      break;
    case kCbCancel:
    case IDCANCEL:
      if (code == BN_CLICKED) CancelCoordinateBox(*ctx_, *this);
      break;
    default:
      break;
  }
}

LRESULT CoordinateBoxWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      if (!CreateFormControls(hwnd_, kCoordinateBoxControls)) return -1;
      FitLabelsToText(hwnd_);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CLOSE:
      if (ctx_) {
        CancelCoordinateBox(*ctx_, *this);
      } else {
        Close();
      }
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

}  // namespace tessaly::win32
