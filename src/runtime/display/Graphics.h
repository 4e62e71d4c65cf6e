#pragma once

#include <cstdint>
#include <vector>

#include "runtime/display/Geometry.h"
#include "runtime/display/Node.h"

namespace rt {

struct RenderContext;

// Vector drawing commands: filled rectangles (also fully transparent ones, as
// hit areas), rounded rectangles, circles and polylines.
class Graphics {
 public:
  void clear();
  void beginFill(uint32_t rgb, double alpha = 1);
  void endFill();
  void lineStyle(double thickness, uint32_t rgb = 0, double alpha = 1);
  void noLine();
  void drawRect(double x, double y, double w, double h);
  void drawRoundRect(double x, double y, double w, double h, double radius);
  void drawCircle(double cx, double cy, double r);
  void moveTo(double x, double y);
  void lineTo(double x, double y);

  Rect bounds() const;
  // The bounds and the corners of strokes that join at a sharp angle.
  Rect inkBounds() const;
  // The largest filled plain rectangle that covers what lies below it
  // (opaque fill); empty when there is none.
  Rect opaqueRect() const;
  // Whether a point lies inside a filled shape.
  bool hitFill(double x, double y) const;
  bool empty() const { return ops_.empty(); }
  // Changes with every drawing command (unique over all drawings).
  uint64_t version() const { return version_; }
  void draw(RenderContext& ctx) const;

 private:
  enum class Kind { Rect, RoundRect, Circle, Path };
  struct Op {
    Kind kind;
    Rect rect;  // Rect, RoundRect, Circle (bounding box)
    double radius = 0;
    std::vector<Point> points;  // Path
    bool fill = false;
    uint32_t fillColor = 0;
    double fillAlpha = 1;
    double line = 0;  // 0: no stroke
    uint32_t lineColor = 0;
    double lineAlpha = 1;
  };
  Op base() const;
  void changed();
  std::vector<Op> ops_;
  uint64_t version_ = 0;
  bool filling_ = false;
  uint32_t fillColor_ = 0;
  double fillAlpha_ = 1;
  double line_ = 0;
  uint32_t lineColor_ = 0;
  double lineAlpha_ = 1;
};

// A node that shows vector drawing.
class Shape : public Node {
 public:
  Graphics graphics;
  void hashContent(Fingerprint& f) const override;
  Rect contentBounds() const override { return graphics.bounds(); }
  Rect inkBounds() const override { return graphics.inkBounds(); }
  bool hitContent(double lx, double ly) const override { return graphics.hitFill(lx, ly); }
  void drawContent(RenderContext& ctx) const override { graphics.draw(ctx); }
  bool interactive() const override { return false; }
};

// A container with its own vector drawing beneath its children, which takes
// touches on its fills itself (a touchable area).
class Sprite : public Node {
 public:
  Graphics graphics;
  void hashContent(Fingerprint& f) const override;
  Rect contentBounds() const override { return graphics.bounds(); }
  Rect inkBounds() const override { return graphics.inkBounds(); }
  bool hitContent(double lx, double ly) const override { return graphics.hitFill(lx, ly); }
  void drawContent(RenderContext& ctx) const override { graphics.draw(ctx); }
};

}  // namespace rt
