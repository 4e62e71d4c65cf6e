#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/activity/lesson/course/Resource.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Files.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/testing/Harness.h"
#include "support/Reference.h"
#include "util/DownLoadControl.h"
#include "view/PdfViewPanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::PdfViewPanel;
using quorvia::Resource;

namespace {

// The screen as PNG, and a half-size copy beside it (-half.png) for the README.
bool screenshotWithHalf(rt::testing::Harness& h, const std::string& base) {
  if (!h.screenshot(base + ".png")) return false;
  const rt::BitmapData& frame = h.render();
  rt::BitmapData half(frame.width() / 2, frame.height() / 2);
  half.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                  {0, 0, double(half.width()), double(half.height())}, true);
  return half.writePng((base + "-half.png").c_str());
}

// How a page file of a test deck is made.
struct PageFile {
  int width = 1024, height = 768;
  // Hostile: a picture whose header claims the given size.
  enum Kind { Picture, Missing, Garbage, Hostile } kind = Picture;
};

class PdfView : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

 public:
  explicit PdfView(int width = 640, int height = 1136) : h(options(width, height)) {}
  static rt::testing::HarnessOptions options(int width, int height) {
    rt::testing::HarnessOptions o;
    o.width = width;
    o.height = height;
    return o;
  }
  void SetUp() override {
    activity.nowBusy.release();
    activity.gestureName = GestureTypeManager::None;
  }
  void TearDown() override {
    h.stage().removeChildren();
    panel.reset();
  }

  // A downloaded deck whose page files lie at their storage paths.
  std::shared_ptr<Resource> deck(const std::vector<PageFile>& files,
                                 const std::string& name = "d") {
    auto r = std::make_shared<Resource>("pdf");
    r->name = name;
    r->loadState = LoadState::Loaded;
    r->images.emplace();
    for (size_t i = 0; i < files.size(); ++i) {
      auto image = std::make_shared<quorvia::Image>(r);
      image->page = static_cast<int>(i);
      image->url = "http://127.0.0.1/files/" + name + "/" + std::to_string(i + 1) + ".png";
      r->images->push_back(image);
      auto path = quorvia::DownLoadControl::storagePath(image->url);
      EXPECT_TRUE(path);
      const PageFile& f = files[i];
      if (f.kind == PageFile::Missing) continue;
      std::vector<uint8_t> bytes;
      if (f.kind == PageFile::Garbage) {
        bytes.assign(3000, 0x5A);
      } else if (f.kind == PageFile::Hostile) {
        bytes = png(16, 16, 0xFF336699);
        for (int k = 0; k < 4; ++k) {
          bytes[16 + k] = static_cast<uint8_t>(f.width >> (24 - 8 * k));
          bytes[20 + k] = static_cast<uint8_t>(f.height >> (24 - 8 * k));
        }
      } else {
        bytes = png(f.width, f.height, 0xFF000000u | static_cast<uint32_t>(i * 40 % 256) << 8);
      }
      EXPECT_TRUE(h.app().files().write(*path, bytes));
    }
    return r;
  }
  std::shared_ptr<Resource> deck(int pages, int width = 1024, int height = 768) {
    return deck(std::vector<PageFile>(static_cast<size_t>(pages), PageFile{width, height}),
                "d" + std::to_string(pages) + "x" + std::to_string(width));
  }
  std::vector<uint8_t> png(int w, int hgt, uint32_t colour) {
    rt::BitmapData b(w, hgt, colour);
    std::string tmp = h.documents() + "/page.tmp.png";
    EXPECT_TRUE(b.writePng(tmp.c_str()));
    auto bytes = rt::Files::readAbsolute(tmp);
    return bytes ? *bytes : std::vector<uint8_t>{};
  }

  void open(const std::shared_ptr<Resource>& r) {
    if (!panel) {
      panel = rt::make<PdfViewPanel>(activity, r, h.stage().stageWidth(), h.stage().stageHeight());
      h.stage().addChild(panel);
      panel->x = 0;
    } else {
      panel->changeResource(r);
    }
    settle();
  }
  // Frames until every decode asked for has arrived. Headless frames take
  // almost no time, so each waits a little for the decoding thread (10 s at most).
  void settle() {
    h.runUntil(
        [&] {
          if (h.app().images().pending() == 0 && panel->decodesInFlight == 0) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          return false;
        },
        2000);
    h.step();
  }
  double stripScale() const { return panel->pageSprite->scaleY; }
  std::set<size_t> shownPages() const {
    std::set<size_t> s;
    for (size_t i = 0; i < panel->pages.size(); ++i)
      if (panel->pages[i]->visible) s.insert(i);
    return s;
  }
  // The pointer moves over the viewer, so the controls stay.
  void touch() { h.moveTo(320, 568); }
  void tapZoomIn() {
    touch();
    h.tap(*panel->zoomInButton);
  }
  void tapZoomOut() {
    touch();
    h.tap(*panel->zoomOutButton);
  }
  // Drags the knob to a logical x (the knob moves along the screen's height):
  // past the end with 2000, back past the start with -2000.
  void dragKnob(double towards) {
    touch();
    rt::Point c = h.centre(*panel->slider);
    double target = towards > 0 ? 1130 : 6;
    h.drag(*panel->slider, 0, target - c.y, 8);
    h.step(2);
  }
  // A drag on the strip from the middle of the screen, in screen units.
  void dragStrip(double dx, double dy, int frames = 6) {
    touch();
    h.pressAt(320, 568);
    for (int i = 1; i <= frames; ++i) {
      h.moveTo(320 + dx * i / frames, 568 + dy * i / frames);
      h.step();
    }
    h.releaseAt(320 + dx, 568 + dy);
    h.step(2);
  }

  // Every page in view shows its picture, or a plain page with its number.
  void expectDrawn() {
    ASSERT_FALSE(shownPages().empty());
    for (size_t i : shownPages()) {
      if (panel->pageStates[i].picture) continue;
      EXPECT_FALSE(panel->pages[i]->graphics.empty()) << i;
      auto* number = dynamic_cast<rt::TextField*>(panel->pages[i]->getChildByName("pageNumber"));
      ASSERT_NE(number, nullptr) << i;
      EXPECT_EQ(number->text, std::to_string(i + 1));
      // Where the page shows enough of itself to hold its number, the number is in view.
      const rt::Rect screen{0, 0, static_cast<double>(h.stage().stageWidth()),
                            static_cast<double>(h.stage().stageHeight())};
      const rt::Rect shown = intersection(panel->pages[i]->getBounds(&h.stage()), screen);
      const rt::Rect at = number->getBounds(&h.stage());
      if (shown.width >= at.width && shown.height >= at.height) {
        EXPECT_GE(at.x, shown.x - 0.5) << i;
        EXPECT_GE(at.y, shown.y - 0.5) << i;
        EXPECT_LE(at.x + at.width, shown.x + shown.width + 0.5) << i;
        EXPECT_LE(at.y + at.height, shown.y + shown.height + 0.5) << i;
      }
    }
  }
  static rt::Rect intersection(const rt::Rect& a, const rt::Rect& b) {
    const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const double r = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return {x, y, std::max(0.0, r - x), std::max(0.0, bottom - y)};
  }

  rt::testing::Harness h;
  std::shared_ptr<PdfViewPanel> panel;
};

