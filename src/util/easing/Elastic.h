#pragma once

namespace quorvia::Elastic {

// Elastic easing (t elapsed, b begin, c change, d duration) with an optional
// amplitude a and period p; 0 picks the defaults (a = c, p = 0.3 d, or 0.45 d
// for easeInOut). Each is a function object, so that it can be handed to a
// Tween as a four-argument easing and still be called with six arguments.
struct EaseIn {
  double operator()(double t, double b, double c, double d, double a = 0, double p = 0) const;
};
struct EaseOut {
  double operator()(double t, double b, double c, double d, double a = 0, double p = 0) const;
};
struct EaseInOut {
  double operator()(double t, double b, double c, double d, double a = 0, double p = 0) const;
};

inline constexpr EaseIn easeIn{};
inline constexpr EaseOut easeOut{};
inline constexpr EaseInOut easeInOut{};

}  // namespace quorvia::Elastic
