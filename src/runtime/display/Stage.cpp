#include "runtime/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"

namespace rt {

namespace {

struct Hit {
  Node* target = nullptr;  // who takes the touch
  bool hit = false;        // some content was under the point
};

bool targetable(const Node* n) { return n->interactive() && n->mouseEnabled; }

Hit hitNode(Node* n, const Matrix& parentToGlobal, double sx, double sy) {
  Hit none;
  if (!n->visible) return none;
  Matrix m = parentToGlobal * n->localMatrix();
  // A node scaled to nothing covers no point (its inverse would map every
  // point onto its origin).
  if (m.a * m.d - m.b * m.c == 0) return none;
  if (n->scrollRect) m = m * Matrix::translation(-n->scrollRect->x, -n->scrollRect->y);
  Point p = m.inverted().apply(Point{sx, sy});
  if (n->scrollRect) {
    const Rect& s = *n->scrollRect;
    if (!Rect{s.x, s.y, s.width, s.height}.contains(p.x, p.y)) return none;
  }
  if (n->mask && !n->mask->contains(p.x, p.y)) return none;
  const auto& kids = n->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Hit h = hitNode(it->get(), m, sx, sy);
    if (!h.hit) continue;
    if (!n->mouseChildren) return {targetable(n) ? n : nullptr, true};
    if (h.target) return h;
    // Content without a target of its own (a picture, a shape) belongs to
    // the nearest container that takes touches.
    return {targetable(n) ? n : nullptr, true};
  }
  if (n->mouseEnabled && n->hitContent(p.x, p.y)) return {targetable(n) ? n : nullptr, true};
  return none;
}

// Controls smaller than this (in layout units) take touches within an
// invisible square of this size around their centre.
constexpr double kMinHitSize = 44;

bool listensForTaps(const Node* n) {
  for (; n; n = n->parent()) {
    if (n->hasListener(EventType::Tap)) return true;
  }
  return false;
}

Rect grown(Rect r) {
  if (r.width < kMinHitSize) {
    r.x -= (kMinHitSize - r.width) / 2;
    r.width = kMinHitSize;
  }
  if (r.height < kMinHitSize) {
    r.y -= (kMinHitSize - r.height) / 2;
    r.height = kMinHitSize;
  }
  return r;
}

// The top-most small control whose grown hit area holds the point, inside
// every clip above it.
Node* grownHit(Node* n, const Matrix& parentToGlobal, double sx, double sy) {
  if (!n->visible) return nullptr;
  Matrix m = parentToGlobal * n->localMatrix();
  if (m.a * m.d - m.b * m.c == 0) return nullptr;
  if (n->scrollRect) {
    const Rect& s = *n->scrollRect;
    if (!m.apply(Rect{0, 0, s.width, s.height}).contains(sx, sy)) return nullptr;
    m = m * Matrix::translation(-s.x, -s.y);
  }
  if (n->mask && !m.apply(*n->mask).contains(sx, sy)) return nullptr;
  if (n->mouseChildren) {
    const auto& kids = n->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (Node* hit = grownHit(it->get(), m, sx, sy)) return hit;
    }
  }
  if (targetable(n) && n->hasListener(EventType::Tap)) {
    Rect own = n->bounds();
    if (!own.empty()) {
      Rect b = m.apply(own);
      if ((b.width < kMinHitSize || b.height < kMinHitSize) && grown(b).contains(sx, sy)) return n;
    }
  }
  return nullptr;
}

// Whether a node and its parents are visible and it lies on the screen.
bool showing(const Node& n, const Stage& stage) {
  for (const Node* p = &n; p; p = p->parent()) {
    if (!p->visible || p->alpha <= 0) return false;
  }
  if (n.stage() != &stage) return false;
  Rect r = n.contentToGlobal().apply(n.contentBounds());
  return r.right() > 0 && r.bottom() > 0 && r.x < stage.stageWidth() && r.y < stage.stageHeight();
}

void editableFields(Node& n, const Stage& stage, std::vector<TextField*>* out) {
  if (!n.visible) return;
  auto* f = dynamic_cast<TextField*>(&n);
  if (f && f->editable && f->mouseEnabled && showing(*f, stage)) out->push_back(f);
  for (const auto& c : n.children()) editableFields(*c, stage, out);
}

std::vector<Node*> chain(Node* n) {
  std::vector<Node*> c;
  for (; n; n = n->parent()) c.push_back(n);
  return c;
}

}  // namespace

Stage::Stage(int width, int height) : width_(width), height_(height) {
  name = "stage";
  stage_ = this;
}