// Five taps from the fit reach exactly 2 and five lead back exactly to the
// fit, for fits below 2; at or above 2 zoom-in stays invalid and nothing zooms.
TEST_F(PdfView, ZoomStepsForFitsBelowAtAndAbove2) {
  struct Case {
    int pageWidth;
    double fit;
  };
  const Case cases[] = {{1024, 1136.0 / 1024}, {1000, 1.136}, {568, 2.0}, {400, 2.84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageWidth);
    open(deck(3, c.pageWidth, c.pageWidth * 3 / 4));
    ASSERT_DOUBLE_EQ(panel->scale, c.fit);
    EXPECT_DOUBLE_EQ(stripScale(), c.fit);
    EXPECT_EQ(panel->zoomOutButton->showState, 2);
    if (c.fit < 2) {
      EXPECT_EQ(panel->zoomInButton->showState, 0);
      for (int i = 1; i <= 5; ++i) {
        tapZoomIn();
        if (i < 5) {
          EXPECT_LT(stripScale(), 2) << i;
        }
      }
      EXPECT_EQ(stripScale(), 2.0);
      EXPECT_EQ(panel->zoomInButton->showState, 2);
      EXPECT_EQ(panel->zoomOutButton->showState, 0);
      tapZoomIn();
      EXPECT_EQ(stripScale(), 2.0);
      for (int i = 1; i <= 5; ++i) tapZoomOut();
      EXPECT_EQ(stripScale(), c.fit);
      EXPECT_EQ(panel->zoomOutButton->showState, 2);
    } else {
      EXPECT_EQ(panel->scaleStep, 0);
      EXPECT_EQ(panel->zoomInButton->showState, 2);
      tapZoomIn();
      EXPECT_EQ(stripScale(), c.fit);
    }
    // Zoom-out at the fit changes nothing.
    double x = panel->pageSprite->x, y = panel->pageSprite->y;
    tapZoomOut();
    EXPECT_EQ(stripScale(), c.fit);
    EXPECT_EQ(panel->pageSprite->x, x);
    EXPECT_EQ(panel->pageSprite->y, y);
    // The drag range never turns round.
    EXPECT_GE(panel->dragRange.width, 0);
    EXPECT_GE(panel->dragRange.height, 0);
  }
}

