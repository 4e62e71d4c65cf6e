#include "view/PdfViewPanel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/TweenEvent.h"
#include "object/ViewTypeManager.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/app/Application.h"
#include "runtime/display/BitmapData.h"
#include "runtime/event/Event.h"
#include "runtime/io/Files.h"
#include "runtime/media/ImageDecoder.h"
#include "util/CoursewareController.h"
#include "view/comp/PressLook.h"
#include "view/comp/TextLabel.h"

namespace quorvia {

namespace {

constexpr double MaxScale = 2;
// Zoom steps that come within this of 2 or of the fit land on it exactly.
constexpr double SnapEpsilon = 1e-6;
constexpr int BarHeight = 88;
constexpr int FadeAfterMs = 2000;

int64_t nowMs() {
  return rt::Application::exists() ? rt::Application::current().clock().nowMs() : 0;
}

double density() { return rt::Application::exists() ? rt::Application::current().density() : 1; }

}  // namespace

PdfViewPanel::PdfViewPanel(Activity& activity_, std::shared_ptr<Resource> r, int width, int height)
    : SlidingPanel(activity_, height, width, true),
      resource(std::move(r)),
      screenWidth(width),
      screenHeight(height) {
  name = "pdfViewPanel";
  pageUnit = std::max(1.0, showWidth / ReferenceLength);
  activity.viewName = ViewTypeManager::PdfView;
  graphics.beginFill(0x2B2F36);
  graphics.drawRect(0, 0, width, height);
  mask = rt::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};

  // The quarter turn: the logical top edge along the screen's right edge.
  content = rt::make<rt::Sprite>();
  content->name = "pdfContent";
  content->x = width;
  content->rotation = 90;
  addChild(content);

  pageSprite = rt::make<rt::Sprite>();
  pageSprite->name = "pageSprite";
  content->addChild(pageSprite);
  buildControls();

  pageMove = std::make_unique<MoveControl>(
      activity.gestureName, *content, *pageSprite, rt::Rect{}, true, true,
      [this](double rx, double ry) { setPageWithSlider(rx, ry); });
  sliderMove =
      std::make_unique<MoveControl>(activity.gestureName, *slider->parent(), *slider,
                                    rt::Rect{sliderStart, slider->y, sliderRange, 0}, true, false,
                                    [this](double rx, double ry) { setPageWithdContent(rx, ry); });

  connections.push_back(pageSprite->on(rt::EventType::Zoom, [this](rt::Event& e) {
    pinch(e.scaleX, e.scaleY, {e.stageX, e.stageY});
  }));

  loadPages();
  setCounter(1);
  startFading();
}

