#include "win32/app/order_window.h"

#include <memory>

#include "core/ui/card_order.h"
#include "win32/app/management_controls.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

class OrderWindow;
OrderWindow* g_open = nullptr;

class OrderWindow {
 public:
  explicit OrderWindow(MainContext& ctx) : ctx_(ctx), list_(LoadCardOrderList(ctx.store)) {}

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd() const { return hwnd_; }

 private:
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnCommand(int id, int code);
  void Move(OrderMove move);
  // 列表框1 from list_, its selection included.
  void ShowList();

  MainContext& ctx_;
  CardOrderList list_;
  HWND hwnd_ = nullptr;
  bool destroy_requested_ = false;
};

bool OrderWindow::OnCreate() {
  if (!CreateManagementControls(hwnd_, forms::kOrderWindow.controls)) return false;
  ShowList();
  return true;
}

void OrderWindow::ShowList() {
  HWND box = GetDlgItem(hwnd_, forms::kOrdList);
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : list_.names)
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
  SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(list_.selected), 0);
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

void OrderWindow::Move(OrderMove move) {
  // The selection is the list box's: the user may have picked another name since the last move.
  const LRESULT sel = SendMessageW(GetDlgItem(hwnd_, forms::kOrdList), LB_GETCURSEL, 0, 0);
  list_.selected = sel == LB_ERR ? -1 : static_cast<int>(sel);
  MoveSelectedName(list_, move);
  ShowList();
}

void OrderWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case forms::kOrdUp: Move(OrderMove::kUp); break;
    case forms::kOrdDown: Move(OrderMove::kDown); break;
    case forms::kOrdTop: Move(OrderMove::kTop); break;
    case forms::kOrdBottom: Move(OrderMove::kBottom); break;
    case forms::kOrdOk:
    case IDOK:
      if (RewriteCardOrder(ctx_, list_.names)) destroy_requested_ = true;
      break;
    case forms::kOrdCancel:
    case IDCANCEL:
      destroy_requested_ = true;
      break;
    default: break;
  }
}

LRESULT OrderWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CLOSE:
      destroy_requested_ = true;
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK OrderWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* param = static_cast<CreationParam<OrderWindow>*>(
        reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    OrderWindow* self = param->window.release();
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<OrderWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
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

void OpenOrderWindow(MainContext& ctx, HWND owner) {
  if (g_open) {
    BringToFront(g_open->hwnd());
    return;
  }
  CreationParam<OrderWindow> param{std::make_unique<OrderWindow>(ctx)};
  OrderWindow* window = param.window.get();
  HWND hwnd = CreateManagementWindow(forms::kOrderWindow, kOrderClassName, &OrderWindow::Proc,
                                     owner, &param);
  if (!hwnd) return;
  g_open = window;
  TrackManagementWindow(hwnd, true);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(GetDlgItem(hwnd, forms::kOrdList));
}

}  // namespace tessaly::win32