TEST_F(PdfView, PinchKeepsThePointUnderItsCentreAndStaysBetweenFitAnd2) {
  open(deck(5));
  const double fit = panel->scale;
  // A point of the strip under the centre, in stage coordinates.
  const rt::Point centre{300, 500};
  rt::Point onStrip = panel->pageSprite->globalToLocal(centre);
  h.zoom(1.4, 1.2, centre.x, centre.y);
  EXPECT_DOUBLE_EQ(stripScale(), fit * 1.4);
  rt::Point back = panel->pageSprite->localToGlobal(onStrip);
  EXPECT_NEAR(back.x, centre.x, 1e-6);
  EXPECT_NEAR(back.y, centre.y, 1e-6);
  EXPECT_EQ(panel->zoomInButton->showState, 0);
  EXPECT_EQ(panel->zoomOutButton->showState, 0);
  h.zoom(3, 3, centre.x, centre.y);
  EXPECT_EQ(stripScale(), 2.0);
  EXPECT_EQ(panel->zoomInButton->showState, 2);
  EXPECT_LE(panel->pageSprite->x, 0);
  EXPECT_GE(panel->pageSprite->x, panel->dragRange.x);
  h.zoom(0.1, 0.1, centre.x, centre.y);
  EXPECT_EQ(stripScale(), fit);
  EXPECT_EQ(panel->zoomOutButton->showState, 2);
  EXPECT_EQ(panel->pageSprite->x, 0);
}

// Pages narrower than half the width: a pinch beyond 2 sets 2, below the
// fit, and the ranges stay at zero width rather than turning negative.
TEST_F(PdfView, PinchWithAFitAbove2SetsTwo) {
  open(deck(1, 400, 300));
  h.zoom(1.5, 1.5, 300, 500);
  EXPECT_EQ(stripScale(), 2.0);
  EXPECT_EQ(panel->dragRange.width, 0);
  EXPECT_EQ(panel->dragRange.height, 0);
  EXPECT_EQ(panel->pageSprite->x, 0);
  EXPECT_EQ(panel->pageSprite->y, 0);
}

