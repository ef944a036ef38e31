#include "win32/app/form_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32/app/handles.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

// Room for the drop-down part of a list: a combo box's height includes its open list.
constexpr int kDropDownListHeight = 200;

struct ClassAndStyle {
  const wchar_t* cls;
  DWORD style;
  DWORD ex_style;
};

ClassAndStyle ClassFor(ControlKind kind) {
  constexpr DWORD tab = WS_TABSTOP;
  switch (kind) {
    case ControlKind::kLabel: return {WC_STATICW, SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::kButton: return {WC_BUTTONW, BS_PUSHBUTTON | tab, 0};
    case ControlKind::kDefaultButton: return {WC_BUTTONW, BS_DEFPUSHBUTTON | tab, 0};
    case ControlKind::kCheckBox: return {WC_BUTTONW, BS_AUTOCHECKBOX | tab, 0};
    case ControlKind::kEdit: return {WC_EDITW, ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE};
    case ControlKind::kPasswordEdit:
      return {WC_EDITW, ES_AUTOHSCROLL | ES_PASSWORD | tab, WS_EX_CLIENTEDGE};
    case ControlKind::kDropDownList:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | tab, 0};
    case ControlKind::kStatusBar: return {STATUSCLASSNAMEW, 0, 0};
    case ControlKind::kRule: return {WC_STATICW, SS_ETCHEDHORZ, 0};
    case ControlKind::kCustom: break;
  }
  return {nullptr, 0, 0};
}

}  // namespace

HFONT UiFont() {
  static unique_hfont font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      // The forms are laid out for 9-point text (12 pixels at 96 DPI); a larger message font
      // would cut their captions.
      LOGFONTW lf = metrics.lfMessageFont;
      if (lf.lfHeight < -12) lf.lfHeight = -12;
      return unique_hfont(CreateFontIndirectW(&lf));
    }
    return unique_hfont();
  }();
  return font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND CreateFormControl(HWND parent, const ControlForm& c) {
  const ClassAndStyle cs = ClassFor(c.kind);
  if (!cs.cls) return nullptr;
  const std::wstring text = c.text ? Wide(c.text) : std::wstring();
  const int height = c.kind == ControlKind::kDropDownList ? c.h + kDropDownListHeight : c.h;
  HWND hwnd = CreateWindowExW(cs.ex_style, cs.cls, text.c_str(), WS_CHILD | WS_VISIBLE | cs.style,
                              c.x, c.y, c.w, height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                              nullptr);
  if (!hwnd) return nullptr;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  if (c.kind == ControlKind::kPasswordEdit) SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
  return hwnd;
}

bool CreateFormControls(HWND parent, std::span<const ControlForm> form) {
  bool all = true;
  for (const ControlForm& c : form) {
    if (c.kind == ControlKind::kCustom) continue;
    if (!CreateFormControl(parent, c)) all = false;
  }
  return all;
}

void FitLabelsToText(HWND parent) {
  struct Child {
    HWND hwnd;
    RECT rc;
  };
  std::vector<Child> children;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    RECT rc;
    if (!GetWindowRect(h, &rc)) continue;
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rc), 2);
    children.push_back({h, rc});
  }
  RECT client;
  if (!GetClientRect(parent, &client)) return;
  unique_hdc dc(GetDC(parent), parent);
  if (!dc) return;
  for (const Child& label : children) {
    wchar_t cls[16];
    if (!GetClassNameW(label.hwnd, cls, 16) || lstrcmpiW(cls, WC_STATICW) != 0) continue;
    const LONG type = GetWindowLongW(label.hwnd, GWL_STYLE) & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) continue;
    const int length = GetWindowTextLengthW(label.hwnd);
    if (length <= 0) continue;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(label.hwnd, text.data(), length + 1)));
    HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(
                                             SendMessageW(label.hwnd, WM_GETFONT, 0, 0)));
    SIZE extent{};
    const bool measured =
        GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc.get(), old);
    const LONG width = label.rc.right - label.rc.left;
    const LONG height = label.rc.bottom - label.rc.top;
    // A label two lines high is meant to wrap.
    if (!measured || extent.cx <= width || height >= 2 * extent.cy) continue;
    LONG limit = client.right - 2;
    for (const Child& other : children) {
      if (other.hwnd == label.hwnd || !IsWindowVisible(other.hwnd)) continue;
      const bool same_line = other.rc.top < label.rc.bottom && other.rc.bottom > label.rc.top;
      if (same_line && other.rc.left >= label.rc.right) limit = std::min(limit, other.rc.left - 2);
    }
    const LONG fitted = std::min<LONG>(extent.cx + 1, limit - label.rc.left);
    if (fitted > width)
      SetWindowPos(label.hwnd, nullptr, 0, 0, fitted, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void WipeEditText(HWND edit) {
  if (!edit) return;
  const int length = GetWindowTextLengthW(edit);
  if (length > 0) {
    const std::wstring blanks(static_cast<std::size_t>(length), L' ');
    SetWindowTextW(edit, blanks.c_str());
  }
  SetWindowTextW(edit, L"");
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}

}  // namespace tessaly::win32
