#pragma once
// What the main window's logic needs of the window itself. The Win32 main window implements it;
// the unit tests use an in-memory fake.
#include <cstdint>
#include <string>

#include "core/platform/platform.h"

namespace tessaly {

class MainView {
 public:
  virtual ~MainView() = default;

  // Menu items by MainCmd id. The view shows these states; the core keeps them (a check mark
  // shows a flag of AppState, MenuFlagOf) and never reads them back.
  virtual void SetChecked(int cmd, bool checked) = 0;
  virtual void SetEnabled(int cmd, bool enabled) = 0;
  virtual void SetCaption(int cmd, const std::string& caption) = 0;

  // Status bar (one pane).
  virtual void SetStatusText(const std::string& text) = 0;

  // Serial box 编辑框1. What it holds is read as typed input (an in-place edit's save, the copy);
  // the shown card's serial itself is the grid model's (CardGrid::Serial).
  virtual std::string SerialText() const = 0;
  // As EditorView::UnstorableChar, for the serial box.
  virtual char32_t SerialUnstorableChar() const = 0;
  virtual void SetSerialText(const std::string& text) = 0;
  virtual void SetSerialMasked(bool masked) = 0;  // password input mode
  virtual void SelectAllSerial() = 0;

  // Card list 组合框1, a drop-down list showing AppState::Cards (ShowCardList). Its selection is
  // read only as the user's pick (TakePickedCard).
  virtual int CardIndex() const = 0;  // -1: nothing selected
  virtual void SelectCard(int index) = 0;  // does not run the selection handler
  virtual void AppendCard(const std::string& name) = 0;
  virtual void ClearCards() = 0;
  virtual void EnableCardList(bool enabled) = 0;

  // The window.
  virtual bool IsAlwaysOnTop() const = 0;
  virtual void SetAlwaysOnTop(bool on) = 0;
  // The outer rectangle in 96-DPI pixels (dpi_scale.h) at the scale of the screen the window is
  // on: the desktop's pixels of its place divided by that scale.
  virtual Rect WindowRect() const = 0;
  // To the place left, top in 96-DPI pixels at the scale dpi: left x dpi / 96, top x dpi / 96 in
  // the desktop's pixels.
  virtual void MoveWindowTo(int left, int top, int dpi) = 0;
  virtual void ResizeWindow(int width, int height) = 0;  // outer size, 96-DPI pixels
  // The grid model changed (texts, sizes, colours, cursor): repaint and resize the control.
  virtual void GridChanged() = 0;

  // The wait-output timer 时钟1: a positive period different from the current one (re)starts it,
  // the same period changes nothing, 0 or less stops it.
  virtual void SetTimerPeriod(int ms) = 0;

  virtual std::uintptr_t Handle() const = 0;  // the window handle, for hotkey registration
};

}  // namespace tessaly