// The band [floor(-y/s), floor((-y + 640)/s)) shows exactly the pages it
// meets: a page that ends at the band's top or starts at its bottom is hidden.
TEST_F(PdfView, VisibilityBandShowsExactlyThePagesItMeets) {
  open(deck(12));
  const double s = panel->scale;  // 71/64, exact in binary
  ASSERT_EQ(s, 71.0 / 64);
  // After loading only the first page is shown.
  EXPECT_EQ(shownPages(), (std::set<size_t>{0}));
  struct Case {
    double scale, y;
    std::set<size_t> shown;
  };
  const Case cases[] = {
      {s, 0, {0}},                   // band 0..576: page 0 only
      {s, -s * 1536, {2}},           // top at page 2's top (page 1 ends there), bottom 2112
      {s, -s * 1535, {1, 2}},        // one unit higher: page 1's last line too
      {s, -s * 1728, {2}},           // bottom at 2304, where page 3 starts
      {s, -s * 1729, {2, 3}},        // bottom 2305: page 3's first line
      {2, -2 * 3840, {5}},           // zoomed: band 3840..4160 inside page 5
      {2, -(2 * 3840 - 1000), {4}},  // 3340..3660
      {2, -(2 * 3840 - 2), {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    panel->pageSprite->scaleX = panel->pageSprite->scaleY = c.scale;
    panel->pageSprite->y = c.y;
    panel->showVisiblePages();
    auto band = panel->visibleBand();
    const std::set<size_t>& expected = c.shown;
    EXPECT_EQ(shownPages(), expected) << "band " << band.first << ".." << band.second;
  }
}

TEST_F(PdfView, OnlyPagesNearTheBandAreDecodedAndFarOnesGiveTheirPixelsBack) {
  open(deck(30));
  // The band and one band below it: pages 0 and 1.
  EXPECT_TRUE(panel->pageStates[0].picture);
  EXPECT_LE(panel->decodedPageCount(), 3u);
  EXPECT_FALSE(panel->pageStates[29].picture);
  // Every page was measured from its header at opening.
  for (const auto& p : panel->pageStates) {
    ASSERT_TRUE(p.natural);
    EXPECT_EQ(p.natural->width, 1024);
  }
  dragKnob(2000);  // past the end of the track
  settle();
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "30/30");
  EXPECT_TRUE(panel->pageStates[29].picture);
  EXPECT_FALSE(panel->pageStates[0].picture);
  EXPECT_LE(panel->decodedPageCount(), 4u);
  EXPECT_TRUE(panel->pages[29]->visible);
  EXPECT_FALSE(panel->pages[0]->visible);
  // What is shown is a page's pixels.
  ASSERT_EQ(panel->pages[29]->numChildren(), 1u);
}

// After any jump (the knob, a zoom, a pinch, a drag of the strip) every page
// in view is drawn in the frames that follow: a plain page with its number
// while it decodes, then its picture.
TEST_F(PdfView, AfterAJumpThePagesInViewAreDrawn) {
  struct Case {
    const char* what;
    std::function<void(PdfView&)> jump;
  };
  const Case cases[] = {
      {"knob to the middle",
       [](PdfView& t) {
         t.touch();
         rt::Point c = t.h.centre(*t.panel->slider);
         t.h.pressAt(c.x, c.y);
         t.h.moveTo(c.x, 600);
         t.h.step();
         t.h.releaseAt(c.x, 600);
       }},
      {"knob to the end", [](PdfView& t) { t.dragKnob(2000); }},
      {"zoom in", [](PdfView& t) { t.tapZoomIn(); }},
      {"pinch", [](PdfView& t) { t.h.zoom(1.8, 1.8, 320, 900); }},
      {"strip dragged far", [](PdfView& t) { t.dragStrip(0, -900, 2); }},
  };
  const auto deck40 = deck(40, 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(deck40);
    c.jump(*this);
    // Right after the jump: each page in view shows its picture or waits as
    // a plain page with its number.
    expectDrawn();
    // A jump in place, with no frame in between: no decode can have come
    // back (they arrive in a frame), so the new pages wait.
    panel->pageSprite->y = -panel->sliderSpan * 0.37;
    panel->showVisiblePages();
    for (size_t i : shownPages()) EXPECT_FALSE(panel->pageStates[i].picture) << i;
    expectDrawn();
    // In the frames that follow, with nothing moving, the pictures come.
    settle();
    ASSERT_FALSE(shownPages().empty());
    for (size_t i : shownPages()) {
      ASSERT_TRUE(panel->pageStates[i].picture) << i;
      EXPECT_EQ(panel->pages[i]->numChildren(), 1u);
    }
  }
}

// Opening reads no page file on this thread: the sizes come back from the
// decoding thread, and until then the deck is not measured.
TEST_F(PdfView, OpeningLeavesThePageFilesToTheDecodingThread) {
  panel = rt::make<PdfViewPanel>(activity, deck(8), 640, 1136);
  h.stage().addChild(panel);
  EXPECT_EQ(panel->scale, 0);
  for (const auto& p : panel->pageStates) EXPECT_FALSE(p.measured);
  EXPECT_GT(h.app().images().pending(), 0u);
  settle();
  EXPECT_DOUBLE_EQ(panel->scale, 1136.0 / 1024);
  for (const auto& p : panel->pageStates) EXPECT_TRUE(p.natural);
  EXPECT_TRUE(panel->pageStates[0].picture);
}

TEST_F(PdfView, CounterAtTheEndOfTheDeck) {
  struct Case {
    int pages;
    std::string atEnd;
  };
  // Tiny pages keep the big decks quick to make.
  const Case cases[] = {{1, "1/1"}, {20, "20/20"}, {100, "100/100"}, {200, "199/200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    open(deck(c.pages, 600, 10));
    EXPECT_EQ(panel->pageCounter->text.value_or(""), "1/" + std::to_string(c.pages));
    dragKnob(2000);
    EXPECT_EQ(panel->pageCounter->text.value_or(""), c.atEnd);
    // Dragging the strip to its end moves the knob to its end too.
    dragKnob(-2000);
    EXPECT_EQ(panel->pageCounter->text.value_or(""), "1/" + std::to_string(c.pages));
  }
}

TEST_F(PdfView, StripDragMovesKnobAndCounter) {
  open(deck(10));
  // Logical up is the screen's right: the deck moves on.
  dragStrip(300, 0);
  EXPECT_LT(panel->pageSprite->y, -200);
  EXPECT_GT(panel->slider->x, panel->sliderStart);
  EXPECT_EQ(panel->pageSprite->x, 0);  // at the fit nothing moves sideways
  EXPECT_EQ(activity.gestureName, GestureTypeManager::None);
}

// A missing page and an undecodable one stay empty; the others load, the
// deck is measured by the first page with a header, Back still works.
TEST_F(PdfView, MissingAndUndecodablePagesStayEmpty) {
  open(
      deck({{1024, 768, PageFile::Missing}, {1024, 768, PageFile::Garbage}, {800, 600}}, "broken"));
  EXPECT_DOUBLE_EQ(panel->scale, 1136.0 / 800);
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "1/3");
  EXPECT_EQ(panel->pages[2]->y, 2 * 600);
  dragKnob(2000);
  settle();
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "3/3");
  EXPECT_FALSE(panel->pageStates[0].picture);
  EXPECT_FALSE(panel->pageStates[1].picture);
  EXPECT_TRUE(panel->pageStates[2].picture);
  EXPECT_TRUE(panel->pages[2]->visible);
  tapZoomIn();
  EXPECT_GT(stripScale(), panel->scale);

  int changes = 0;
  auto c = panel->on(quorvia::EventManager::PanelChange, [&](rt::Event&) { ++changes; });
  activity.fromPanelOrder = PanelOrder::DetailView;
  activity.panelOrder = PanelOrder::PdfView;
  touch();
  h.tap(*panel->backButton);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(activity.nowBusy);
  EXPECT_EQ(activity.panelOrder, PanelOrder::DetailView);
}

