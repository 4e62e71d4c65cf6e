#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display/Geometry.h"
#include "runtime/event/EventDispatcher.h"

namespace rt {

class Stage;
class Fingerprint;
struct RenderContext;

// A node of the display tree. Parents own their children. Every node can hold
// children; Bitmap, Shape and TextField add content of their own.
class Node : public EventDispatcher, public std::enable_shared_from_this<Node> {
 public:
  Node() = default;
  ~Node() override;

  double x = 0, y = 0;
  double scaleX = 1, scaleY = 1;
  double rotation = 0;  // degrees, clockwise
  double alpha = 1;
  bool visible = true;
  std::string name;
  // Whether the node itself takes touches, and whether its children do.
  bool mouseEnabled = true;
  bool mouseChildren = true;
  // Set by a control with an on and an off state (a switch) to the state it
  // shows; the script mode reads it (expect-switch).
  std::optional<bool> checked;

  // Clips to a rectangle of the node's own coordinates; the content stays put.
  std::optional<Rect> mask;
  // Clips to width x height and shows the content from (x, y) on.
  std::optional<Rect> scrollRect;
  // Draws the children once into a picture and shows that picture until
  // something below the node changes or the node is drawn at another scale
  // (for stretched pictures that cost much to draw every frame).
  bool cacheAsBitmap = false;

  // Tree.
  Node* parent() const { return parent_; }
  Stage* stage() const;
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  int numChildren() const { return static_cast<int>(children_.size()); }
  // Adds on top (moves it there if it is already a child; takes it from another parent).
  Node* addChild(std::shared_ptr<Node> child);
  Node* addChildAt(std::shared_ptr<Node> child, int index);
  std::shared_ptr<Node> removeChild(Node* child);
  std::shared_ptr<Node> removeChildAt(int index);
  void removeChildren();
  void removeFromParent();
  int getChildIndex(const Node* child) const;
  void setChildIndex(Node* child, int index);
  Node* getChildAt(int index) const;
  Node* getChildByName(const std::string& name) const;
  // Depth-first search by name below this node.
  Node* findByName(const std::string& name) const;
  bool contains(const Node* node) const;  // itself or a descendant
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> child) {
    addChild(child);
    return child;
  }

  // Geometry.
  Matrix localMatrix() const { return Matrix::node(x, y, rotation, scaleX, scaleY); }
  // From this node's content coordinates to the stage's.
  Matrix contentToGlobal() const;
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;
  // Bounds of own content and children, in this node's content coordinates.
  Rect bounds() const;
  // Bounds in another node's coordinates (the parent when null).
  Rect getBounds(const Node* space = nullptr) const;
  // Size in the parent's coordinates; setting one scales the node.
  virtual double width() const;
  virtual double height() const;
  virtual void setWidth(double w);
  virtual void setHeight(double h);
  // The pointer's position in this node's coordinates.
  double mouseX() const;
  double mouseY() const;

  // Extension points for nodes with content.
  virtual Rect contentBounds() const { return {}; }
  // Where drawContent() may put pixels (the content bounds and what strokes
  // reach past them), for finding what a change covers.
  virtual Rect inkBounds() const { return contentBounds(); }
  virtual bool hitContent(double lx, double ly) const;
  virtual void drawContent(RenderContext&) const {}
  // Whether what drawContent() draws with `device` (content space to device
  // pixels) at `density` is the same, moved, when the node lies a whole
  // number of device pixels elsewhere. A picture of it (a layer) is only
  // shown in its place when it is.
  virtual bool movesByWholePixels(const Matrix& /*device*/, double /*density*/) const {
    return true;
  }
  // Bitmaps and shapes are never targets themselves: a touch on them goes to
  // the container that holds them.
  virtual bool interactive() const { return true; }
  // Adds to `f` everything that decides what drawContent() draws.
  virtual void hashContent(Fingerprint& /*f*/) const {}
  // Adds what the node and its subtree show (nothing below an invisible node).
  void fingerprint(Fingerprint& f) const;

  // The renderer's picture of the children of a cacheAsBitmap node.
  struct RenderCache;
  mutable std::shared_ptr<RenderCache> renderCache;

  EventDispatcher* eventParent() const override;
  std::shared_ptr<const void> keepAlive() const override { return weak_from_this().lock(); }

 protected:
  void prepareEvent(Event& event) override;
  virtual void onStageChange(bool /*added*/) {}

 private:
  void setStageRecursive(Stage* stage);
  Node* parent_ = nullptr;
  Stage* stage_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  friend class Stage;
};

// A plain grouping node.
class Container : public Node {};

template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}

}  // namespace rt
