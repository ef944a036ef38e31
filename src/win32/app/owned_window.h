#pragma once
// The life of a modeless window that the main window owns and of which one is open at a time
// (the editor, output settings, password, order and about windows). W derives from OwnedWindow<W>
// and provides what WindowBase asks of it; the window owns the object and frees it at
// WM_NCDESTROY, once no handler of it runs.
#include <windows.h>

#include <memory>

#include "win32/app/management_controls.h"
#include "win32/app/window_base.h"

namespace tessaly::win32 {

template <class W>
class OwnedWindow : public WindowBase<W, Lifetime::kWindow> {
 public:
  // The window of this kind that is open, or null.
  static HWND OpenWindow() { return open_ ? open_->hwnd() : nullptr; }

  // Brings the open window to the front, or makes one: make() gives the object, create(param)
  // the window for it (not yet shown), prepare(window) fills it before it is shown; focus_id,
  // when not 0, then gets the keyboard focus.
  template <class Make, class Create, class Prepare = void (*)(W&)>
  static void OpenOne(Make make, Create create, int focus_id,
                      Prepare prepare = [](W&) {}) {
    if (open_) {
      BringToFront(open_->hwnd());
      return;
    }
    if (!W::Register()) return;
    CreationParam<W> param{make()};
    W* window = param.window.get();
    HWND hwnd = create(&param);
    if (!hwnd) return;
    open_ = window;
    TrackManagementWindow(hwnd, true);
    prepare(*window);
    ShowWindow(hwnd, SW_SHOW);
    if (focus_id != 0) SetFocus(GetDlgItem(hwnd, focus_id));
  }

 protected:
  OwnedWindow() = default;
  ~OwnedWindow() = default;

  // What a message W does not handle gets: a close destroys the window once the outermost
  // message has been handled; anything else DefWindowProc's answer.
  LRESULT Unhandled(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_CLOSE) return DefWindowProcW(this->hwnd_, msg, wp, lp);
    this->RequestDestroy();
    return 0;
  }

  // Hides WindowBase's: the window is no longer the open one of its kind.
  void OnNcDestroy() {
    TrackManagementWindow(this->hwnd_, false);
    if (open_ == this) open_ = nullptr;
  }

 private:
  friend class WindowBase<W, Lifetime::kWindow>;
  static inline OwnedWindow* open_ = nullptr;
};

}  // namespace tessaly::win32
