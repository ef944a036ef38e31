#include "win32/app/output_settings_window.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "core/output/output_settings.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/handles.h"
#include "win32/app/management_controls.h"
#include "win32/app/owned_window.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

constexpr UINT_PTR kLabelSubclassId = 1;

const OutputSettingsControl* FormOf(int id) {
  for (const OutputSettingsControl& c : kOutputSettingsControls)
    if (c.id == id) return &c;
  return nullptr;
}

COLORREF ToColorRef(Colour c) { return RGB(c.r, c.g, c.b); }

class OutputSettingsWindow final : public OutputSettingsView,
                                   public OwnedWindow<OutputSettingsWindow> {
 public:
  explicit OutputSettingsWindow(MainContext& ctx) : ctx_(ctx) {}

  bool IsTicked(int check) const override {
    return IsDlgButtonChecked(hwnd_, check) == BST_CHECKED;
  }
  void SetTicked(int check, bool ticked) override {
    CheckDlgButton(hwnd_, check, ticked ? BST_CHECKED : BST_UNCHECKED);
  }
  int SelectedIndex(int combo) const override {
    const LRESULT i = SendDlgItemMessageW(hwnd_, combo, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? -1 : static_cast<int>(i);
  }
  void SelectIndex(int combo, int index) override {
    SendDlgItemMessageW(hwnd_, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  int SelectedValue(int combo) const override {
    const int i = SelectedIndex(combo);
    if (i < 0) return -1;
    return static_cast<int>(SendDlgItemMessageW(hwnd_, combo, CB_GETITEMDATA, i, 0));
  }
  std::string Text(int ctl) const override { return ControlText(hwnd_, ctl); }
  void SetText(int ctl, const std::string& text) override {
    SetDlgItemTextW(hwnd_, ctl, Wide(text).c_str());
  }
  void Close() override {
    ShowWindow(hwnd_, SW_HIDE);
    RequestDestroy();
  }

 private:
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  HWND CreateControl(const OutputSettingsControl& c);
  void OnCommand(int id, int code);
  LRESULT OnCtlColor(HDC dc, HWND control, bool window_background);
  int LineOf(HWND control) const;
  static LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                    DWORD_PTR ref);

  friend Base;
  static constexpr WindowClass kClass{kOutputSettingsClassName, /*program_icon=*/true};

  MainContext& ctx_;
};

HWND OutputSettingsWindow::CreateControl(const OutputSettingsControl& c) {
  ControlKind kind = ControlKind::kCustom;
  DWORD style = 0;
  const wchar_t* cls = nullptr;
  switch (c.kind) {
    case OsKind::kCheckBox: kind = ControlKind::kCheckBox; break;
    case OsKind::kLabel: kind = ControlKind::kLabel; break;
    case OsKind::kComboBox: kind = ControlKind::kDropDownList; break;
    case OsKind::kEdit: kind = ControlKind::kEdit; break;
    case OsKind::kButton: kind = ControlKind::kButton; break;
    // Without SS_NOTIFY a label lets the mouse through to the window beneath it.
    case OsKind::kToggleLabel: cls = WC_STATICW; style = SS_LEFT | SS_NOPREFIX | SS_NOTIFY; break;
    case OsKind::kGroupBox: cls = WC_BUTTONW; style = BS_GROUPBOX; break;
  }
  HWND control = nullptr;
  if (kind != ControlKind::kCustom) {
    control = CreateFormControl(hwnd_, ControlForm{c.id, c.x, c.y, c.w, c.h, c.text, kind});
  } else {
    control = CreateScaledChild(hwnd_, 0, cls, Wide(c.text).c_str(), WS_VISIBLE | style, c.id, c.x,
                                c.y, c.w, c.h);
  }
  if (!control) return nullptr;
  if (c.kind == OsKind::kToggleLabel &&
      !SetWindowSubclass(control, &OutputSettingsWindow::LabelProc, kLabelSubclassId,
                         reinterpret_cast<DWORD_PTR>(this)))
    return nullptr;
  if (c.kind == OsKind::kComboBox) {
    for (const ComboItem& item : ComboItemsOf(c.id)) {
      const LRESULT i = SendMessageW(control, CB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(Wide(item.text).c_str()));
      SendMessageW(control, CB_SETITEMDATA, static_cast<WPARAM>(i), item.value);
    }
  }
  return control;
}

bool OutputSettingsWindow::OnCreate() {
  // The group box comes last, at the bottom of the order, so it never paints over the
  // controls that the form places inside it.
  for (const OutputSettingsControl& c : kOutputSettingsControls)
    if (c.kind != OsKind::kGroupBox && !CreateControl(c)) return false;
  for (const OutputSettingsControl& c : kOutputSettingsControls)
    if (c.kind == OsKind::kGroupBox && !CreateControl(c)) return false;
  FitLabelsToText(hwnd_);
  FillOutputSettings(ctx_.state, *this);
  return true;
}

void OutputSettingsWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kOsSave:
      SaveOutputSettings(ctx_, *this);
      break;
    case kOsExit:
    case IDCANCEL:
      RequestDestroy();
      break;
    default:
      break;
  }
}

int OutputSettingsWindow::LineOf(HWND control) const {
  if (const OutputSettingsControl* c = FormOf(GetDlgCtrlID(control))) {
    if (GetParent(control) == hwnd_) return c->line;
  }
  // The parts of a drop-down list: its list, which is not a child of this window.
  for (const OutputSettingsControl& c : kOutputSettingsControls) {
    if (c.kind != OsKind::kComboBox) continue;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(GetDlgItem(hwnd_, c.id), &info) &&
        (info.hwndList == control || info.hwndItem == control))
      return c.line;
  }
  return 0;
}

LRESULT OutputSettingsWindow::OnCtlColor(HDC dc, HWND control, bool window_background) {
  const int line = LineOf(control);
  const int back_index = window_background ? COLOR_WINDOW : COLOR_BTNFACE;
  if (line > 0) SetTextColor(dc, ToColorRef(kOutputLineColours[line]));
  SetBkColor(dc, GetSysColor(back_index));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back_index));
}

LRESULT CALLBACK OutputSettingsWindow::LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                 UINT_PTR, DWORD_PTR ref) {
  return GuardedSubclass(hwnd, msg, wp, lp, [&] {
    if (msg == WM_LBUTTONUP) {
      OnOutputSettingsLabelUp(*reinterpret_cast<OutputSettingsWindow*>(ref), GetDlgCtrlID(hwnd));
    } else if (msg == WM_NCDESTROY) {
      RemoveWindowSubclass(hwnd, &OutputSettingsWindow::LabelProc, kLabelSubclassId);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  });
}

LRESULT OutputSettingsWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), false);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return OnCtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), true);
    default:
      return Unhandled(msg, wp, lp);
  }
}

}  // namespace

void OpenOutputSettingsWindow(MainContext& ctx, HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  OutputSettingsWindow::OpenOne(
      [&] { return std::make_unique<OutputSettingsWindow>(ctx); },
      [&](void* param) {
        // WS_EX_CONTROLPARENT lets the dialog keyboard handling step through the controls.
        const int dpi = WindowDpi(owner);
        return CreateWindowExW(WS_EX_CONTROLPARENT, kOutputSettingsClassName,
                               Wide(kOutputSettingsCaption).c_str(),
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               Px(kOutputSettingsLeft, dpi), Px(kOutputSettingsTop, dpi),
                               Px(kOutputSettingsWidth, dpi), Px(kOutputSettingsHeight, dpi),
                               owner, nullptr, instance, param);
      },
      kOsSave);
}

}  // namespace tessaly::win32
