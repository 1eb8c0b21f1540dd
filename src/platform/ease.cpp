/*
 * Computes a value on an easing curve, snapping to the exact start or end when the fraction leaves
 * 0 to 1.
 */
#include "platform/ease.h"

#include <cmath>
#include <numbers>

namespace kestrum {

double ease_value(Ease ease, double u, double s, double c, double duration_s) {
  if (u <= 0) return s;
  if (u >= 1) return s + c;
  switch (ease) {
    case Ease::kQuinticIn:
      return s + c * std::pow(u, 5);
    case Ease::kQuinticOut:
    case Ease::kStrongOut:
      return s + c * (1 + std::pow(u - 1, 5));
    case Ease::kElasticOut: {
      const double d = duration_s;
      if (d <= 0) return s + c;
      const double p = 0.3 * d;
      // The quarter-period shift makes the sine -1 at u = 0, so the curve starts at s.
      return s + c +
             c * std::pow(2.0, -10.0 * u) * std::sin((u * d - p / 4) * 2 * std::numbers::pi / p);
    }
    case Ease::kSineIn:
      return s + c - c * std::cos(u * std::numbers::pi / 2);
  }
  return s + c;
}

}  // namespace kestrum
