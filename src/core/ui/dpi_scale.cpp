#include "core/ui/dpi_scale.h"

#include <climits>
#include <cstdint>

namespace tessaly {

namespace {

int MulDivRounded(int value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  const std::int64_t q =
      product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  if (q > INT_MAX) return INT_MAX;
  if (q < INT_MIN) return INT_MIN;
  return static_cast<int>(q);
}

}  // namespace

int ScaleToDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  return MulDivRounded(value, dpi, kBaseDpi);
}

int ScaleFromDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  return MulDivRounded(value, kBaseDpi, dpi);
}

}  // namespace tessaly