// A page whose header claims 30000 x 30000 (3.6 GB decoded) is never decoded:
// it stays an empty page of the usual shape, and the deck around it works.
TEST_F(PdfView, APageClaimingAnEnormousSizeStaysEmpty) {
  open(deck({{30000, 30000, PageFile::Hostile}, {800, 600}}, "hostile"));
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "1/2");
  EXPECT_DOUBLE_EQ(panel->scale, 1136.0 / 800);
  EXPECT_FALSE(panel->pageStates[0].picture);
  EXPECT_FALSE(panel->pageStates[0].natural);
  dragKnob(2000);
  settle();
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "2/2");
  EXPECT_TRUE(panel->pageStates[1].picture);
}

// With no page measured, neither zoom nor drag act: zoom waits for the deck
// shown, never the sizes of the one before.
TEST_F(PdfView, ZoomWaitsForTheNewDecksMeasure) {
  open(deck(4));
  tapZoomIn();
  tapZoomIn();
  const double zoomed = stripScale();
  ASSERT_GT(zoomed, panel->scale);
  open(deck({{0, 0, PageFile::Missing}, {0, 0, PageFile::Garbage}}, "nothing"));
  EXPECT_EQ(panel->scale, 0);
  EXPECT_EQ(panel->pageCounter->text.value_or(""), "1/2");
  tapZoomIn();
  tapZoomOut();
  h.zoom(1.5, 1.5, 300, 500);
  EXPECT_EQ(stripScale(), zoomed);
  dragStrip(200, 100, 4);
  EXPECT_EQ(panel->pageSprite->x, 0);
  EXPECT_EQ(panel->pageSprite->y, 0);
  // The next deck opens at its own fit, at the top.
  open(deck(3, 400, 300));
  EXPECT_DOUBLE_EQ(stripScale(), 2.84);
  EXPECT_EQ(panel->zoomInButton->showState, 2);
  EXPECT_EQ(panel->zoomOutButton->showState, 2);
  EXPECT_EQ(panel->pageSprite->y, 0);
}

