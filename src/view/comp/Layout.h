#pragma once

#include <vector>

#include "runtime/display/Node.h"

namespace quorvia {

class ShowStatusFixSprite;
class TextLabel;

// Placing nodes in layout units, the units every view is built in (the root
// draws them at the display density). A Layout is a box: a node goes to one
// of its edges, in by an inset, or to its centre (anchors); a Stack puts
// items one after another down a column or along a row with a gap between
// them; spread() spaces items evenly across a length.
//
// The size of what is placed is the size it is laid out at, not its drawn
// bounds: a push button's showWidth x showHeight (its other states do not
// count), a label's box, another node's width() x height(). A position is
// rounded to a whole unit only where asked (Whole), so that a picture that
// would fall between pixels stays sharp at density 1.
class Layout {
 public:
  struct Size {
    double width = 0, height = 0;
  };
  static Size sizeOf(const rt::Node& node) { return {node.width(), node.height()}; }
  static Size sizeOf(const ShowStatusFixSprite& button);
  static Size sizeOf(const TextLabel& label);

  // Where an item goes along one axis of the box.
  class Anchor {
   public:
    // At the start edge (left, top), `inset` in from it.
    static Anchor start(double inset = 0) { return {Kind::Start, inset}; }
    // Centred.
    static Anchor centre() { return {Kind::Centre, 0}; }
    // At the end edge (right, bottom), `inset` in from it.
    static Anchor end(double inset = 0) { return {Kind::End, inset}; }
    // The position of an item `size` long in [from, from + length).
    double at(double from, double length, double size) const;

   private:
    enum class Kind { Start, Centre, End };
    Anchor(Kind kind, double inset) : kind_(kind), inset_(inset) {}
    Kind kind_;
    double inset_;
  };
  enum class Rounding { Exact, Whole };

  Layout(double width, double height) : Layout(0, 0, width, height) {}
  Layout(double x, double y, double width, double height)
      : x(x), y(y), width(width), height(height) {}
  // A line across `width` at height y, of no height of its own: what is
  // centred on it vertically has its middle on y.
  static Layout line(double x, double y, double width) { return Layout(x, y, width, 0); }
  double x, y, width, height;

  // Sets the node's x and y (placeX, placeY: only one of them) so that it
  // stands at the anchors, at its own size or at `size`.
  template <class N>
  void place(N& node, Anchor horizontal, Anchor vertical,
             Rounding rounding = Rounding::Exact) const {
    place(node, sizeOf(node), horizontal, vertical, rounding);
  }
  void place(rt::Node& node, Size size, Anchor horizontal, Anchor vertical,
             Rounding rounding = Rounding::Exact) const;
  template <class N>
  void placeX(N& node, Anchor horizontal, Rounding rounding = Rounding::Exact) const {
    node.x = round(horizontal.at(x, width, sizeOf(node).width), rounding);
  }
  template <class N>
  void placeY(N& node, Anchor vertical, Rounding rounding = Rounding::Exact) const {
    node.y = round(vertical.at(y, height, sizeOf(node).height), rounding);
  }

  // The starts of items of `sizes` across [from, from + length) with equal
  // room before, between and after them.
  static std::vector<double> spread(double from, double length, const std::vector<double>& sizes);

  // Items one after another from `start`, `gap` apart: next() gives the
  // start of an item `size` long and moves on past it and the gap.
  class Stack {
   public:
    Stack(double start, double gap) : position_(start), gap_(gap) {}
    double next(double size) { return next(size, gap_); }
    // The same with another gap after this item.
    double next(double size, double gapAfter) {
      const double at = position_;
      position_ += size + gapAfter;
      return at;
    }
    // Where the next item would start.
    double position() const { return position_; }

   private:
    double position_;
    double gap_;
  };

 private:
  static double round(double v, Rounding rounding);
};

}  // namespace quorvia
