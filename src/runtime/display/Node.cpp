/*
 * Keeps the display tree and answers questions about it: order, names, coordinates, bounds and a
 * fingerprint of what shows. Parents hold children by shared pointer and children point back with
 * a plain pointer, so each change of the list must update both sides. Adding and removing also
 * pass the stage down the subtree, which raises the Added and Removed events. Coordinates and
 * bounds are computed from the current fields on each call, with nothing cached.
 */
#include "runtime/display/Node.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Stage.h"

namespace rt {

Node::~Node() {
  // A child held elsewhere can outlive its parent and must not keep a dangling pointer to it.
  for (auto& c : children_) c->parent_ = nullptr;
}

Stage* Node::stage() const { return stage_; }

EventDispatcher* Node::eventParent() const { return parent_; }

void Node::setStageRecursive(Stage* stage) {
  if (stage_ == stage) return;
  bool added = stage != nullptr;
  // Set before recursing, so handlers already see the new stage, or null on removal. Children are
  // told before their parent.
  stage_ = stage;
  for (auto& c : children_) c->setStageRecursive(stage);
  onStageChange(added);
  Event e(added ? EventType::Added : EventType::Removed);
  dispatchEvent(e);
}

Node* Node::addChild(std::shared_ptr<Node> child) {
  return addChildAt(std::move(child), numChildren());
}

Node* Node::addChildAt(std::shared_ptr<Node> child, int index) {
  // Refusing an ancestor keeps the tree free of cycles, on which walks up through parent_ such as
  // contains() would never end.
  if (!child || child.get() == this || child->contains(this)) return nullptr;
  if (child->parent_ == this) {
    // A child already here is only reordered, with no stage events. With three children,
    // addChild() passes 3, which becomes 2, the last place.
    setChildIndex(child.get(), std::min(index, numChildren() - 1));
    return child.get();
  }
  // A node moved within the same stage gets Removed and then Added. The index is clamped after
  // this, when the removal has changed the lists.
  if (child->parent_) child->parent_->removeChild(child.get());
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, child);
  child->parent_ = this;
  child->setStageRecursive(stage_);
  return child.get();
}

std::shared_ptr<Node> Node::removeChild(Node* child) {
  int i = getChildIndex(child);
  if (i < 0) return nullptr;
  return removeChildAt(i);
}

std::shared_ptr<Node> Node::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  // This reference keeps the child alive past the erase; if the caller drops the result and nobody
  // else holds it, the child is destroyed.
  auto child = children_[index];
  children_.erase(children_.begin() + index);
  child->parent_ = nullptr;
  child->setStageRecursive(nullptr);
  return child;
}

void Node::removeChildren() {
  while (!children_.empty()) removeChildAt(numChildren() - 1);
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

int Node::getChildIndex(const Node* child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

void Node::setChildIndex(Node* child, int index) {
  int i = getChildIndex(child);
  if (i < 0) return;
  auto keep = children_[i];
  children_.erase(children_.begin() + i);
  // The index counts places after the child was taken out: moving A to 1 in A, B, C gives B, A, C.
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, keep);
}

Node* Node::getChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[index].get();
}

Node* Node::getChildByName(const std::string& n) const {
  for (auto& c : children_) {
    if (c->name == n) return c.get();
  }
  return nullptr;
}

Node* Node::findByName(const std::string& n) const {
  for (auto& c : children_) {
    if (c->name == n) return c.get();
  }
  // Direct children were all checked first, so a match among them wins over a deeper one under an
  // earlier sibling.
  for (auto& c : children_) {
    if (auto* f = c->findByName(n)) return f;
  }
  return nullptr;
}

bool Node::contains(const Node* node) const {
  for (; node; node = node->parent_) {
    if (node == this) return true;
  }
  return false;
}

Matrix Node::contentToGlobal() const {
  Matrix m = localMatrix();
  // With a scrollRect at x = 20, content at 20 lands on the node's origin. A mask only clips and
  // shifts nothing.
  if (scrollRect) m = m * Matrix::translation(-scrollRect->x, -scrollRect->y);
  if (parent_) m = parent_->contentToGlobal() * m;
  return m;
}