void PdfViewPanel::buildControls() {
  const double W = showWidth, H = showHeight;
  controls = rt::make<rt::Sprite>();
  controls->name = "pdfControls";
  content->addChild(controls);

  auto top = rt::make<rt::Sprite>();
  top->name = "pdfTopBar";
  controls->addChild(top);
  topBar =
      rt::make<BitmapScale9Grid>(AssetsManager::resourceTitleBackgroundClass(), 10, 78, 10, 630);
  topBar->setWidth(W);
  topBar->setHeight(BarHeight);
  top->addChild(topBar);

  backButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::pdfBackClass(), AssetsManager::pdfBackClickClass()});
  backButton->name = "pdfBack";
  backButton->x = 16;
  backButton->y = (BarHeight - backButton->height()) / 2;
  top->addChild(backButton);
  PressLook::attachUnlessUnavailable(
      *backButton, [this] { backToFromPanel(); }, connections);

  zoomInButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::zoomInClass(), AssetsManager::zoomInClickClass(),
                                AssetsManager::zoomInInvalidClass()});
  zoomInButton->name = "zoomIn";
  zoomInButton->x = W - 20 - zoomInButton->width();
  zoomInButton->y = (BarHeight - zoomInButton->height()) / 2;
  top->addChild(zoomInButton);
  PressLook::attachUnlessUnavailable(
      *zoomInButton, [this] { zoomIn(); }, connections);

  zoomOutButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::zoomOutClass(), AssetsManager::zoomOutClickClass(),
                                AssetsManager::zoomOutInvalidClass()});
  zoomOutButton->name = "zoomOut";
  zoomOutButton->x = zoomInButton->x - 24 - zoomOutButton->width();
  zoomOutButton->y = zoomInButton->y;
  top->addChild(zoomOutButton);
  PressLook::attachUnlessUnavailable(
      *zoomOutButton, [this] { zoomOut(); }, connections);
  zoomOutButton->changeShowState(2);

  auto bottom = rt::make<rt::Sprite>();
  bottom->name = "pdfBottomBar";
  bottom->y = H - BarHeight;
  controls->addChild(bottom);
  bottomBar =
      rt::make<BitmapScale9Grid>(AssetsManager::resourceTitleBackgroundClass(), 10, 78, 10, 630);
  bottomBar->setWidth(W);
  bottomBar->setHeight(BarHeight);
  bottom->addChild(bottomBar);
  // The bar takes touches over its whole rectangle, so a press beside the
  // knob never reaches the strip below.
  bottom->graphics.beginFill(0, 0);
  bottom->graphics.drawRect(0, 0, W, BarHeight);

  sliderTrack =
      rt::make<BitmapScale9Grid>(AssetsManager::pdfPageScrollbarBackgroundClass(), 10, 36, 10, 581);
  sliderTrack->setWidth(W - 46);
  sliderTrack->setHeight(46);
  sliderTrack->x = 23;
  sliderTrack->y = (BarHeight - 46) / 2.0;
  bottom->addChild(sliderTrack);

  slider = rt::make<rt::Sprite>();
  slider->name = "pdfSlider";
  auto knob = AssetsManager::sliderClass().create();
  knob->smoothing = true;
  slider->addChild(knob);
  slider->x = sliderTrack->x + 1;
  slider->y = sliderTrack->y + 1;
  bottom->addChild(slider);
  sliderStart = sliderTrack->x + 1;
  sliderRange = std::max(0.0, sliderTrack->width() - 2 - knob->width());

  pageCounter = rt::make<ShowStatusBitmapTextFixSprite>(
      std::vector<PictureClass>{AssetsManager::pdfPageBackgroundClass()}, 0, 0, std::string("1/1"),
      0xFFFFFF, 30);
  pageCounter->name = "pageCounter";
  pageCounter->x = 0;
  pageCounter->y = H - BarHeight - pageCounter->height() - 8;
  controls->addChild(pageCounter);
}

// ---------------------------------------------------------------------------
// Loading

void PdfViewPanel::changeResource(std::shared_ptr<Resource> r) {
  resource = std::move(r);
  activity.viewName = ViewTypeManager::PdfView;
  // 1. A new deck: no page nodes, not measured. The strip keeps its zoom
  // until the new deck is measured, but no zoom acts before that.
  for (auto& p : pages) pageSprite->removeChild(p.get());
  pages.clear();
  pageStates.clear();
  scale = 0;
  // 2. and 5.
  loadPages();
  // 3.
  pageSprite->x = 0;
  pageSprite->y = 0;
  slider->x = sliderStart;
  setCounter(1);
  // 4.
  zoomOutButton->changeShowState(2);
  zoomInButton->changeShowState(scaleStep == 0 ? 2 : 0);
  sendPanelChangeStart();
  startFading();
}

void PdfViewPanel::loadPages() {
  ++deckGeneration;
  decodesInFlight = 0;
  measure_.disconnect();
  pageSprite->graphics.clear();
  const auto* images = resource && resource->images ? &*resource->images : nullptr;
  size_t n = images ? images->size() : 0;
  pageStates.clear();
  pageStates.resize(n);
  pages.reserve(n);
  std::vector<std::string> paths(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& image = (*images)[i];
    auto path = image ? CoursewareController::filePath(image->url) : std::nullopt;
    if (path && rt::Application::exists()) {
      if (auto absolute = rt::Application::current().files().resolve(*path))
        pageStates[i].path = *absolute;
    }
    paths[i] = pageStates[i].path;
    if (pageStates[i].path.empty())
      rt::trace("page viewer: no storage path for page " + std::to_string(i + 1) +
                (image ? " (" + image->url + ")" : std::string()));
    auto node = rt::make<rt::Sprite>();
    node->name = std::to_string(i);
    node->visible = i == 0;
    pages.push_back(node);
    pageSprite->addChild(node);
  }
  if (n == 0 || !rt::Application::exists()) return;
  // The page files' headers are read by the decoding thread; the deck is
  // measured when their sizes come back, and the first pages decode after.
  const uint64_t generation = deckGeneration;
  measure_ = rt::Application::current().images().measureFiles(
      std::move(paths),
      [this, generation](std::vector<std::optional<rt::ImageHeader::Size>> sizes) {
        if (generation != deckGeneration) return;
        for (size_t i = 0; i < pageStates.size() && i < sizes.size(); ++i) {
          Page& page = pageStates[i];
          page.measured = true;
          page.natural = sizes[i];
          if (!page.natural) {
            page.failed = true;
            rt::trace("page viewer: page " + std::to_string(i + 1) + " has no picture to show");
          }
        }
        for (size_t i = 0; i < pages.size(); ++i) measurePage(i);
        updateDecodes();
      });
}

