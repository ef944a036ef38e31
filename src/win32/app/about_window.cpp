#include "win32/app/about_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>

#include "build_config.h"
#include "core/ui/about.h"
#include "win32/app/management_controls.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

class AboutWindow;
AboutWindow* g_open = nullptr;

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

class AboutWindow {
 public:
  explicit AboutWindow(Platform& platform) : platform_(platform) {}

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd() const { return hwnd_; }

 private:
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnLink(int id);

  Platform& platform_;
  HWND hwnd_ = nullptr;
  bool destroy_requested_ = false;
};

bool AboutWindow::OnCreate() {
  if (!CreateManagementControls(hwnd_, forms::kAboutWindow.controls)) return false;
  SetDlgItemTextW(hwnd_, forms::kAboutName, Wide(AboutNameText()).c_str());
  SetDlgItemTextW(hwnd_, forms::kAboutDate, Wide(AboutDateText()).c_str());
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
        destroy_requested_ = true;
      return 0;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr->code == NM_CLICK || hdr->code == NM_RETURN) OnLink(static_cast<int>(hdr->idFrom));
      return 0;
    }
    case WM_CLOSE:
      destroy_requested_ = true;
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK AboutWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* param = static_cast<CreationParam<AboutWindow>*>(
        reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    AboutWindow* self = param->window.release();
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    TrackManagementWindow(hwnd, false);
    if (g_open == self) g_open = nullptr;
    delete self;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  LRESULT result = 0;
  try {
    result = self->Handle(msg, wp, lp);
  } catch (...) {
    result = DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (self->destroy_requested_) {
    self->destroy_requested_ = false;
    DestroyWindow(hwnd);
  }
  return result;
}

}  // namespace

void OpenAboutWindow(Platform& platform, HWND owner) {
  if (g_open) {
    BringToFront(g_open->hwnd());
    return;
  }
  CreationParam<AboutWindow> param{std::make_unique<AboutWindow>(platform)};
  AboutWindow* window = param.window.get();
  HWND hwnd = CreateManagementWindow(forms::kAboutWindow, kAboutClassName, &AboutWindow::Proc,
                                     owner, &param);
  if (!hwnd) return;
  g_open = window;
  TrackManagementWindow(hwnd, true);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(GetDlgItem(hwnd, forms::kAboutOk));
}

}  // namespace tessaly::win32
