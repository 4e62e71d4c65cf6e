/*
 * Eases a value along a fifth-power curve; pow5 keeps the sign, so negative arguments serve the
 * slowing-down parts.
 */
#include "util/easing/Strong.h"

namespace quorvia::Strong {

namespace {
double pow5(double v) { return v * v * v * v * v; }
}  // namespace

double easeIn(double t, double b, double c, double d) { return c * pow5(t / d) + b; }

double easeOut(double t, double b, double c, double d) { return c * (pow5(t / d - 1) + 1) + b; }

double easeInOut(double t, double b, double c, double d) {
  double u = t / (d / 2);
  // At u = 1 both formulas give b + c / 2.
  if (u < 1) return c / 2 * pow5(u) + b;
  return c / 2 * (pow5(u - 2) + 2) + b;
}

}  // namespace quorvia::Strong