// The plain page with its number that stands in for a page while it decodes.
void PdfViewPanel::showPlaceholder(size_t index) {
  Page& p = pageStates[index];
  if (p.placeholder || !p.natural || p.failed) return;
  p.placeholder = true;
  rt::Sprite& node = *pages[index];
  node.graphics.beginFill(PageColour);
  const double w = p.natural->width * pageUnit, h = p.natural->height * pageUnit;
  node.graphics.drawRect(0, 0, w, h);
  auto number = rt::make<TextLabel>(std::to_string(index + 1), 64, 0xB8C0CC);
  number->name = "pageNumber";
  number->x = std::round((w - number->width()) / 2);
  number->y = std::round((h - number->height()) / 2);
  node.addChildAt(number, 0);
  centrePageNumber(index);
}

// A placeholder's number stays in the middle of the part of its page in view (on a page
// longer than the view, or zoomed, the page's middle may lie outside it), inside the page.
void PdfViewPanel::centrePageNumber(size_t index) {
  const Page& p = pageStates[index];
  rt::Node* number = pages[index]->getChildByName("pageNumber");
  const double s = stripScale();
  if (!number || !p.natural || s <= 0) return;
  const double w = p.natural->width * pageUnit, h = p.natural->height * pageUnit;
  const double top = pageTop(index);
  auto middle = [](double from, double to, double size, double extent) {
    const double at = std::clamp((from + to - size) / 2, 0.0, std::max(0.0, extent - size));
    return std::round(at);
  };
  number->x = middle(std::max(0.0, -pageSprite->x / s),
                     std::min(w, (showWidth - pageSprite->x) / s), number->width(), w);
  number->y = middle(std::max(0.0, -pageSprite->y / s - top),
                     std::min(h, (showHeight - pageSprite->y) / s - top), number->height(), h);
}

// Step 5 of loading, for a page added or a picture arrived.
void PdfViewPanel::measurePage(size_t index) {
  const Page& p = pageStates[index];
  if (scale == 0 && p.natural && p.natural->width > 0) {
    pageWidth = p.natural->width * pageUnit;
    pageHeight = p.natural->height * pageUnit;
    scale = showWidth / pageWidth;
    if (scale < MaxScale) {
      scaleStep = (MaxScale - scale) / 5;
    } else {
      scaleStep = 0;
      zoomInButton->changeShowState(2);
    }
    pageSprite->scaleX = pageSprite->scaleY = scale;
    // Pages added before the measure take their places now.
    for (size_t i = 0; i < pages.size(); ++i) placePage(i);
  }
  if (scale != 0) {
    placePage(index);
    updateRanges();
  }
  if (pages[index]->visible && !pageStates[index].picture) showPlaceholder(index);
}

void PdfViewPanel::placePage(size_t index) { pages[index]->y = pageTop(index); }

double PdfViewPanel::pageTop(size_t index) const { return static_cast<double>(index) * pageHeight; }

double PdfViewPanel::pageExtent(size_t index) const {
  const Page& p = pageStates[index];
  return p.natural ? pageUnitHeight(index) : pageHeight;
}

double PdfViewPanel::pageUnitHeight(size_t index) const {
  const Page& p = pageStates[index];
  return p.natural ? p.natural->height * pageUnit : 0;
}

double PdfViewPanel::stripScale() const { return pageSprite->scaleY; }

// Both ranges from the strip's scaled size; never negative, so a deck that
// fits the view stays at (0, 0).
void PdfViewPanel::updateRanges() {
  double w = 0, h = 0;
  if (scale != 0) {
    for (size_t i = 0; i < pageStates.size(); ++i) {
      const Page& p = pageStates[i];
      if (!p.natural) continue;
      w = std::max(w, p.natural->width * pageUnit);
      h = std::max(h, pageTop(i) + pageUnitHeight(i));
    }
  }
  // The strip takes presses over its whole area, decoded or not.
  pageSprite->graphics.clear();
  if (w > 0 && h > 0) {
    pageSprite->graphics.beginFill(0, 0);
    pageSprite->graphics.drawRect(0, 0, w, h);
  }
  double s = stripScale();
  double X = std::max(0.0, w * s - showWidth);
  double E = std::max(0.0, h * s - showHeight);
  if (scale == 0) X = E = 0;
  dragRange = rt::Rect{-X, -E, X, E};
  sliderSpan = E;
  pageMove->moveDisplayObjectRectangle = dragRange;
}

