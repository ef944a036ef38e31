#include "core/platform/dpi_scale.h"

#include <algorithm>
#include <cstdint>

#include "core/platform/int_range.h"

namespace tessaly {

namespace {

int MulDivRounded(int value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  const std::int64_t q =
      product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return SaturatedInt(q);
}

// The edges of a rectangle as wide numbers: a place from the store may lie anywhere in the int
// range, and its far edges beyond it.
struct Edges {
  std::int64_t left, top, right, bottom;
};

Edges EdgesOf(const Rect& r) {
  return {r.left, r.top, static_cast<std::int64_t>(r.left) + r.width,
          static_cast<std::int64_t>(r.top) + r.height};
}

std::int64_t Overlap(const Edges& a, const Edges& b) {
  const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

const Screen* ScreenShowing(const std::vector<Screen>& screens, const Rect& pixels) {
  const Edges r = EdgesOf(pixels);
  const Screen* best = nullptr;
  std::int64_t best_area = 0;
  for (const Screen& s : screens) {
    const std::int64_t area = Overlap(r, EdgesOf(s.pixels));
    if (area > best_area) {
      best = &s;
      best_area = area;
    }
  }
  return best;
}

std::optional<int> HomeScale(const std::vector<Screen>& screens, const Rect& place) {
  const Edges e = EdgesOf(place);
  for (const Screen& candidate : screens) {
    const int dpi = candidate.dpi;
    const int left = ScaleToDpi(place.left, dpi);
    const int top = ScaleToDpi(place.top, dpi);
    // Edges, not sizes, are scaled, and the far ones saturate as the near ones do.
    const Rect pixels{left, top,
                      SaturatedInt(std::int64_t{ScaleToDpi(SaturatedInt(e.right), dpi)} - left),
                      SaturatedInt(std::int64_t{ScaleToDpi(SaturatedInt(e.bottom), dpi)} - top)};
    const Screen* on = ScreenShowing(screens, pixels);
    if (on && on->dpi == dpi) return dpi;
  }
  return std::nullopt;
}

int ScaleToDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  return MulDivRounded(value, dpi, kBaseDpi);
}

int ScaleFromDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  return MulDivRounded(value, kBaseDpi, dpi);
}

Rect PlaceBesidePointer(int x, int y, int width, int height, int gap, const Rect& work) {
  const std::int64_t right = std::int64_t{work.left} + work.width;
  const std::int64_t bottom = std::int64_t{work.top} + work.height;
  std::int64_t left = std::int64_t{x} + gap;
  std::int64_t top = std::int64_t{y} + gap;
  if (left + width > right) left = std::int64_t{x} - gap - width;
  if (top + height > bottom) top = std::int64_t{y} - gap - height;
  left = std::clamp<std::int64_t>(left, work.left, std::max<std::int64_t>(work.left, right - width));
  top = std::clamp<std::int64_t>(top, work.top, std::max<std::int64_t>(work.top, bottom - height));
  return {static_cast<int>(left), static_cast<int>(top), width, height};
}

}  // namespace tessaly
