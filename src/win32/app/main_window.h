#pragma once
// MainWindow: the form, the menu bar and its shortcuts, and the routing of its messages to the
// handlers of core/ui over MainContext. It is the MainView of those handlers.
#include <windows.h>

#include "core/platform/dpi_scale.h"
#include "core/session/main_context.h"
#include "core/session/main_view.h"
#include "core/ui/grid_typing.h"
#include "core/ui/position_writes.h"
#include "win32/app/handles.h"
#include "win32/app/window_base.h"

namespace tessaly::win32 {

inline constexpr wchar_t kMainClassName[] = L"TessalyMain";

class MainWindow : public MainView, public WindowBase<MainWindow> {
 public:
  MainWindow(HINSTANCE instance, AppState& state, CardStore& store, Platform& platform,
             AutoLoginValueStore& auto_login, CardGrid& grid, ModelessWindows* windows);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  static constexpr WindowClass kClass{kMainClassName, /*program_icon=*/true};
  // Creates the window (running the creation sequence) and shows it.
  bool Create();
  MainContext& context() { return ctx_; }
  // The menu shortcuts and Tab, while the focus is in this window; true when the message was
  // handled.
  bool PreTranslate(MSG& msg);

  void SetChecked(int cmd, bool checked) override;
  void SetEnabled(int cmd, bool enabled) override;
  void SetCaption(int cmd, const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  std::string SerialText() const override;
  char32_t SerialUnstorableChar() const override;
  void SetSerialText(const std::string& text) override;
  void SetSerialMasked(bool masked) override;
  void SelectAllSerial() override;
  int CardIndex() const override;
  void SelectCard(int index) override;
  void AppendCard(const std::string& name) override;
  void ClearCards() override;
  void EnableCardList(bool enabled) override;
  bool IsAlwaysOnTop() const override;
  void SetAlwaysOnTop(bool on) override;
  Rect WindowRect() const override;
  void MoveWindowTo(int left, int top, int dpi) override;
  void ResizeWindow(int width, int height) override;
  void GridChanged() override;
  void SetTimerPeriod(int ms) override;
  std::uintptr_t Handle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

 private:
  friend Base;
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void OnNcDestroy() { menu_ = nullptr; }  // the window destroyed its menu bar
  bool OnCreate();
  void CreateGridChild();
  void OnSize();
  void OnDpiChanged(LPARAM suggested_rect);
  int Dpi() const;
  void OnMove();
  void Follow(PositionWrites::Step step);
  void OnActivate(bool active);
  void OnFirstActivation();
  void AfterFirstPaint();
  void OnCommand(int id, int code, HWND control);
  // Tab and Shift+Tab: the focus to the next control of kMainTabOrder, shown.
  void TabToNextControl(bool backwards);
  void OnClose();
  void OnDestroy();
  LRESULT OnQueryMenuState(int cmd) const;
  LRESULT OnQueryFont(HWND window, HWND asker) const;
  // What the menu shows, for the e2e driver's query only: the core keeps these states itself.
  bool IsChecked(int cmd) const;
  bool IsEnabled(int cmd) const;

  HINSTANCE instance_;
  MainContext ctx_;
  HWND serial_button_ = nullptr;
  HWND serial_ = nullptr;
  HWND card_list_ = nullptr;
  HWND grid_ = nullptr;
  HWND status_ = nullptr;
  HWND rule_ = nullptr;
  HMENU menu_ = nullptr;  // owned by the window once attached
  unique_haccel accelerators_;
  HWND last_focus_ = nullptr;
  bool activated_once_ = false;
  int timer_period_ = 0;
  // The position is stored once a move has ended, not at every step of it.
  PositionWrites positions_;
  // The core places and sizes the window in 96-DPI pixels, as the store keeps them; the window
  // itself is in the pixels of its screen. What was last set is kept in both, so the same values
  // come back while the window stays as it was put.
  ScaledCoordinate left_, top_, width_, height_;
  bool session_notified_ = false;
  GridCoordinateTyping typing_;
};

}  // namespace tessaly::win32
