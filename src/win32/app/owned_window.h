#pragma once
// The life of a modeless window that the main window owns and of which one is open at a time
// (the editor, output settings, password, order and about windows). W derives from OwnedWindow<W> and
// provides `LRESULT Handle(UINT, WPARAM, LPARAM)`.
//
// The object is created with its window and freed at WM_NCDESTROY. A handler that wants the
// window gone asks with RequestDestroy(); the window is destroyed only when the outermost message
// of the window has been handled, because a handler may show a modal box, and the messages that
// reach the window meanwhile must not free the object under the handler that is still running.
#include <windows.h>

#include <memory>

#include "win32/app/management_controls.h"

namespace tessaly::win32 {

// The creation parameter of a window: WM_NCCREATE takes the object out, so the window owns it
// from then on; a creation that never got that far leaves it here to be freed.
template <class T>
struct CreationParam {
  std::unique_ptr<T> window;
};

template <class W>
class OwnedWindow {
 public:
  HWND hwnd() const { return hwnd_; }
  // The window of this kind that is open, or null.
  static HWND OpenWindow() { return open_ ? open_->hwnd_ : nullptr; }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* param = static_cast<CreationParam<W>*>(
          reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      W* created = param->window.release();
      created->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<W*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      TrackManagementWindow(hwnd, false);
      if (open_ == self) open_ = nullptr;
      // Destroyed from outside (the owner went) while a handler of this window still runs: the
      // object stays until that handler has returned.
      if (self->depth_ > 0)
        self->destroyed_ = true;
      else
        delete self;
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    ++self->depth_;
    try {
      result = self->Handle(msg, wp, lp);
    } catch (...) {
      self->ReportFailure();
      result = DefWindowProcW(hwnd, msg, wp, lp);
    }
    --self->depth_;
    if (self->destroyed_) {
      if (self->depth_ == 0) delete self;
      return result;
    }
    if (self->depth_ == 0 && self->destroy_requested_) {
      self->destroy_requested_ = false;
      DestroyWindow(hwnd);
    }
    return result;
  }

  // Brings the open window to the front, or makes one: make() gives the object, create(param)
  // the window for it (not yet shown), prepare(window) fills it before it is shown; focus_id,
  // when not 0, then gets the keyboard focus.
  template <class Make, class Create, class Prepare = void (*)(W&)>
  static void OpenOne(Make make, Create create, int focus_id,
                      Prepare prepare = [](W&) {}) {
    if (open_) {
      BringToFront(open_->hwnd_);
      return;
    }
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
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;

  void RequestDestroy() { destroy_requested_ = true; }
  // Called when a handler throws; a window may tell the user.
  void ReportFailure() {}

  HWND hwnd_ = nullptr;

 private:
  bool destroy_requested_ = false;
  bool destroyed_ = false;
  int depth_ = 0;
  static inline W* open_ = nullptr;
};

}  // namespace tessaly::win32
