#pragma once

namespace kestrum {

enum class Ease {
  kQuinticIn,
  kQuinticOut,
  kElasticOut,
  kSineIn,
  kStrongOut,  // the chart's "strong" ease-out: the quintic curve
};

// Value at u = elapsed / duration (0..1) for start s and change c; the elastic curve also
// needs the duration in seconds for its period.
double ease_value(Ease ease, double u, double s, double c, double duration_s);

}  // namespace kestrum
