#include "win32/app/about_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "build_config.h"
#include "core/ui/about.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/handles.h"
#include "win32/app/management_controls.h"
#include "win32/app/owned_window.h"
#include "win32/app/wide_text.h"
#include "win32/app/window_text.h"

namespace tessaly::win32 {

namespace {

// A link's text inside the markup that makes it one.
std::wstring LinkMarkup(const std::wstring& shown) { return L"<a>" + shown + L"</a>"; }

RECT PlaceInParent(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The width of the text in the font the control draws with.
LONG TextWidth(HWND control, const std::wstring& text) {
  SIZE extent{};
  unique_hdc dc(GetDC(control), control);
  if (!dc) return 0;
  unique_select_object keep(dc.get(),
                            reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  return extent.cx;
}

// The distance of the version and format lines and of the rule from the box's sides.
constexpr int kSideMargin = 16;

class AboutWindow final : public OwnedWindow<AboutWindow> {
 public:
  AboutWindow(Platform& platform, std::string format_text)
      : platform_(platform), format_text_(std::move(format_text)) {}
  // The format line of a box left open while the store's format changed.
  void ShowFormat(const std::string& format_text);

 private:
  friend Base;
  static constexpr WindowClass kClass{kAboutClassName, /*program_icon=*/true};
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnLink(int id);
  void OnDpiChanged(LPARAM suggested_rect);
  void Layout();

  Platform& platform_;
  std::string format_text_;
  // The links' texts as shown, without their markup.
  std::wstring mail_text_;
  std::wstring home_text_;
};

bool AboutWindow::OnCreate() {
  if (!CreateManagementControls(hwnd_, forms::kAboutWindow.controls)) return false;
  SetDlgItemTextW(hwnd_, forms::kAboutName, Wide(AboutNameText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutDate, Wide(AboutDateText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutVersion, Wide(AboutVersionText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutFormat, Wide(format_text_).c_str());
  mail_text_ = Wide(MailLinkText());
  home_text_ = Wide(HomePageLinkText());
  SetDlgItemTextW(hwnd_, forms::kAboutMailLink, LinkMarkup(mail_text_).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutHomeLink, LinkMarkup(home_text_).c_str());
  Layout();
  return true;
}

void AboutWindow::ShowFormat(const std::string& format_text) {
  format_text_ = format_text;
  SetDlgItemTextW(hwnd_, forms::kAboutFormat, Wide(format_text_).c_str());
  Layout();
}

void AboutWindow::OnDpiChanged(LPARAM suggested_rect) {
  ApplyDpiChange(hwnd_, suggested_rect);
  Layout();
}

// The version, the format, the address and the page are build settings or the store's: each
// line gets the width its text needs in the font it is drawn with, and the box widens by as
// much as the widest needs beyond the form, keeping its centre; the rule then spans the box and
// the button stays in its middle.
void AboutWindow::Layout() {
  const int dpi = WindowDpi(hwnd_);
  const LONG margin = Px(kSideMargin, dpi);
  RECT client{};
  GetClientRect(hwnd_, &client);
  LONG needed_width = client.right;
  const struct {
    int id;
    const std::wstring* link_text;
  } lines[] = {{forms::kAboutName, nullptr},       {forms::kAboutDescription, nullptr},
               {forms::kAboutDate, nullptr},       {forms::kAboutMailLink, &mail_text_},
               {forms::kAboutHomeLink, &home_text_}, {forms::kAboutVersion, nullptr},
               {forms::kAboutFormat, nullptr}};
  for (const auto& line : lines) {
    HWND control = GetDlgItem(hwnd_, line.id);
    if (!control) continue;
    const std::wstring text = line.link_text ? *line.link_text : WindowTextOf(control);
    const RECT place = PlaceInParent(control);
    // A little room past the text: a link draws its focus frame around it.
    const LONG width = TextWidth(control, text) + Px(4, dpi);
    if (width > place.right - place.left)
      SetWindowPos(control, nullptr, 0, 0, width, place.bottom - place.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    needed_width = std::max(needed_width, place.left + width + margin);
  }

  HWND ok = GetDlgItem(hwnd_, forms::kAboutOk);
  const RECT ok_place = ok ? PlaceInParent(ok) : RECT{};
  const LONG needed_height = std::max<LONG>(client.bottom, ok_place.bottom + Px(8, dpi));
  if (needed_width > client.right || needed_height > client.bottom) {
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    const LONG grow_x = needed_width - client.right;
    const LONG grow_y = needed_height - client.bottom;
    SetWindowPos(hwnd_, nullptr, outer.left - grow_x / 2, outer.top,
                 outer.right - outer.left + grow_x, outer.bottom - outer.top + grow_y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(hwnd_, &client);
  }

  if (HWND rule = GetDlgItem(hwnd_, forms::kAboutRule)) {
    const RECT place = PlaceInParent(rule);
    SetWindowPos(rule, nullptr, 0, 0, client.right - 2 * place.left, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (ok) {
    const LONG width = ok_place.right - ok_place.left;
    SetWindowPos(ok, nullptr, (client.right - width) / 2, ok_place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void AboutWindow::OnLink(int id) {
  if (id == forms::kAboutMailLink) platform_.OpenUrl(MailLinkTarget());
  if (id == forms::kAboutHomeLink) platform_.OpenUrl(config::kHomePageUrl);
}

LRESULT AboutWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) == BN_CLICKED && (id == forms::kAboutOk || id == IDOK || id == IDCANCEL))
        RequestDestroy();
      return 0;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr->code == NM_CLICK || hdr->code == NM_RETURN) OnLink(static_cast<int>(hdr->idFrom));
      return 0;
    }
    default:
      return Unhandled(msg, wp, lp);
  }
}

// The about box of owner that is open, or null.
AboutWindow* OpenAboutBox(HWND owner) {
  HWND box = AboutWindow::OpenWindow();
  return box && GetWindow(box, GW_OWNER) == owner ? AboutWindow::From(box) : nullptr;
}

}  // namespace

void ShowAboutFormat(const CardStore& store, HWND owner) {
  // The file is read only for a box that shows it.
  if (AboutWindow* open = OpenAboutBox(owner)) open->ShowFormat(StoreFormatText(store));
}

void OpenAboutWindow(Platform& platform, const std::string& format_text, HWND owner) {
  // A box left open shows the format as it is now.
  if (AboutWindow* open = OpenAboutBox(owner)) open->ShowFormat(format_text);
  AboutWindow::OpenOne([&] { return std::make_unique<AboutWindow>(platform, format_text); },
                       [&](void* param) {
                         return CreateManagementWindow(forms::kAboutWindow, kAboutClassName,
                                                       owner, param);
                       },
                       forms::kAboutOk);
}

}  // namespace tessaly::win32
