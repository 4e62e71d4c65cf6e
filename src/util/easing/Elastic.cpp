/*
 * Computes a sine wave that swells or fades by powers of two, so the value springs past its ends.
 * Each operator returns the exact end values first, then fills in the period, lets shape settle
 * amplitude and phase, and evaluates the wave.
 */
#include "util/easing/Elastic.h"

#include <cmath>

namespace quorvia::Elastic {

namespace {

constexpr double kPi = 3.141592653589793;

// Amplitude and phase: an amplitude smaller than the change (or none) becomes
// the change itself with a quarter-period phase.
void shape(double c, double p, double& a, double& s) {
  // With a = 200 and c = 100 the phase is p / 12, since asin(0.5) is a twelfth of a turn. An
  // amplitude of at least |c| keeps asin in range, and the zero test avoids 0 / 0 when c is 0 too.
  if (a == 0 || a < std::fabs(c)) {
    a = c;
    s = p / 4;
  } else {
    s = p / (2 * kPi) * std::asin(c / a);
  }
}

}  // namespace

double EaseIn::operator()(double t, double b, double c, double d, double a, double p) const {
  if (t == 0) return b;
  double u = t / d;
  if (u == 1) return b + c;
  if (p == 0) p = d * 0.3;
  double s = 0;
  shape(c, p, a, s);
  double v = u - 1;
  return -(a * std::pow(2, 10 * v) * std::sin((v * d - s) * (2 * kPi) / p)) + b;
}

double EaseOut::operator()(double t, double b, double c, double d, double a, double p) const {
  if (t == 0) return b;
  double u = t / d;
  // With the defaults the wave is still off by about c / 2048 here, so the end value is returned
  // directly.
  if (u == 1) return b + c;
  if (p == 0) p = d * 0.3;
  double s = 0;
  shape(c, p, a, s);
  return a * std::pow(2, -10 * u) * std::sin((u * d - s) * (2 * kPi) / p) + c + b;
}

double EaseInOut::operator()(double t, double b, double c, double d, double a, double p) const {
  if (t == 0) return b;
  double u = t / (d / 2);
  if (u == 2) return b + c;
  if (p == 0) p = d * (0.3 * 1.5);
  double s = 0;
  shape(c, p, a, s);
  double v = u - 1;
  // Both halves give b + c / 2 at u = 1, where v is 0, so the curve has no jump.
  if (u < 1) return -0.5 * (a * std::pow(2, 10 * v) * std::sin((v * d - s) * (2 * kPi) / p)) + b;
  return a * std::pow(2, -10 * v) * std::sin((v * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}

}  // namespace quorvia::Elastic
