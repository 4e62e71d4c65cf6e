#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Geometry.h"
#include "runtime/event/Connection.h"
#include "runtime/media/ImageHeader.h"
#include "util/MoveControl.h"
#include "util/Tween.h"
#include "view/SlidingPanel.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

class Activity;

// The page viewer: a downloaded slide deck as one strip of pages, turned a
// quarter turn clockwise so that it reads in landscape on a portrait screen.
// The reader drags the strip, zooms with two buttons or a pinch up to 2,
// jumps with the slider and leaves with the back button; the controls fade
// after 2000 ms without pointer movement.
//
// Every size below is logical (after the quarter turn): showWidth is the
// screen's height and showHeight the screen's width.
//
// When a deck opens, the decoding thread reads the page files' headers for
// their natural sizes; only the pages near the visible band are decoded
// (their files read by that thread too) and kept, and a page that moves far
// away gives its pixels back. A page in view that is still decoding shows
// as a plain page with its number.
//
// Pages count as on a 640 x 1136 phone: on a longer screen (a 1080 x 2400
// phone is 640 x 1422 units) a pixel of a page file counts as showWidth /
// 1136 units, so the fit and the zoom steps stay those of that phone. Each
// page is decoded at the device pixels it is shown at (scaled down or up by
// the decoding thread; up only within two screens of pixels), already turned
// for the screen, so a frame copies its pixels instead of scaling and turning
// them; a zoom decodes it again at the new size.
class PdfViewPanel : public SlidingPanel {
 public:
  PdfViewPanel(Activity& activity, std::shared_ptr<Resource> resource, int width, int height);
  // Shows another deck in place, from its first page, and announces that it
  // is ready to slide in.
  void changeResource(std::shared_ptr<Resource> resource);

  // The knob was dragged to ratio r (ratioX): the strip follows.
  void setPageWithdContent(double ratioX, double ratioY);
  // The strip was dragged or placed at vertical ratio q (ratioY): the knob
  // and the counter follow.
  void setPageWithSlider(double ratioX, double ratioY);
  // The zoom buttons' looks for the strip's scale, then the visibility pass.
  void checkZoom();

  // Zoom taps and the pinch, also used by the buttons' taps.
  void zoomIn();
  void zoomOut();
  void pinch(double factorX, double factorY, rt::Point stageCentre);

  std::shared_ptr<Resource> resource;
  // Fit scale; 0 while no page of the deck has been measured.
  double scale = 0;
  double scaleStep = 0;
  // Natural size of the page that measured the deck.
  double pageWidth = 0, pageHeight = 0;
  int64_t lastTouchTime = 0;
  // The drag range (x from -X to 0, y from -E to 0) and the slider's span E.
  rt::Rect dragRange;
  double sliderSpan = 0;
  int screenWidth = 0, screenHeight = 0;
  // Layout units per pixel of a page file (see above).
  double pageUnit = 1;
  static constexpr double ReferenceLength = 1136;

  // Display nodes.
  std::shared_ptr<rt::Sprite> content;     // carries the quarter turn
  std::shared_ptr<rt::Sprite> pageSprite;  // the strip
  std::vector<std::shared_ptr<rt::Sprite>> pages;
  std::shared_ptr<rt::Sprite> controls;
  std::shared_ptr<BitmapScale9Grid> topBar, bottomBar, sliderTrack;
  std::shared_ptr<ShowStatusFixSprite> backButton, zoomInButton, zoomOutButton;
  std::shared_ptr<rt::Sprite> slider;
  std::shared_ptr<ShowStatusBitmapTextFixSprite> pageCounter;
  double sliderStart = 0, sliderRange = 0;

  std::unique_ptr<MoveControl> pageMove;
  std::unique_ptr<MoveControl> sliderMove;
  std::shared_ptr<Tween> fadeTween;

  // What the viewer knows of each page of the deck shown.
  struct Page {
    std::string path;                              // the page file, absolute; empty when none
    bool measured = false;                         // its header has been read
    std::optional<rt::ImageHeader::Size> natural;  // from the header, then the decode
    bool placeholder = false;                      // the plain page with its number is drawn
    bool decoding = false;                         // a decode is on its way
    rt::Connection decode;                         // owns that decode: dropping it cancels
    bool failed = false;                           // the bytes cannot be decoded
    // Its pixels, turned for the screen (a quarter turn back in the strip).
    std::shared_ptr<rt::Bitmap> picture;
    // Pixels per pixel of the file: of the picture held, of the decode on its way.
    double pictureScale = 0;
    double decodingScale = 0;
  };
  std::vector<Page> pageStates;
  // Bumped for every deck, so that a decode of an earlier deck is dropped.
  uint64_t deckGeneration = 0;
  // Decodes on their way, and how many may be at once.
  int decodesInFlight = 0;
  static constexpr int MaxDecodesInFlight = 3;
  // Decoded pages kept: the visible band and this many bands above and
  // below it are decoded; pages beyond twice that give their pixels back.
  static constexpr double PrefetchBands = 1;
  // What a page shows while it decodes: this colour and its number.
  static constexpr uint32_t PageColour = 0xFFFFFF;

  // The visibility pass: a page node is shown exactly when it meets the band.
  void showVisiblePages();
  // The band [top, bottom) of the strip in unscaled units.
  std::pair<int, int> visibleBand() const;
  // Number of pages holding decoded pixels (for tests and the benchmark).
  size_t decodedPageCount() const;
  // Pixels per pixel of the file that a page shown at the strip's scale
  // needs: its device pixels (more than the file's only up to
  // MaxUpscaledScreens screens of pixels, else the file's).
  double wantedPictureScale() const;
  static constexpr double MaxUpscaledScreens = 2;

 private:
  void buildControls();
  void loadPages();
  void measurePage(size_t index);
  void placePage(size_t index);
  void updateRanges();
  void updateDecodes();
  void requestDecode(size_t index, double pictureScale);
  void placePicture(size_t index);
  double pageUnitHeight(size_t index) const;
  void showPlaceholder(size_t index);
  void centrePageNumber(size_t index);
  void startFading();
  void onFrame();
  void onPointerMove();
  void setCounter(int n);
  double stripScale() const;
  double pageTop(size_t index) const;
  double pageExtent(size_t index) const;

  rt::Connection measure_;
  rt::Connection frame_;
  rt::Connection pointer_;
  rt::Connection pointerPress_;
  rt::Connection fadeFinish_;
};

}  // namespace quorvia