// ---------------------------------------------------------------------------
// Pages near the band

std::pair<int, int> PdfViewPanel::visibleBand() const {
  double s = stripScale();
  if (s <= 0) return {0, 0};
  double y = pageSprite->y;
  return {static_cast<int>(-y / s), static_cast<int>((-y + showHeight) / s)};
}

void PdfViewPanel::showVisiblePages() {
  auto [top, bottom] = visibleBand();
  for (size_t i = 0; i < pages.size(); ++i) {
    double t = pageTop(i);
    double b = t + pageExtent(i);
    pages[i]->visible = t < bottom && b > top;
    if (pages[i]->visible && !pageStates[i].picture) {
      showPlaceholder(i);
      centrePageNumber(i);
    }
    if (pages[i]->visible) placePicture(i);
  }
  updateDecodes();
}

double PdfViewPanel::wantedPictureScale() const {
  const double shown = pageUnit * stripScale() * density();
  if (shown <= 1) return shown;
  // Larger than its file, a page is made at the pixels it is shown at while
  // it stays within MaxUpscaledScreens screens of pixels (at the fit on every
  // phone); a page zoomed past that keeps its file's pixels and is scaled as
  // it is drawn.
  const double filePixels = (pageWidth / pageUnit) * (pageHeight / pageUnit);
  const double screenPixels = screenWidth * density() * screenHeight * density();
  return filePixels * shown * shown <= MaxUpscaledScreens * screenPixels ? shown : 1.0;
}

// The picture stands turned back a quarter, so that the frame draws it
// upright on the screen. Drawn at its own pixels, its corner lies on a whole
// device pixel: the frame then copies the pixels rather than filtering them.
void PdfViewPanel::placePicture(size_t index) {
  Page& p = pageStates[index];
  if (!p.picture || !p.natural) return;
  rt::Bitmap& b = *p.picture;
  const double h = pageUnitHeight(index);
  b.x = 0;
  b.y = h;
  const double d = density();
  const double devicePerPixel = stripScale() * d * pageUnit / p.pictureScale;
  if (std::fabs(devicePerPixel - 1) > 1e-9) return;
  rt::Sprite& node = *pages[index];
  rt::Point corner = node.localToGlobal({0, h});
  rt::Point snapped{std::round(corner.x * d) / d, std::round(corner.y * d) / d};
  // On a whole pixel already: left where it is, rather than moved by the
  // rounding of the way there and back (which would count as a change).
  if (std::fabs(corner.x * d - std::round(corner.x * d)) <= 1e-9 &&
      std::fabs(corner.y * d - std::round(corner.y * d)) <= 1e-9)
    return;
  rt::Point local = node.globalToLocal(snapped);
  b.x = local.x;
  b.y = local.y;
}

size_t PdfViewPanel::decodedPageCount() const {
  size_t n = 0;
  for (const Page& p : pageStates) n += p.picture ? 1 : 0;
  return n;
}

