#include "win32/app/order_window.h"

#include <memory>

#include "core/ui/card_order.h"
#include "win32/app/dpi.h"
#include "win32/app/form_builder.h"
#include "win32/app/management_controls.h"
#include "win32/app/owned_window.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

class OrderWindow final : public OwnedWindow<OrderWindow> {
 public:
  explicit OrderWindow(MainContext& ctx) : ctx_(ctx), list_(LoadCardOrderList(ctx.store)) {}

 private:
  friend Base;
  static constexpr WindowClass kClass{kOrderClassName, /*program_icon=*/true};
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool OnCreate();
  void OnCommand(int id, int code);
  void Move(OrderMove move);
  // 列表框1 from list_, its selection included.
  void ShowList();

  MainContext& ctx_;
  CardOrderList list_;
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
      if (RewriteCardOrder(ctx_, list_.names)) RequestDestroy();
      break;
    case forms::kOrdCancel:
    case IDCANCEL:
      RequestDestroy();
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
    default:
      return Unhandled(msg, wp, lp);
  }
}

}  // namespace

void OpenOrderWindow(MainContext& ctx, HWND owner) {
  OrderWindow::OpenOne([&] { return std::make_unique<OrderWindow>(ctx); },
                       [&](void* param) {
                         return CreateManagementWindow(forms::kOrderWindow, kOrderClassName,
                                                       owner, param);
                       },
                       forms::kOrdList);
}

}  // namespace tessaly::win32
