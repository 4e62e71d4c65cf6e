/*
 * Works out positions from the size an item is laid out at: place runs each axis through an Anchor
 * and rounds if asked, and spread shares leftover room among items.
 */
#include "view/comp/Layout.h"

#include <cmath>

#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace quorvia {

Layout::Size Layout::sizeOf(const ShowStatusFixSprite& button) {
  return {static_cast<double>(button.showWidth), static_cast<double>(button.showHeight)};
}

Layout::Size Layout::sizeOf(const TextLabel& label) { return {label.boxW(), label.boxH()}; }

double Layout::Anchor::at(double from, double length, double size) const {
  switch (kind_) {
    case Kind::Start:
      return from + inset_;
    case Kind::Centre:
      // In a box of no length, as line makes, this gives from minus half the size: 20 high at 50
      // starts at 40.
      return from + (length - size) / 2;
    case Kind::End:
      return from + length - inset_ - size;
  }
  return from;
}

double Layout::round(double v, Rounding rounding) {
  return rounding == Rounding::Whole ? std::round(v) : v;
}

void Layout::place(rt::Node& node, Size size, Anchor horizontal, Anchor vertical,
                   Rounding rounding) const {
  node.x = round(horizontal.at(x, width, size.width), rounding);
  node.y = round(vertical.at(y, height, size.height), rounding);
}

std::vector<double> Layout::spread(double from, double length, const std::vector<double>& sizes) {
  double taken = 0;
  for (double s : sizes) taken += s;
  // Length 110 with sizes 20 and 30 gives a gap of 20 and starts at 20 and 60.
  const double gap = (length - taken) / static_cast<double>(sizes.size() + 1);
  std::vector<double> starts;
  double at = from + gap;
  for (double s : sizes) {
    starts.push_back(at);
    at += s + gap;
  }
  return starts;
}

}  // namespace quorvia
