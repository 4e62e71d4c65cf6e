#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rt {

class Node;
class BitmapData;

// Draws a display tree into a frame that it keeps between calls, redrawing
// only the parts of the frame that changed since the last call, and keeps
// what does not change (a card, a row, a text) as a layer: a picture of the
// subtree in device pixels that is composed into the frame instead of
// drawing the subtree again.
//
// Each call walks the tree and lists what it draws (a node's own content, a
// subtree drawn whole, a layer) with a key of everything that decides its
// pixels (content, transform, alpha, clips) and the device pixels it covers.
// Where an entry's key, place or order differs from the last call's, its old
// and new pixels are redrawn from the list. A node becomes a layer once its
// subtree has not changed between two calls; any change below it (a text, a
// picture, a size, a colour, visibility, a child added, removed or moved)
// changes its key, so the next call draws it anew and nothing stale shows.
// A layer moves, and fades in a live frame, by composition alone. A subtree
// whose pixels would differ a whole pixel away (Node::movesByWholePixels) is
// never a layer; one drawn scaled or turned by quarter turns (a viewer in
// landscape) is, and so is a cacheAsBitmap subtree drawn turned (where the
// renderer keeps no picture of it). A layer's picture is drawn from its
// entries, the layers inside it that stand still composed from theirs; a
// picture not composed in two frames in a row is dropped.
//
// Pictures match a whole-frame drawing (Renderer::render) but for the
// rounding of see-through pixels composed in two steps. A layer is drawn at
// the sub-pixel offset it is shown at; in a live frame a layer that is moving
// (or fading) is shown from its picture at the nearest whole pixel (or with
// the group's alpha), and drawn exactly again once it stands still, so a still
// frame, and every exact one, looks as a whole-frame drawing.
class Compositor {
 public:
  Compositor();
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Brings `frame` up to date with the tree. The frame must be the one drawn
  // by the last call (or anything, after forget()). `exact`: no layer is
  // shown away from its exact place or alpha.
  void render(const Node& root, BitmapData& frame, uint32_t background, double density,
              bool exact = true);
  // Whether the last frame shows every layer exactly (else the next call
  // redraws the layers that were not).
  bool settled() const { return settled_; }
  // The next call draws the whole frame (someone else drew into it).
  void forget();
  // Bytes of layer pictures kept, and the most that may be kept (0: four
  // frames of the size last drawn). Layers of nodes that are off the screen
  // or gone are dropped after each call.
  size_t layerBytes() const;
  size_t budgetBytes = 0;
  bool layersEnabled = true;  // off: only the changed parts are redrawn

  struct Stats {
    int entries = 0;     // what the last call listed
    int redrawn = 0;     // entries drawn again
    int layers = 0;      // layers listed
    int layersMade = 0;  // layer pictures drawn
    double damaged = 0;  // share of the frame redrawn
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool settled_ = true;
  Stats stats_;
};

}  // namespace rt