// A deck closed before its pages arrived: its decodes are dropped and never
// reach the deck shown now.
TEST_F(PdfView, DecodesOfADeckNoLongerShownAreDropped) {
  auto first = deck(6, 1024, 768);
  auto second = deck(2, 800, 600);
  panel = rt::make<PdfViewPanel>(activity, first, 640, 1136);
  h.stage().addChild(panel);
  ASSERT_GT(h.app().images().pending(), 0u);
  panel->changeResource(second);
  settle();
  ASSERT_EQ(panel->pageStates.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(panel->pageStates[i].picture) << i;
    EXPECT_DOUBLE_EQ(panel->pageStates[i].picture->width(), 800);
    EXPECT_EQ(panel->pages[i]->numChildren(), 1u);
  }
  EXPECT_EQ(panel->decodesInFlight, 0);
}

// On every phone the fit and the zoom steps are those of 640x1136, the strip
// fills the viewer's length, and each page is decoded at the device pixels
// it is shown at: more of them after a zoom, more than its file has only
// within two screens of pixels (the fit), else its file's.
struct Screen {
  int width, height;
};
class PdfViewOnScreen : public PdfView, public ::testing::WithParamInterface<Screen> {
 protected:
  PdfViewOnScreen() : PdfView(GetParam().width, GetParam().height) {}
  // Pixels of the page's picture along the page's width (the picture is turned).
  int picturePixels(size_t page) const {
    return panel->pageStates[page].picture->bitmapData->height();
  }
  // What a page file of that width shows at the strip's scale, in device pixels.
  int shownPixels(int fileWidth) {
    return static_cast<int>(
        std::lround(fileWidth * panel->pageUnit * stripScale() * h.app().density()));
  }
  // The pixels a page of that file is decoded at: those it shows, but its
  // file's where showing them would take more than two screens of pixels.
  int decodedPixels(int fileWidth, int fileHeight) {
    const double shown = shownPixels(fileWidth);
    const double screen = static_cast<double>(h.app().frame().width()) * h.app().frame().height();
    if (shown > fileWidth && shown * shown * fileHeight / fileWidth > 2 * screen) return fileWidth;
    return static_cast<int>(shown);
  }
};

