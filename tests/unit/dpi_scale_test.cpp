#include "core/platform/dpi_scale.h"

#include <gtest/gtest.h>

#include <climits>

namespace tessaly {
namespace {

struct ScaleCase {
  int value;
  int dpi;
  int expected;
};

TEST(DpiScale, ScalesUpToTheNearestPixelWithHalvesAwayFromZero) {
  const ScaleCase cases[] = {
      {18, 144, 27},
      {40, 144, 60},
      {1, 144, 2},
      {-1, 144, -2},
      {3, 144, 5},
      {-3, 144, -5},
      {1, 120, 1},
      {2, 120, 3},
      {-2, 120, -3},
      {380, 120, 475},
      {0, 192, 0},
      {7, 96, 7},
      {7, 0, 7},
      {7, -5, 7},
      {INT_MAX, 192, INT_MAX},
      {INT_MIN, 192, INT_MIN},
      {INT_MAX, 96, INT_MAX},
      {1'000'000'000, 144, 1'500'000'000},
  };
  for (const ScaleCase& c : cases)
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

TEST(DpiScale, ScalesBackToTheNearest96DpiPixel) {
  const ScaleCase cases[] = {
      {27, 144, 18},
      {60, 144, 40},
      {2, 144, 1},
      {-2, 144, -1},
      {5, 144, 3},
      {4, 144, 3},
      {-4, 144, -3},
      {3, 120, 2},
      {475, 120, 380},
      {7, 0, 7},
      {INT_MIN, 72, INT_MIN},
      {INT_MAX, 72, INT_MAX},
  };
  for (const ScaleCase& c : cases)
    EXPECT_EQ(ScaleFromDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

// A stored 96-DPI value shown at any usual scale and read back is the stored value: a window
// place, a row height or a column width survives a run on a screen of another scale.
TEST(DpiScale, RoundTripGivesEveryValueBackAtAndAbove96Dpi) {
  for (const int dpi : {96, 108, 120, 144, 168, 192, 216, 240, 288, 384, 480}) {
    int first_bad = 0;
    bool bad = false;
    for (int v = -200'000; v <= 200'000 && !bad; ++v) {
      if (ScaleFromDpi(ScaleToDpi(v, dpi), dpi) != v) {
        bad = true;
        first_bad = v;
      }
    }
    EXPECT_FALSE(bad) << "at " << dpi << " DPI, " << first_bad << " comes back changed";
    for (const int v : {INT_MAX / 5, -(INT_MAX / 5), 300'000'000, -300'000'001})
      EXPECT_EQ(ScaleFromDpi(ScaleToDpi(v, dpi), dpi), v) << v << " at " << dpi;
  }
}

TEST(DpiScale, BelowNinetySixDpiTwoValuesMeetInOnePixel) {
  EXPECT_EQ(ScaleToDpi(2, 72), ScaleToDpi(3, 72));
  EXPECT_NE(ScaleFromDpi(ScaleToDpi(2, 72), 72), 2);
}

// The stored place comes back unchanged where the scaling alone would lose it, as long as the
// window has not moved; a window that moved reads as the 96-DPI place of where it is.
TEST(DpiScale, ScaledCoordinateGivesBackThePlaceItSet) {
  struct Case {
    int value;
    int dpi;
  };
  for (const Case c : {Case{2, 72}, Case{150, 144}, Case{-900, 120}, Case{INT_MAX - 1, 192}}) {
    ScaledCoordinate place;
    const int pixels = place.ToPixels(c.value, c.dpi);
    EXPECT_EQ(pixels, ScaleToDpi(c.value, c.dpi));
    EXPECT_EQ(place.FromPixels(pixels, c.dpi), c.value) << c.value << " at " << c.dpi;
    EXPECT_EQ(place.FromPixels(pixels - 30, c.dpi), ScaleFromDpi(pixels - 30, c.dpi));
    // The same pixels on a screen of another scale are another place.
    EXPECT_EQ(place.FromPixels(pixels, 96), pixels);
  }
  const ScaledCoordinate never_set;
  EXPECT_EQ(never_set.FromPixels(75, 144), 50);
}

// A box of 300 x 150 beside the pointer, gap 16, on a work area of 1000 x 700 at (100, 50)
// (a second screen's work area need not start at 0).
TEST(PlaceBesidePointer, GoesBelowRightFlipsAtTheEdgesAndStaysInsideTheWorkArea) {
  const Rect work{100, 50, 1000, 700};
  struct Case {
    const char* name;
    int x, y, width, height;
    int left, top;
  } const cases[] = {
      {"room below and to the right", 400, 300, 300, 150, 416, 316},
      {"no room to the right: left of the pointer", 1000, 300, 300, 150, 684, 316},
      {"no room below: above the pointer", 400, 700, 300, 150, 416, 534},
      {"a corner: left of and above it", 1090, 740, 300, 150, 774, 574},
      {"pointer near the left edge and flipped left would leave: the edge", 120, 300, 1000, 150,
       100, 316},
      {"larger than the work area: its top-left corner", 500, 400, 1200, 800, 100, 50},
      {"exactly fitting to the right edge stays right", 784, 300, 300, 150, 800, 316},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect r = PlaceBesidePointer(c.x, c.y, c.width, c.height, 16, work);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
  }
}

}  // namespace
}  // namespace tessaly
