#pragma once
// Reads a window as a screen reader does: its accessible object through oleacc
// (AccessibleObjectFromWindow, the object carried across processes by COM) and the focus events
// that another process raises, heard out of context on the driver's thread while it pumps
// messages (WaitUntil does).
#include <windows.h>
// After windows.h:
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e::access {

struct AccessibleRelease {
  void operator()(IAccessible* object) const { object->Release(); }
};
using AccessiblePtr = std::unique_ptr<IAccessible, AccessibleRelease>;

inline VARIANT ChildId(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// A getter's text; "<failed>" when the call fails, "<none>" when it gives no text.
inline std::wstring TakeText(HRESULT hr, BSTR text) {
  if (FAILED(hr)) return L"<failed>";
  std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : L"<none>";
  SysFreeString(text);
  return taken;
}

inline std::wstring Name(IAccessible* object, long child) {
  BSTR text = nullptr;
  const HRESULT hr = object->get_accName(ChildId(child), &text);
  return TakeText(hr, text);
}

inline std::wstring Value(IAccessible* object, long child) {
  BSTR text = nullptr;
  const HRESULT hr = object->get_accValue(ChildId(child), &text);
  return TakeText(hr, text);
}

// A VT_I4 answer (a role, a state, a child id), -1 for any other.
inline long NumberOf(HRESULT hr, VARIANT& v) {
  const long n = SUCCEEDED(hr) && v.vt == VT_I4 ? v.lVal : -1;
  VariantClear(&v);
  return n;
}

inline long Role(IAccessible* object, long child) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = object->get_accRole(ChildId(child), &v);
  return NumberOf(hr, v);
}

inline long State(IAccessible* object, long child) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = object->get_accState(ChildId(child), &v);
  return NumberOf(hr, v);
}

inline long Focus(IAccessible* object) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = object->get_accFocus(&v);
  return NumberOf(hr, v);
}

inline long ChildCount(IAccessible* object) {
  long n = -1;
  return SUCCEEDED(object->get_accChildCount(&n)) ? n : -1;
}

// The child at a point of the screen, CHILDID_SELF for the object itself, -1 for none.
inline long HitTest(IAccessible* object, POINT screen) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = object->accHitTest(screen.x, screen.y, &v);
  return NumberOf(hr, v);
}

inline RECT Location(IAccessible* object, long child) {
  long left = 0, top = 0, width = 0, height = 0;
  if (FAILED(object->accLocation(&left, &top, &width, &height, ChildId(child)))) return {};
  return RECT{left, top, left + width, top + height};
}

struct WinEvent {
  HWND hwnd;
  LONG object;
  LONG child;
};

// A screen reader's side of the desktop on the calling thread: a COM apartment and a hook on
// every process's EVENT_OBJECT_FOCUS. One at a time.
class Reader {
 public:
  Reader() {
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    Heard().clear();
    hook_ = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnEvent, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  }
  ~Reader() {
    if (hook_) UnhookWinEvent(hook_);
    if (com_) CoUninitialize();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ready() const { return com_ && hook_; }

  // The object of the window's client area, as a screen reader asks for it; null when none,
  // with the failure in *result.
  static AccessiblePtr ClientOf(HWND window, HRESULT* result) {
    IAccessible* object = nullptr;
    *result = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible), reinterpret_cast<void**>(&object));
    return AccessiblePtr(SUCCEEDED(*result) ? object : nullptr);
  }

  // The focus events heard so far, oldest first.
  static std::vector<WinEvent>& Heard() {
    static std::vector<WinEvent> heard;
    return heard;
  }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                               DWORD) {
    Heard().push_back({hwnd, object, child});
  }
  bool com_ = false;
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace e2e::access
