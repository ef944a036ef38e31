#include "win32/app/management_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "core/text/secure_wipe.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"

namespace tessaly::win32 {

namespace {

std::vector<HWND>& OpenWindows() {
  static std::vector<HWND> open;
  return open;
}

HINSTANCE InstanceOf(HWND hwnd) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
}

HWND CreateChild(HWND parent, const forms::Control& c, const wchar_t* cls, DWORD style,
                 DWORD ex_style, const std::wstring& text) {
  return CreateScaledChild(parent, ex_style, cls, text.c_str(), WS_VISIBLE | style, c.id, c.x, c.y,
                           c.w, c.h);
}

HWND CreatePicture(HWND parent, const forms::Control& c) {
  HWND hwnd = CreateChild(parent, c, WC_STATICW, SS_ICON | SS_REALSIZEIMAGE, 0, L"");
  if (!hwnd) return nullptr;
  // The program icon at the picture's size; the shared icon of LoadIcon would come at 32 x 32.
  const int dpi = WindowDpi(parent);
  auto icon = static_cast<HICON>(LoadImageW(InstanceOf(parent), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                            Px(c.w, dpi), Px(c.h, dpi), LR_DEFAULTCOLOR));
  if (!icon) icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  SendMessageW(hwnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  SetWindowPos(hwnd, nullptr, Px(c.x, dpi), Px(c.y, dpi), Px(c.w, dpi), Px(c.h, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE);
  return hwnd;
}

HWND CreateControl(HWND parent, const forms::Control& c) {
  using forms::Kind;
  const std::wstring text = c.text ? Wide(c.text) : std::wstring();
  switch (c.kind) {
    case Kind::kGroupBox:
      return CreateChild(parent, c, WC_BUTTONW, BS_GROUPBOX, 0, text);
    case Kind::kListBox:
      return CreateChild(parent, c, WC_LISTBOXW,
                         LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                         WS_EX_CLIENTEDGE, text);
    case Kind::kPicture:
      return CreatePicture(parent, c);
    case Kind::kHyperlink:
      return CreateChild(parent, c, WC_LINK, WS_TABSTOP, 0, text);
    case Kind::kLabel:
    case Kind::kPasswordBox:
    case Kind::kButton:
    case Kind::kDefaultButton:
    case Kind::kRule: {
      const ControlKind kind = c.kind == Kind::kLabel         ? ControlKind::kLabel
                               : c.kind == Kind::kPasswordBox ? ControlKind::kPasswordEdit
                               : c.kind == Kind::kButton      ? ControlKind::kButton
                               : c.kind == Kind::kDefaultButton ? ControlKind::kDefaultButton
                                                                : ControlKind::kRule;
      return CreateFormControl(parent, ControlForm{c.id, c.x, c.y, c.w, c.h, c.text, kind});
    }
  }
  return nullptr;
}

}  // namespace

bool CreateManagementControls(HWND parent, std::span<const forms::Control> controls) {
  static const bool links = [] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)links;
  bool all = true;
  for (const forms::Control& c : controls) {
    if (!CreateControl(parent, c)) all = false;
  }
  FitLabelsToText(parent);
  return all;
}

HWND CreateManagementWindow(const forms::Window& form, const wchar_t* class_name, HWND owner,
                            void* param) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const int dpi = owner ? WindowDpi(owner) : SystemDpi();
  const int width = Px(form.width, dpi);
  const int height = Px(form.height, dpi);
  int left = Px(form.left, dpi);
  int top = Px(form.top, dpi);
  if (form.left == forms::kCentred || form.top == forms::kCentred) {
    RECT r{};
    if (owner && GetWindowRect(owner, &r)) {
      left = std::max(0, static_cast<int>(r.left + (r.right - r.left - width) / 2));
      top = std::max(0, static_cast<int>(r.top + (r.bottom - r.top - height) / 2));
    } else {
      left = top = CW_USEDEFAULT;
    }
  }
  // WS_EX_CONTROLPARENT lets the dialog keyboard handling step through the controls.
  return CreateWindowExW(WS_EX_CONTROLPARENT, class_name, Wide(form.caption).c_str(),
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top, width,
                         height, owner, nullptr, instance, param);
}

std::string ControlText(HWND parent, int id) { return GbkWindowText(GetDlgItem(parent, id)); }

void BringToFront(HWND hwnd) {
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  BringWindowToTop(hwnd);
}

bool PreTranslateManagementWindows(MSG& msg) {
  for (HWND hwnd : OpenWindows()) {
    if ((msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd)) && IsDialogMessageW(hwnd, &msg)) return true;
  }
  return false;
}

void TrackManagementWindow(HWND hwnd, bool open) {
  std::vector<HWND>& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
  if (open) windows.push_back(hwnd);
}

}  // namespace tessaly::win32