uint64_t Stage::displayFingerprint() const {
  Fingerprint f;
  f.add(color);
  f.add(width_);
  f.add(height_);
  fingerprint(f);
  return f.value();
}

Node* Stage::hitTest(double sx, double sy) {
  Hit h = hitNode(this, Matrix{}, sx, sy);
  Node* exact = h.target ? h.target : this;
  // A touch that lands on no control, but beside one smaller than a finger
  // inside what it landed on, goes to that control (never through a veil or
  // panel drawn over it).
  if (listensForTaps(exact)) return exact;
  Node* near =
      grownHit(exact, exact == this ? Matrix{} : exact->parent()->contentToGlobal(), sx, sy);
  return near ? near : exact;
}

void Stage::send(Node* target, const char* type, double sx, double sy, bool bubbles) {
  if (!target) return;
  Event e(type, bubbles);
  e.stageX = sx;
  e.stageY = sy;
  target->dispatchEvent(e);
}

void Stage::updateHover(Node* now, double sx, double sy) {
  auto old = hover_.lock();
  if (old.get() == now) return;
  hover_ = now ? now->weak_from_this() : std::weak_ptr<Node>();
  if (!old) return;
  // Every node that the pointer has left hears a roll-out, the deepest first.
  auto stay = chain(now);
  std::vector<std::shared_ptr<Node>> left;
  for (Node* n : chain(old.get())) {
    bool kept = false;
    for (Node* s : stay) kept = kept || s == n;
    if (!kept) left.push_back(n->weak_from_this().lock());
  }
  for (auto& n : left) {
    if (n) send(n.get(), EventType::RollOut, sx, sy, false);
  }
}

void Stage::pointerPress(double sx, double sy) {
  pointerX_ = sx;
  pointerY_ = sy;
  Node* t = hitTest(sx, sy);
  updateHover(t, sx, sy);
  pressed_ = t->weak_from_this().lock();
  const bool onBubble = bubble_ && bubble_->contains(t);
  if (!onBubble) hideBubble();
  // A tap outside the focused field takes the focus away (the paste bubble
  // belongs to the field).
  auto* field = dynamic_cast<TextField*>(t);
  if (field && field->editable) {
    bool had = focus_.get() == field;
    setFocus(field);
    // A tap inside the field being edited moves the caret there.
    if (had && field->composition.empty()) {
      Point p = field->globalToLocal({sx, sy});
      field->caret = field->caretIndexAtPoint(p.x, p.y);
    }
    held_ = std::static_pointer_cast<TextField>(field->shared_from_this());
    heldX_ = sx;
    heldY_ = sy;
    heldSince_ = now_;
  } else if (focus_ && !onBubble) {
    setFocus(nullptr);
  }
  send(t, EventType::Press, sx, sy, true);
}

void Stage::pointerMove(double sx, double sy) {
  pointerX_ = sx;
  pointerY_ = sy;
  // A finger that moves is no long press.
  if (heldSince_ >= 0 && std::hypot(sx - heldX_, sy - heldY_) > 12) heldSince_ = -1;
  Node* t = hitTest(sx, sy);
  updateHover(t, sx, sy);
  // The pressed node keeps hearing the movement until the release.
  Node* to = pressed_ ? pressed_.get() : t;
  if (to && to->stage() != this && to != this) to = t;
  send(to, EventType::Move, sx, sy, true);
}

void Stage::pointerRelease(double sx, double sy) {
  pointerX_ = sx;
  pointerY_ = sy;
  heldSince_ = -1;
  held_.reset();
  Node* t = hitTest(sx, sy);
  updateHover(t, sx, sy);
  auto keep = t->weak_from_this().lock();
  auto pressed = std::move(pressed_);
  pressed_.reset();
  send(t, EventType::Release, sx, sy, true);
  // The release comes first, then the tap it completes.
  if (pressed && pressed.get() == t && t->stage() == this) send(t, EventType::Tap, sx, sy, true);
}

void Stage::zoom(double scaleX, double scaleY, double cx, double cy) {
  Node* t = hitTest(cx, cy);
  Event e(EventType::Zoom, true);
  e.stageX = cx;
  e.stageY = cy;
  e.scaleX = scaleX;
  e.scaleY = scaleY;
  t->dispatchEvent(e);
}

void Stage::wheel(double deltaX, double deltaY, double sx, double sy) {
  Node* t = hitTest(sx, sy);
  Event e(EventType::Wheel, true);
  e.stageX = sx;
  e.stageY = sy;
  e.deltaX = deltaX;
  e.deltaY = deltaY;
  t->dispatchEvent(e);
}