// Decodes the pages that meet the band widened by PrefetchBands on each
// side, nearest first and a few at a time, and gives back the pixels of
// pages beyond twice that.
void PdfViewPanel::updateDecodes() {
  if (pageStates.empty()) return;
  double bandTop = 0, bandBottom = 0;
  if (scale != 0) {
    auto [top, bottom] = visibleBand();
    bandTop = top;
    bandBottom = bottom;
  } else {
    // Not measured yet: the first pages, until one of them measures the deck.
    bandTop = 0;
    bandBottom = 0;
  }
  const double band = std::max(1.0, bandBottom - bandTop);
  const double wantTop = bandTop - band * PrefetchBands;
  const double wantBottom = bandBottom + band * PrefetchBands;
  const double keepTop = bandTop - band * 2 * PrefetchBands;
  const double keepBottom = bandBottom + band * 2 * PrefetchBands;

  // Pages without pixels first, nearest first; then pictures held at another
  // size than the strip's scale now needs.
  const double pictureScale = wantedPictureScale();
  std::vector<std::tuple<bool, double, size_t>> wanted;
  for (size_t i = 0; i < pageStates.size(); ++i) {
    Page& p = pageStates[i];
    double t = 0, b = 0;
    if (scale != 0) {
      t = pageTop(i);
      b = t + pageExtent(i);
    } else {
      t = static_cast<double>(i);
      b = t + 1;
    }
    bool want = scale != 0 ? (t < wantBottom && b > wantTop) : i < 3;
    bool keep = scale != 0 ? (t < keepBottom && b > keepTop) : i < 3;
    if (!keep && p.picture) {
      pages[i]->removeChild(p.picture.get());
      p.picture.reset();
    }
    if (!want && p.decoding) {
      // Left behind by a fast drag: not worth decoding any more, and the
      // pages now in the band should not wait behind it.
      p.decode.disconnect();
      p.decoding = false;
      --decodesInFlight;
    }
    const bool resize =
        p.picture && scale != 0 && std::fabs(p.pictureScale - pictureScale) > 1e-9 * pictureScale;
    if (want && (!p.picture || resize) && !p.decoding && !p.failed && p.measured &&
        !p.path.empty()) {
      double distance = b <= bandTop ? bandTop - b : (t >= bandBottom ? t - bandBottom : 0);
      wanted.emplace_back(p.picture != nullptr, distance, i);
    }
  }
  std::sort(wanted.begin(), wanted.end());
  for (const auto& [held, distance, i] : wanted) {
    if (decodesInFlight >= MaxDecodesInFlight) break;
    requestDecode(i, pictureScale);
  }
}

void PdfViewPanel::requestDecode(size_t index, double pictureScale) {
  if (!rt::Application::exists()) return;
  Page& p = pageStates[index];
  p.decoding = true;
  p.decodingScale = pictureScale;
  ++decodesInFlight;
  const uint64_t generation = deckGeneration;
  // The decoding thread reads the file, scales the picture to the pixels it
  // is shown at and turns it for the screen: nothing of it passes this thread.
  p.decode = rt::Application::current().images().decodeFile(
      p.path, rt::ImageDecoder::Shape{pictureScale, 1},
      [this, generation, index](std::shared_ptr<rt::BitmapData> picture, std::string error) {
        // A decode for a deck no longer shown is dropped (the page states, which
        // own the decodes, are gone; the generation says so as well).
        if (generation != deckGeneration || index >= pageStates.size()) return;
        --decodesInFlight;
        Page& page = pageStates[index];
        page.decoding = false;
        if (!picture) {
          page.failed = true;
          rt::trace("page viewer: page " + std::to_string(index + 1) +
                    " cannot be decoded: " + error);
          // Such a page stays empty; one decoded before keeps its picture.
          if (!page.picture) {
            pages[index]->graphics.clear();
            pages[index]->removeChildren();
            page.placeholder = false;
          }
        } else {
          bool keep = true;
          if (scale != 0) {
            auto [top, bottom] = visibleBand();
            double band = std::max(1, bottom - top);
            double t = pageTop(index), b = t + pageExtent(index);
            keep = t < bottom + band * 2 * PrefetchBands && b > top - band * 2 * PrefetchBands;
          }
          if (keep) {
            // Turned, the picture's height runs along the page's width.
            if (page.decodingScale == 1 || !page.natural)
              page.natural = rt::ImageHeader::Size{picture->height(), picture->width()};
            page.pictureScale = page.decodingScale;
            // Pixels per unit: the picture covers the page's size in units.
            picture->setScale(page.decodingScale / pageUnit);
            page.picture = rt::make<rt::Bitmap>(std::move(picture), true);
            page.picture->rotation = -90;
            // The picture takes the placeholder's (or the earlier picture's) place.
            pages[index]->graphics.clear();
            pages[index]->removeChildren();
            page.placeholder = false;
            pages[index]->addChild(page.picture);
            measurePage(index);
            placePicture(index);
          }
        }
        updateDecodes();
      });
}

// ---------------------------------------------------------------------------
// Following each other

void PdfViewPanel::setCounter(int n) {
  size_t N = pages.size();
  std::string text = N == 0 ? "0/0" : std::to_string(n) + "/" + std::to_string(N);
  if (!pageCounter->text || *pageCounter->text != text) pageCounter->changeText(text);
}

void PdfViewPanel::setPageWithdContent(double ratioX, double /*ratioY*/) {
  double r = std::isfinite(ratioX) ? ratioX : 0;
  pageSprite->y = -sliderSpan * r;
  auto N = static_cast<double>(pages.size());
  setCounter(static_cast<int>(std::floor(r * 0.99 * N)) + 1);
  showVisiblePages();
}

