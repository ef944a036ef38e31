#include "win32/app/form_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "win32/app/dpi.h"
#include "win32/app/handles.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"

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

HFONT UiFont(int dpi) {
  static std::map<int, unique_hfont> fonts;
  unique_hfont& font = fonts[dpi];
  if (!font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      // The system gives the font at the primary screen's scale. The forms are laid out for
      // 9-point text (12 pixels at 96 DPI); a larger message font would cut their captions.
      LOGFONTW lf = metrics.lfMessageFont;
      int height96 = ScaleFromDpi(lf.lfHeight, SystemDpi());
      if (height96 < -12) height96 = -12;
      lf.lfHeight = ScaleToDpi(height96, dpi);
      font.reset(CreateFontIndirectW(&lf));
    }
  }
  return font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {

// A child's form place, kept with the child: two properties of two 16-bit halves each (every
// form place fits), so the place goes with the window and needs no table of its own. The
// property names are atoms added once, so a window that goes leaves no atom count behind.
const wchar_t* PlaceProp(bool size) {
  static const ATOM xy = GlobalAddAtomW(L"TessalyFormXY");
  static const ATOM wh = GlobalAddAtomW(L"TessalyFormWH");
  return reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(size ? wh : xy));
}

// Each half is kept as value + kBias, so no place packs to 0, which GetProp cannot tell from no
// property; a form place lies well within -kBias..kBias.
constexpr int kBias = 0x4000;

HANDLE Pack(int low, int high) {
  return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(
      MAKELONG(static_cast<WORD>(low + kBias), static_cast<WORD>(high + kBias))));
}

void Unpack(HANDLE packed, LONG& low, LONG& high) {
  const auto value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(packed));
  low = static_cast<LONG>(LOWORD(value)) - kBias;
  high = static_cast<LONG>(HIWORD(value)) - kBias;
}

// The UI font is lent to the controls, never given: UiFont keeps it for the program's whole run
// and every window made later gets the same handle. A SysLink of Wine's comctl32 deletes the font
// it was last given as it is destroyed, which would leave every other control (the grid, the
// status bar, the windows opened afterwards) with a dead handle and so the bold system font.
// Before the link goes, it is given no font at all; it still deletes its own underlined copy.
LRESULT CALLBACK HandBackSharedFont(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                    DWORD_PTR) {
  if (msg == WM_DESTROY) DefSubclassProc(hwnd, WM_SETFONT, 0, FALSE);
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &HandBackSharedFont, id);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

constexpr UINT_PTR kHandBackFontSubclassId = 0x464E54;  // "FNT"

}  // namespace

HWND CreateScaledChild(HWND parent, DWORD ex_style, const wchar_t* cls, const wchar_t* text,
                       DWORD style, int id, int x, int y, int w, int h) {
  const int dpi = WindowDpi(parent);
  HWND hwnd = CreateWindowExW(
      ex_style, cls, text ? text : L"", WS_CHILD | style, Px(x, dpi), Px(y, dpi), Px(w, dpi),
      Px(h, dpi), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!hwnd) return nullptr;
  SetPropW(hwnd, PlaceProp(false), Pack(x, y));
  SetPropW(hwnd, PlaceProp(true), Pack(w, h));
  // A link that could not hand the font back is not made at all.
  if (lstrcmpiW(cls, WC_LINK) == 0 &&
      !SetWindowSubclass(hwnd, &HandBackSharedFont, kHandBackFontSubclassId, 0)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), FALSE);
  return hwnd;
}

bool FormPlaceOf(HWND child, RECT& place) {
  HANDLE xy = GetPropW(child, PlaceProp(false));
  HANDLE wh = GetPropW(child, PlaceProp(true));
  if (!xy || !wh) return false;
  Unpack(xy, place.left, place.top);
  Unpack(wh, place.right, place.bottom);
  place.right += place.left;
  place.bottom += place.top;
  return true;
}

void RescaleFormControls(HWND parent) {
  const int dpi = WindowDpi(parent);
  HFONT font = UiFont(dpi);
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    RECT place;
    if (!FormPlaceOf(h, place)) continue;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(h, nullptr, Px(place.left, dpi), Px(place.top, dpi),
                 Px(place.right - place.left, dpi), Px(place.bottom - place.top, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(parent, nullptr, TRUE);
}

void ApplyDpiChange(HWND window, LPARAM suggested_rect) {
  RescaleFormControls(window);
  FitLabelsToText(window);
  if (const auto* r = reinterpret_cast<const RECT*>(suggested_rect)) {
    SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND CreateFormControl(HWND parent, const ControlForm& c) {
  const ClassAndStyle cs = ClassFor(c.kind);
  if (!cs.cls) return nullptr;
  const std::wstring text = c.text ? Wide(c.text) : std::wstring();
  const int height = c.kind == ControlKind::kDropDownList ? c.h + kDropDownListHeight : c.h;
  HWND hwnd = CreateScaledChild(parent, cs.ex_style, cs.cls, text.c_str(), WS_VISIBLE | cs.style,
                                c.id, c.x, c.y, c.w, height);
  if (!hwnd) return nullptr;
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
    const std::wstring text = WindowTextOf(label.hwnd);
    if (text.empty()) continue;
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