bool Stage::backKey() {
  hideBubble();
  Event e(EventType::Back, false);
  return dispatchEvent(e);
}

void Stage::textInput(const std::string& utf8) {
  if (!focus_ || !focus_->editable) return;
  focus_->setComposition("");
  focus_->insertText(utf8);
}

void Stage::compose(const std::string& utf8) {
  if (focus_ && focus_->editable) focus_->setComposition(utf8);
}

void Stage::backspace() {
  if (focus_ && focus_->editable) focus_->deleteBackward();
}

void Stage::paste() {
  hideBubble();
  if (!focus_ || !focus_->editable || !clipboardText) return;
  std::string clip = clipboardText();
  if (clip.empty()) return;
  focus_->setComposition("");
  focus_->insertText(clip);
}

void Stage::keyReturn() {
  if (!focus_) return;
  auto field = focus_;
  Event e(EventType::KeyEnter, true);
  field->dispatchEvent(e);
}

void Stage::keyTab(bool backwards) {
  if (focus_) focusNext(backwards);
}

bool Stage::focusNext(bool backwards) {
  std::vector<TextField*> fields;
  editableFields(*this, *this, &fields);
  if (fields.empty()) return false;
  auto it = std::find(fields.begin(), fields.end(), focus_.get());
  size_t n = fields.size();
  size_t at = it == fields.end() ? (backwards ? n - 1 : 0)
              : backwards        ? (static_cast<size_t>(it - fields.begin()) + n - 1) % n
                                 : (static_cast<size_t>(it - fields.begin()) + 1) % n;
  setFocus(fields[at]);
  return true;
}

void Stage::update(int64_t nowMs) {
  now_ = nowMs;
  if (heldSince_ < 0 || nowMs - heldSince_ < LongPressMs) return;
  heldSince_ = -1;
  auto field = held_.lock();
  held_.reset();
  if (!field || field.get() != focus_.get() || !pressed_ || !field->contains(pressed_.get()))
    return;
  if (!clipboardText || clipboardText().empty()) return;
  showBubble(*field);
}

void Stage::showBubble(TextField& field) {
  if (!bubble_) {
    auto bubble = std::make_shared<Sprite>();
    bubble->name = "pasteBubble";
    auto label = std::make_shared<TextField>();
    label->text = "粘贴";
    label->format.size = 26;
    label->format.color = 0xFFFFFF;
    label->autoSize = AutoSize::Left;
    label->mouseEnabled = false;
    const double w = std::ceil(label->width()) + 40, h = std::ceil(label->height()) + 20;
    bubble->graphics.beginFill(0x333333, 0.92);
    bubble->graphics.drawRoundRect(0, 0, w, h, 12);
    bubble->graphics.endFill();
    label->x = 20;
    label->y = 10;
    bubble->addChild(label);
    bubbleTap_ = bubble->on(EventType::Tap, [this](Event&) { paste(); });
    bubble_ = bubble;
  }
  Rect box = field.contentToGlobal().apply(field.contentBounds());
  const double w = bubble_->width(), h = bubble_->height();
  bubble_->x = std::clamp(heldX_ - w / 2, 8.0, std::max(8.0, width_ - w - 8));
  // Above the field, or below it at the top of the screen.
  bubble_->y = box.y - h - 8 >= 0 ? box.y - h - 8 : box.bottom() + 8;
  bubble_->visible = true;
  bubbleField_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  addChild(bubble_);  // on top of everything
}

void Stage::hideBubble() {
  if (!bubble_ || !bubble_->parent()) return;
  removeChild(bubble_.get());
  bubbleField_.reset();
}

void Stage::sendDeactivate() {
  Event e(EventType::Deactivate, false);
  dispatchEvent(e);
}

void Stage::setFocus(TextField* field) {
  if (focus_.get() == field) return;
  hideBubble();
  auto old = std::move(focus_);
  focus_ = field ? std::static_pointer_cast<TextField>(field->shared_from_this()) : nullptr;
  if (old) {
    // A composition not committed when the field is left is dropped.
    old->setComposition("");
    old->caretShown = false;
    Event e(EventType::FocusOut, true);
    old->dispatchEvent(e);
  }
  if (focus_) {
    focus_->caret = -1;
    focus_->caretShown = true;
    Event e(EventType::FocusIn, true);
    focus_->dispatchEvent(e);
  }
  if (onEditingChange) onEditingChange(focus_ != nullptr);
}

}  // namespace rt