void PdfViewPanel::setPageWithSlider(double /*ratioX*/, double ratioY) {
  double q = std::isfinite(ratioY) ? ratioY : 1;
  slider->x = sliderStart + sliderRange * (1 - q);
  auto N = static_cast<double>(pages.size());
  setCounter(static_cast<int>(std::floor((1 - q) * 0.99 * N)) + 1);
  showVisiblePages();
}

// ---------------------------------------------------------------------------
// Zoom

void PdfViewPanel::checkZoom() {
  double s = stripScale();
  if (s == MaxScale) {
    zoomInButton->changeShowState(2);
  } else if (std::floor(s * 10000) == std::floor(scale * 10000)) {
    zoomOutButton->changeShowState(2);
  } else {
    zoomInButton->changeShowState(0);
    zoomOutButton->changeShowState(0);
  }
  showVisiblePages();
}

void PdfViewPanel::zoomIn() {
  // Nothing to zoom before the deck shown is measured.
  if (scaleStep == 0 || scale == 0) return;
  double next = stripScale() + scaleStep;
  next = next < MaxScale - SnapEpsilon ? next : MaxScale;
  pageSprite->scaleX = pageSprite->scaleY = next;
  checkZoom();
  updateRanges();
  pageMove->refresh({pageSprite->x, pageSprite->y}, {0, 0});
}

void PdfViewPanel::zoomOut() {
  if (scale == 0) return;
  double next = stripScale() - scaleStep;
  next = next > scale + SnapEpsilon ? next : scale;
  pageSprite->scaleX = pageSprite->scaleY = next;
  checkZoom();
  updateRanges();
  sliderMove->refresh({slider->x, slider->y}, {0, 0});
  updateRanges();
  pageMove->refresh({pageSprite->x, pageSprite->y}, {0, 0});
}

void PdfViewPanel::pinch(double factorX, double factorY, rt::Point stageCentre) {
  if (scale == 0) return;
  double next = std::max(pageSprite->scaleX * factorX, pageSprite->scaleY * factorY);
  if (!std::isfinite(next)) return;
  if (next > MaxScale) {
    next = MaxScale;
  } else if (next < scale) {
    next = scale;
  }
  // The point under the centre stays where it is.
  rt::Point c = content->globalToLocal(stageCentre);
  double old = pageSprite->scaleY;
  double px = (c.x - pageSprite->x) / old, py = (c.y - pageSprite->y) / old;
  pageSprite->scaleX = pageSprite->scaleY = next;
  pageSprite->x = c.x - px * next;
  pageSprite->y = c.y - py * next;
  checkZoom();
  updateRanges();
  pageSprite->x = std::clamp(pageSprite->x, dragRange.x, 0.0);
  pageSprite->y = std::clamp(pageSprite->y, dragRange.y, 0.0);
  pageMove->refresh({pageSprite->x, pageSprite->y}, {0, 0});
}

// ---------------------------------------------------------------------------
// Fading of the controls

void PdfViewPanel::startFading() {
  if (!rt::Application::exists()) return;
  frame_ = rt::Application::current().onFrame([this] { onFrame(); });
  // Pointer movement anywhere over the viewer brings the controls back; a
  // touch that starts counts as one, as the pointer jumps there.
  pointer_ = on(rt::EventType::Move, [this](rt::Event&) { onPointerMove(); });
  pointerPress_ = on(rt::EventType::Press, [this](rt::Event&) { onPointerMove(); });
}

void PdfViewPanel::onFrame() {
  if (activity.viewName != ViewTypeManager::PdfView) {
    frame_.disconnect();
    pointer_.disconnect();
    pointerPress_.disconnect();
    return;
  }
  // The viewer slides in and out: the pictures in view keep to whole pixels.
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]->visible) placePicture(i);
  if (controls->alpha == 1 && !fadeTween && nowMs() - lastTouchTime > FadeAfterMs) {
    fadeTween = std::make_shared<Tween>(TweenObject(controls), "alpha", &Tween::linear, 1.0, 0.0,
                                        activity.fastTween);
    fadeFinish_ = fadeTween->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) {
      controls->visible = false;
      fadeTween.reset();
    });
  }
}

void PdfViewPanel::onPointerMove() {
  if (fadeTween) {
    fadeTween->stop();
    fadeTween.reset();
  }
  controls->visible = true;
  controls->alpha = 1;
  lastTouchTime = nowMs();
}

}  // namespace quorvia
