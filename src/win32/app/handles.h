#pragma once
// Move-only owners of Win32 handles, named after wil's.
#include <windows.h>

#include <utility>

namespace tessaly::win32 {

template <class T, auto Close, T Invalid = T{}>
class unique_any {
 public:
  unique_any() = default;
  explicit unique_any(T h) : h_(h) {}
  ~unique_any() { reset(); }
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  unique_any(unique_any&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
  unique_any& operator=(unique_any&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Invalid));
    return *this;
  }
  T get() const { return h_; }
  T* put() {
    reset();
    return &h_;
  }
  T release() { return std::exchange(h_, Invalid); }
  void reset(T h = Invalid) {
    if (h_ != Invalid) Close(h_);
    h_ = h;
  }
  explicit operator bool() const { return h_ != Invalid; }

 private:
  T h_ = Invalid;
};

inline void CloseHandleIgnoringResult(HANDLE h) { CloseHandle(h); }
inline void RegCloseKeyIgnoringResult(HKEY h) { RegCloseKey(h); }
inline void LocalFreeIgnoringResult(HLOCAL h) { LocalFree(h); }
inline void GlobalFreeIgnoringResult(HGLOBAL h) { GlobalFree(h); }
inline void DeleteObjectIgnoringResult(HGDIOBJ h) { DeleteObject(h); }
inline void DestroyAcceleratorTableIgnoringResult(HACCEL h) { DestroyAcceleratorTable(h); }
inline void DestroyMenuIgnoringResult(HMENU h) { DestroyMenu(h); }
inline void DestroyWindowIgnoringResult(HWND h) { DestroyWindow(h); }
inline void DeleteDCIgnoringResult(HDC h) { DeleteDC(h); }

using unique_handle = unique_any<HANDLE, CloseHandleIgnoringResult>;
using unique_hkey = unique_any<HKEY, RegCloseKeyIgnoringResult>;
using unique_hlocal = unique_any<HLOCAL, LocalFreeIgnoringResult>;
using unique_hglobal = unique_any<HGLOBAL, GlobalFreeIgnoringResult>;
using unique_hfont = unique_any<HFONT, DeleteObjectIgnoringResult>;
using unique_haccel = unique_any<HACCEL, DestroyAcceleratorTableIgnoringResult>;
using unique_hmenu = unique_any<HMENU, DestroyMenuIgnoringResult>;
using unique_hwnd = unique_any<HWND, DestroyWindowIgnoringResult>;
using unique_hgdiobj = unique_any<HGDIOBJ, DeleteObjectIgnoringResult>;
// A device context of its own (CreateCompatibleDC): deleted, where one of a window is released.
using unique_hdc_created = unique_any<HDC, DeleteDCIgnoringResult>;

// A window's device context from GetDC, released to that window.
class unique_hdc {
 public:
  unique_hdc(HDC dc, HWND owner) : dc_(dc), owner_(owner) {}
  ~unique_hdc() {
    if (dc_) ReleaseDC(owner_, dc_);
  }
  unique_hdc(const unique_hdc&) = delete;
  unique_hdc& operator=(const unique_hdc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
  HWND owner_;
};

// An object selected into a device context while this lives; the one it replaced goes back.
class unique_select_object {
 public:
  unique_select_object(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
  ~unique_select_object() { SelectObject(dc_, old_); }
  unique_select_object(const unique_select_object&) = delete;
  unique_select_object& operator=(const unique_select_object&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The clipboard, open while this lives. Retries for a while: another program may hold it.
class unique_clipboard {
 public:
  explicit unique_clipboard(HWND owner) {
    for (int attempt = 0; attempt < 20 && !open_; ++attempt) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) Sleep(10);
    }
  }
  ~unique_clipboard() {
    if (open_) CloseClipboard();
  }
  unique_clipboard(const unique_clipboard&) = delete;
  unique_clipboard& operator=(const unique_clipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace tessaly::win32
