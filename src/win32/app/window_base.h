#pragma once
// The base of every window of the program (after Windows Terminal's BaseWindow<T>). It owns what
// each window would otherwise spell out again: the class registration, the object's place in
// GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY, the scale change, the object's lifetime, and
// the one failure policy:
//
// - a handler that throws is told to the user once, in a message box with what happened and the
//   reason the system gave (FailureMessage), owned by the window's top-level window; a failure
//   while another is being told is not told again (a paint under the box);
// - the window gets DefWindowProc's answer for the message (-1 for WM_CREATE: no half-made
//   window; a close the handler did not finish leaves the window open), and T's OnFailure() undoes
//   what the handler may have left half done.
//
// T derives from WindowBase<T, lifetime> and provides `static constexpr WindowClass kClass` and
// `LRESULT Handle(UINT, WPARAM, LPARAM)` (private, with `friend Base;`); it may hide
// OnDpiChanged, OnNcDestroy and OnFailure.
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <memory>

#include "win32/app/form_builder.h"

namespace tessaly::win32 {

// A window class as the program registers it.
struct WindowClass {
  const wchar_t* name;
  bool program_icon = false;  // the program's icon in the title bar and the task bar
  bool dialog_face = true;    // painted in the dialog colour; false for a window that paints all
  UINT style = 0;
};

// Registers cls with proc in this module; true when the class is there now (registered before,
// by this call or an earlier one, counts).
bool RegisterWindowClass(const WindowClass& cls, WNDPROC proc);

// Tells failure to the user as the policy above says. Never throws.
void TellFailure(HWND hwnd, const std::exception_ptr& failure) noexcept;

// Who frees the object of a window.
enum class Lifetime {
  kCaller,  // the caller's object, which outlives its window (main and login windows, boxes)
  kWindow,  // the window's, from WM_NCCREATE to WM_NCDESTROY (the grid, the owned windows)
};

// The creation parameter of a kWindow window: WM_NCCREATE takes the object out, so the window
// owns it from then on; a creation that never got that far leaves it here to be freed.
template <class T>
struct CreationParam {
  std::unique_ptr<T> window;
};

template <class T, Lifetime kLifetime = Lifetime::kCaller>
class WindowBase {
 public:
  using Base = WindowBase;

  HWND hwnd() const { return hwnd_; }
  static bool Register() { return RegisterWindowClass(T::kClass, &WindowBase::Proc); }
  // The object of a window of this class, or null for any other window.
  static T* From(HWND hwnd) {
    wchar_t name[64] = {};
    if (!hwnd || !GetClassNameW(hwnd, name, 64) || lstrcmpiW(name, T::kClass.name) != 0)
      return nullptr;
    return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }

 protected:
  WindowBase() = default;
  ~WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // A kWindow window asks to be destroyed: it is, once the outermost of its messages has been
  // handled (a handler may show a modal box, and what reaches the window meanwhile must not free
  // the object under the handler still running).
  void RequestDestroy() { destroy_requested_ = true; }

  // The defaults T may hide.
  void OnDpiChanged(LPARAM suggested_rect);
  void OnNcDestroy() {}
  void OnFailure() {}

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      void* param = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
      T* created = nullptr;
      if constexpr (kLifetime == Lifetime::kWindow) {
        created = static_cast<CreationParam<T>*>(param)->window.release();
      } else {
        created = static_cast<T*>(param);
      }
      created->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    WindowBase& base = *self;
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->OnNcDestroy();
      base.hwnd_ = nullptr;
      if constexpr (kLifetime == Lifetime::kWindow) {
        // Destroyed from outside (the owner went) while a handler of this window still runs:
        // the object stays until that handler has returned.
        if (base.depth_ > 0)
          base.destroyed_ = true;
        else
          delete self;
      }
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    ++base.depth_;
    try {
      if (msg == WM_DPICHANGED) {
        self->OnDpiChanged(lp);
      } else {
        result = self->Handle(msg, wp, lp);
      }
    } catch (...) {
      try {
        self->OnFailure();
      } catch (...) {
      }
      TellFailure(hwnd, std::current_exception());
      // No half-made window, and no close that the handler did not agree to (unsaved work).
      if (msg == WM_CREATE) {
        result = -1;
      } else if (msg == WM_CLOSE) {
        result = 0;
      } else {
        result = DefWindowProcW(hwnd, msg, wp, lp);
      }
    }
    --base.depth_;
    if constexpr (kLifetime == Lifetime::kWindow) {
      if (base.destroyed_) {
        if (base.depth_ == 0) delete self;
        return result;
      }
      if (base.depth_ == 0 && base.destroy_requested_) {
        base.destroy_requested_ = false;
        DestroyWindow(hwnd);
      }
    }
    return result;
  }

  HWND hwnd_ = nullptr;

 private:
  int depth_ = 0;
  bool destroy_requested_ = false;
  bool destroyed_ = false;
};

template <class T, Lifetime kLifetime>
void WindowBase<T, kLifetime>::OnDpiChanged(LPARAM suggested_rect) {
  ApplyDpiChange(hwnd_, suggested_rect);
}

// A subclass procedure's work under the same policy: body's answer, or, when it throws, the
// failure told and the control's own answer.
template <class Body>
LRESULT GuardedSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    TellFailure(hwnd, std::current_exception());
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace tessaly::win32
