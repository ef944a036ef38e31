#pragma once
// The forms, the card sizes of the store and the stored window place are all in pixels of a
// 96-DPI screen. The shell turns them into pixels of the screen a window is on, and a place it
// reads back from the screen into 96-DPI pixels again, with these two functions alone.
#include <optional>
#include <vector>

#include "core/platform/platform.h"

namespace tessaly {

inline constexpr int kBaseDpi = 96;

// value × dpi / 96, rounded to the nearest whole pixel (halves away from zero, as MulDiv does)
// and held within the int range. A dpi of 0 or less counts as 96.
int ScaleToDpi(int value, int dpi);
// value × 96 / dpi, rounded the same way: the 96-DPI pixels of a place measured at dpi.
//
// For every dpi of 96 or more, ScaleFromDpi(ScaleToDpi(v, dpi), dpi) == v: scaling up spreads
// the values apart, so the rounding of either step is less than half a 96-DPI pixel. Below 96
// DPI two values can meet in one pixel, and only the value itself can give it back.
int ScaleFromDpi(int value, int dpi);

// One coordinate of a window's place that the program sets and later reads back from the screen:
// as long as the window stays where it was put, at the same dpi, the value read back is the
// value given, also where the scaling alone could not give it back (below 96 DPI, or a place
// beyond the int range once scaled).
class ScaledCoordinate {
 public:
  int ToPixels(int value, int dpi) {
    value_ = value;
    dpi_ = dpi;
    pixels_ = ScaleToDpi(value, dpi);
    set_ = true;
    return pixels_;
  }
  int FromPixels(int pixels, int dpi) const {
    if (set_ && pixels == pixels_ && dpi == dpi_) return value_;
    return ScaleFromDpi(pixels, dpi);
  }
  // The value last given.
  int value() const { return value_; }

 private:
  bool set_ = false;
  int value_ = 0;
  int pixels_ = 0;
  int dpi_ = kBaseDpi;
};

// The screen that shows the most of a rectangle of the desktop's pixels (the first of equals);
// nullptr when none shows any of it.
const Screen* ScreenShowing(const std::vector<Screen>& screens, const Rect& pixels);

// The scale a window's place in 96-DPI pixels is read at. A place is stored divided by the scale
// of the screen the window is on, so it belongs to a screen that shows it when read at that
// screen's own scale; the screens are tried in their order (the primary screen first, which is
// all there is to try on a desktop of one scale). nullopt when no screen shows the place at its
// own scale.
//
// Where a screen of a lower scale lies before one of a higher (a 96-DPI primary screen left of a
// 144-DPI one), the places of both, divided by their scales, overlap: a place there is read as the
// primary screen's.
std::optional<int> HomeScale(const std::vector<Screen>& screens, const Rect& place);

// Where a window of width x height pixels goes beside the pointer at (x, y): gap pixels to the
// right of and below it, on the other side of it where it would leave the work area, and then
// kept inside the work area (at its left or top edge when the window is larger).
Rect PlaceBesidePointer(int x, int y, int width, int height, int gap, const Rect& work);

}  // namespace tessaly
