#pragma once

#include <cstdint>

#include "runtime/display/Geometry.h"

typedef struct _cairo cairo_t;

namespace rt {

class Node;
class BitmapData;

// What a node draws into: the cairo context (already carrying the node's
// transform and clips) and the alpha inherited from its parents.
struct RenderContext {
  cairo_t* cr = nullptr;
  double alpha = 1;
  // Device pixels per layout unit of the frame being drawn.
  double density = 1;
};

// Draws display trees with cairo into pictures.
namespace Renderer {
// Clears the target to `background` (ARGB) and draws the tree on top, each
// layout unit `density` pixels of the target.
void render(const Node& root, BitmapData& target, uint32_t background, double density = 1);
// Draws a subtree into the target without clearing it.
void drawInto(const Node& node, BitmapData& target, const Matrix& m);

// For the compositor: draws a node as render() draws it, into a context that
// already carries the transforms and clips above it (`own`: with the node's
// own transform and alpha as well). Call inside a DensityScope.
void paintNode(const Node& node, cairo_t* cr, double alpha, bool own);
// The density of the frame being drawn, while it lives.
class DensityScope {
 public:
  explicit DensityScope(double density);
  ~DensityScope();
  DensityScope(const DensityScope&) = delete;
  DensityScope& operator=(const DensityScope&) = delete;
};
}  // namespace Renderer

}  // namespace rt
