#pragma once
// The box of output by coordinate, "按坐标输出": a small top-most window near the pointer, made
// anew each time the hotkey opens it (at the scale of the pointer's screen) and destroyed when it
// closes. It belongs to no other window, so it shows while the main window is minimised.
#include <windows.h>

#include <string>

#include "core/output/coordinate_output.h"
#include "core/session/main_context.h"
#include "win32/app/window_base.h"

namespace tessaly::win32 {

inline constexpr wchar_t kCoordinateBoxClassName[] = L"TessalyCoordinateBox";

class CoordinateBoxWindow final : public CoordinateBox,
                                  public CoordinateBoxView,
                                  public WindowBase<CoordinateBoxWindow> {
 public:
  explicit CoordinateBoxWindow(HINSTANCE instance) : instance_(instance) {}
  CoordinateBoxWindow(const CoordinateBoxWindow&) = delete;
  CoordinateBoxWindow& operator=(const CoordinateBoxWindow&) = delete;

  // The context whose handlers the box calls; set when the main window exists.
  void Attach(MainContext* ctx) { ctx_ = ctx; }
  // The lock: the box goes without giving any window the focus.
  void CloseForLock() { Close(); }

  void Show(const CoordinateBoxStart& start) override;

  std::string CardName() const override;
  std::string Text() const override;
  bool TabTicked() const override;
  FocusTarget Target() const override { return target_; }
  const WindowPick& Pick() const override { return pick_; }
  void SetPreview(const std::string& line) override;
  void SetOutputEnabled(bool enabled) override;
  void Close() override;

 private:
  friend Base;
  static constexpr WindowClass kClass{kCoordinateBoxClassName};
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void OnNcDestroy();
  void OnCommand(int id, int code);
  bool Create();

  HINSTANCE instance_;
  MainContext* ctx_ = nullptr;
  bool closing_ = false;  // a close's DestroyWindow is under way
  FocusTarget target_;
  WindowPick pick_;
};

}  // namespace tessaly::win32