Point Node::localToGlobal(Point p) const { return contentToGlobal().apply(p); }

// A node scaled to zero has no inverse; inverted() then gives all zeros and each point maps to (0,
// 0).
Point Node::globalToLocal(Point p) const { return contentToGlobal().inverted().apply(p); }

bool Node::hitContent(double lx, double ly) const { return contentBounds().contains(lx, ly); }

Rect Node::bounds() const {
  Rect r = contentBounds();
  for (auto& c : children_) {
    if (!c->visible) continue;
    r = r.united(c->getBounds(this));
  }
  // A scrollRect replaces the measured size, whether the content is larger or smaller.
  if (scrollRect) r = Rect{scrollRect->x, scrollRect->y, scrollRect->width, scrollRect->height};
  return r;
}

Rect Node::getBounds(const Node* space) const {
  Rect own = bounds();
  if (scrollRect) own = Rect{scrollRect->x, scrollRect->y, scrollRect->width, scrollRect->height};
  Matrix toSpace;
  // The direct way to the parent needs no inverse, so it also works below an ancestor scaled to
  // zero. localMatrix() lacks the scroll shift, hence the second condition.
  if (space == parent_ && !scrollRect) {
    toSpace = localMatrix();
  } else {
    Matrix target =
        space ? space->contentToGlobal() : (parent_ ? parent_->contentToGlobal() : Matrix{});
    toSpace = target.inverted() * contentToGlobal();
  }
  // An empty node still reports where its origin lies, with zero size; united() then ignores it in
  // the parent's bounds.
  if (own.empty()) {
    Point p = toSpace.apply(Point{0, 0});
    return {p.x, p.y, 0, 0};
  }
  return toSpace.apply(own);
}

double Node::width() const { return getBounds(parent_).width; }
double Node::height() const { return getBounds(parent_).height; }

void Node::setWidth(double w) {
  Rect b = bounds();
  // Measured before the node's own scale, so the result does not build up: content 50 wide set to
  // 100 gives scaleX 2 each time. Empty content leaves the scale alone.
  if (b.width > 0) scaleX = w / b.width;
}

void Node::setHeight(double h) {
  Rect b = bounds();
  if (b.height > 0) scaleY = h / b.height;
}

double Node::mouseX() const {
  Stage* s = stage();
  if (!s) return 0;
  return globalToLocal({s->pointerX(), s->pointerY()}).x;
}

double Node::mouseY() const {
  Stage* s = stage();
  if (!s) return 0;
  return globalToLocal({s->pointerX(), s->pointerY()}).y;
}

void Node::fingerprint(Fingerprint& f) const {
  // The renderer skips what is hidden or fully transparent, and so does the
  // fingerprint: changes there show nowhere.
  if (!visible || alpha <= 0.0005) {
    f.add(false);
    return;
  }
  // Content first: a text field lays itself out (and may move under autoSize)
  // before its position is taken.
  hashContent(f);
  // Any new field that alters the picture has to be added here, or a change to it would go
  // unnoticed. The name and mouse flags stay out because they draw nothing.
  f.add(x);
  f.add(y);
  f.add(scaleX);
  f.add(scaleY);
  f.add(rotation);
  f.add(alpha);
  for (const auto* clip : {&mask, &scrollRect}) {
    // Hashing presence as well tells a mask from a scrollRect with the same numbers.
    f.add(clip->has_value());
    if (*clip) {
      f.add((*clip)->x);
      f.add((*clip)->y);
      f.add((*clip)->width);
      f.add((*clip)->height);
    }
  }
  f.add(static_cast<uint64_t>(children_.size()));
  for (const auto& c : children_) {
    // The address makes swapping two children that look alike change the value too.
    f.add(c.get());
    c->fingerprint(f);
  }
}

void Node::prepareEvent(Event& event) {
  Point p = globalToLocal({event.stageX, event.stageY});
  event.localX = p.x;
  event.localY = p.y;
}

}  // namespace rt
