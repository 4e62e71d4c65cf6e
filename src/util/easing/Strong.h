#pragma once

namespace quorvia::Strong {

// Quintic easing (t elapsed, b begin, c change, d duration).
double easeIn(double t, double b, double c, double d);
double easeOut(double t, double b, double c, double d);
double easeInOut(double t, double b, double c, double d);

}  // namespace quorvia::Strong
