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
#include "win32/app/management_controls.h"
#include "win32/app/owned_window.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

// The address and the page are build settings: a link wider than its place in the form takes
// the room it needs, up to the window's edge, rather than showing a cut address.
void SetLinkText(HWND hwnd, int id, const std::string& gbk) {
  const std::wstring shown = Wide(gbk);
  const std::wstring text = L"<a>" + shown + L"</a>";
  HWND link = GetDlgItem(hwnd, id);
  SetWindowTextW(link, text.c_str());

  RECT place{};
  GetWindowRect(link, &place);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&place), 2);
  RECT client{};
  GetClientRect(hwnd, &client);
  SIZE needed{};
  if (HDC dc = GetDC(link)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &needed);
    SelectObject(dc, old);
    ReleaseDC(link, dc);
  }
  const LONG width = std::min<LONG>(needed.cx + 4, client.right - place.left - 4);
  if (width > place.right - place.left)
    SetWindowPos(link, nullptr, 0, 0, width, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class AboutWindow final : public OwnedWindow<AboutWindow> {
 public:
  AboutWindow(Platform& platform, std::string format_text)
      : platform_(platform), format_text_(std::move(format_text)) {}

 private:
  friend Base;
  static constexpr WindowClass kClass{kAboutClassName, /*program_icon=*/true};
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnLink(int id);

  Platform& platform_;
  std::string format_text_;
};

bool AboutWindow::OnCreate() {
  if (!CreateManagementControls(hwnd_, forms::kAboutWindow.controls)) return false;
  SetDlgItemTextW(hwnd_, forms::kAboutName, Wide(AboutNameText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutDate, Wide(AboutDateText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutVersion, Wide(AboutVersionText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutFormat, Wide(format_text_).c_str());
  SetLinkText(hwnd_, forms::kAboutMailLink, MailLinkText());
  SetLinkText(hwnd_, forms::kAboutHomeLink, HomePageLinkText());
  return true;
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

}  // namespace

void OpenAboutWindow(Platform& platform, const std::string& format_text, HWND owner) {
  // A box left open across an upgrade shows the format as it is now.
  for (HWND box = nullptr; (box = FindWindowExW(nullptr, box, kAboutClassName, nullptr));) {
    if (GetWindow(box, GW_OWNER) == owner)
      SetDlgItemTextW(box, forms::kAboutFormat, Wide(format_text).c_str());
  }
  AboutWindow::OpenOne([&] { return std::make_unique<AboutWindow>(platform, format_text); },
                       [&](void* param) {
                         return CreateManagementWindow(forms::kAboutWindow, kAboutClassName,
                                                       owner, param);
                       },
                       forms::kAboutOk);
}

}  // namespace tessaly::win32
