#include "win32/app/form_builder.h"

#include <commctrl.h>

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
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
      return unique_hfont(CreateFontIndirectW(&metrics.lfMessageFont));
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

}  // namespace tessaly::win32