TEST_P(PdfViewOnScreen, FitAndZoomStepsOfA640PhoneAndPagesAtTheirDevicePixels) {
  const double fit = 1136.0 / 1024, step = (2 - fit) / 5;
  open(deck(3, 1024, 768));
  EXPECT_EQ(picturePixels(0), decodedPixels(1024, 768));
  EXPECT_DOUBLE_EQ(panel->scale, fit);
  EXPECT_DOUBLE_EQ(panel->scaleStep, step);
  EXPECT_NEAR(panel->pageWidth * stripScale(), panel->showWidth, 1e-9);
  for (int i = 1; i <= 5; ++i) {
    tapZoomIn();
    EXPECT_NEAR(stripScale(), i < 5 ? fit + i * step : 2.0, 1e-9) << i;
  }
  EXPECT_EQ(stripScale(), 2.0);

  // Pages with more pixels than the screen shows at the fit.
  open(deck(4, 2048, 1536));
  const int atFit = picturePixels(0);
  EXPECT_EQ(atFit, decodedPixels(2048, 1536));
  EXPECT_NEAR(panel->pageStates[0].picture->width(), panel->pageWidth, 1);
  tapZoomIn();
  settle();
  const int zoomed = picturePixels(0);
  EXPECT_EQ(zoomed, decodedPixels(2048, 1536));
  if (atFit < 2048) {
    EXPECT_GT(zoomed, atFit);
  }
  for (int i = 0; i < 4; ++i) tapZoomIn();
  settle();
  EXPECT_EQ(picturePixels(0), 2048);
  // Zoomed out again, the page gives back what it no longer shows.
  for (int i = 0; i < 5; ++i) tapZoomOut();
  settle();
  EXPECT_EQ(picturePixels(0), atFit);
  // Placed at whole device pixels where it is drawn at its own pixels.
  if (atFit != 2048) {
    rt::Point corner = panel->pageStates[0].picture->localToGlobal({0, 0});
    const double d = h.app().density();
    EXPECT_NEAR(corner.x * d, std::round(corner.x * d), 1e-6);
    EXPECT_NEAR(corner.y * d, std::round(corner.y * d), 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, PdfViewOnScreen,
                         ::testing::Values(Screen{640, 1136}, Screen{1080, 1917},
                                           Screen{1080, 2400}, Screen{720, 1600}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(PdfView, ControlsFadeAfter2000msWithoutMovementAndComeBackOnMovement) {
  open(deck(2));
  touch();
  const int64_t t0 = h.clock().nowMs();
  h.runUntil([&] { return h.clock().nowMs() - t0 > 2000; }, 200);
  EXPECT_EQ(panel->controls->alpha, 1);
  h.step(1 + activity.fastTween + 1);
  EXPECT_EQ(panel->controls->alpha, 0);
  EXPECT_FALSE(panel->controls->visible);
  touch();
  EXPECT_TRUE(panel->controls->visible);
  EXPECT_EQ(panel->controls->alpha, 1);
  // Another view in front: the check stops, the controls stay.
  activity.viewName = ViewTypeManager::DetailView;
  h.step(100);
  EXPECT_TRUE(panel->controls->visible);
}

}  // namespace

namespace {

// A slide with a title band, lines and its number, as PNG bytes.
std::vector<uint8_t> slidePng(int number, const std::string& dir) {
  auto page = rt::make<rt::Sprite>();
  page->graphics.beginFill(0xF7F9FC);
  page->graphics.drawRect(0, 0, 1024, 768);
  page->graphics.beginFill(0x3D8BDA);
  page->graphics.drawRect(0, 0, 1024, 110);
  page->graphics.beginFill(0x9AA6B5);
  for (int i = 0; i < 7; ++i) page->graphics.drawRect(80, 190 + i * 70, 500 + (i * 97 % 300), 22);
  auto title = rt::make<rt::TextField>();
  title->format.size = 56;
  title->format.color = 0xFFFFFF;
  title->autoSize = rt::AutoSize::Left;
  title->text = "第 " + std::to_string(number) + " 页  Unit " + std::to_string(number);
  title->x = 60;
  title->y = 18;
  page->addChild(title);
  rt::BitmapData b(1024, 768, 0xFFFFFFFF);
  b.draw(*page);
  std::string tmp = dir + "/slide.tmp.png";
  b.writePng(tmp.c_str());
  auto bytes = rt::Files::readAbsolute(tmp);
  return bytes ? *bytes : std::vector<uint8_t>{};
}

class NarrowPdfView : public PdfView {
 protected:
  NarrowPdfView() : PdfView(480, 800) {}
};

void screenshots(PdfView& t, const std::string& suffix) {
  auto& h = t.h;
  auto r = t.deck(6);
  for (size_t i = 0; i < r->images->size(); ++i) {
    auto path = quorvia::DownLoadControl::storagePath((*r->images)[i]->url);
    ASSERT_TRUE(h.app().files().write(*path, slidePng(static_cast<int>(i + 1), h.documents())));
  }
  t.open(r);
  t.touch();
  h.step();
  const std::string shots = std::string(QUORVIA_TEST_DATA_DIR) + "/shots/";
  EXPECT_TRUE(quorvia::testing::matchesReference(h.render(), "view", "viewer_fit" + suffix));
  EXPECT_TRUE(screenshotWithHalf(h, shots + "viewer_fit" + suffix));
  for (int i = 0; i < 3; ++i) t.tapZoomIn();
  t.dragStrip(260, -120);
  t.settle();
  t.touch();
  EXPECT_TRUE(quorvia::testing::matchesReference(h.render(), "view", "viewer_zoomed" + suffix));
  EXPECT_TRUE(screenshotWithHalf(h, shots + "viewer_zoomed" + suffix));
}

TEST_F(PdfView, ScreenshotsAtTheFitAndZoomed) { screenshots(*this, ""); }
TEST_F(NarrowPdfView, ScreenshotsAtTheFitAndZoomed) { screenshots(*this, "_480x800"); }

}  // namespace
