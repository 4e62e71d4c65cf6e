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
}  // namespace Renderer

}  // namespace rt
