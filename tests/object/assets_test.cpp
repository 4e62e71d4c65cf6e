// The asset catalogue: every entry built in under its file name, pictures that
// fit the screens that use them, and pixels decoded once per entry.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "object/AssetsManager.h"
#include "quorvia/assets/EmbeddedAssets.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/media/Sound.h"
#include "runtime/testing/Harness.h"

namespace quorvia {
namespace {

// Both sides default to 0, which headerSize returns for bytes it can't read. The catalogue test
// wants sides of at least 1, so 0 x 0 can't pass as a match.
struct Size {
  int width = 0, height = 0;
};

// PNG stores its numbers high byte first, so 00 00 02 80 reads as 640. The top bytes are widened
// to unsigned before the shift, since shifting a promoted int by 24 could reach its sign bit. The
// caller makes sure four bytes are there.
uint32_t bigEndian(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The size check does more than guard the eight signature bytes: it also covers the width and
// height fields, bytes 16 to 23, that headerSize reads once this returns true.
bool isPng(std::span<const unsigned char> b) {
  static const unsigned char sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return b.size() > 24 && std::memcmp(b.data(), sig, sizeof sig) == 0;
}

// FF D8 is the start-of-image marker, and the third FF opens the marker that has to follow it.
bool isJpeg(std::span<const unsigned char> b) {
  return b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// An MPEG audio frame starts with eleven set bits: a full FF, then the top three bits of the next
// byte. FF FB passes, while the FF D8 of a JPEG doesn't, as D8 & E0 is C0. A file that opens with
// an ID3 tag would fail here.
bool isMp3(std::span<const unsigned char> b) {
  return b.size() > 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
}

// The size written in the file's own header.
Size headerSize(std::span<const unsigned char> b) {
  if (isPng(b)) {
    // The first chunk of a PNG is its header: 8 signature bytes, 4 of length and 4 of type put the
    // width at 16 and the height at 20.
    return {static_cast<int>(bigEndian(&b[16])), static_cast<int>(bigEndian(&b[20]))};
  }
  if (isJpeg(b)) {
    // Step over the two-byte start marker, which carries no length, to the first segment.
    size_t i = 2;
    // The furthest byte read below is i + 8, so the bound keeps each read inside the file. A byte
    // other than FF where a marker is due ends the walk, and the size stays 0 x 0.
    while (i + 9 < b.size() && b[i] == 0xFF) {
      const unsigned char marker = b[i + 1];
      // The length counts its own two bytes but not the two of the marker, hence the step of 2 +
      // length: a segment of length 16 moves i on by 18.
      const size_t length = (size_t(b[i + 2]) << 8) | b[i + 3];
      // C0 to CF announce a frame, which holds the picture size, except C4 (Huffman tables), C8
      // (reserved) and CC (arithmetic coding conditions). Taking one of those three for a frame
      // would read a size out of unrelated data.
      const bool frame =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      // After marker, length and one precision byte, the height comes first, at 5, and the width
      // at 7. They are swapped here to fit Size.
      if (frame) return {(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]};
      i += 2 + length;
    }
  }
  return {};
}

// The span looks into the embedded data without copying it. An unknown file name gives an empty
// span, which the kind checks above turn down by their size test.
std::span<const unsigned char> bytesOf(const PictureClass& p) {
  const assets::EmbeddedFile* f = assets::find(p.fileName());
  if (!f) return {};
  return {f->data, f->size};
}

// PNG pixels read straight from the embedded file, to judge the artwork itself.
class PngPixels {
 public:
  // The span has to be set before Cairo is called, because Cairo pulls the whole picture through
  // read() during this call, with this object as its context.
  explicit PngPixels(std::span<const unsigned char> bytes) : rest_(bytes) {
    surface_ = cairo_image_surface_create_from_png_stream(&PngPixels::read, this);
  }
  // Cairo hands back an error surface, not null, when reading fails, so there is a surface to
  // release in either case.
  ~PngPixels() { cairo_surface_destroy(surface_); }
  // Ask this before using at(): an error surface has no pixel data to point into.
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Pixels are four bytes each with alpha in the top byte, and rows lie a stride apart, counted in
  // bytes: with a stride of 2560, pixel (3, 2) is at 2 * 2560 + 12 = 5132. Coordinates aren't
  // checked, so callers stay within width() and height().
  uint32_t at(int x, int y) const {
    const unsigned char* d = cairo_image_surface_get_data(surface_);
    return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(surface_) +
                                              x * 4);
  }

 private:
  // Cairo asks for an exact number of bytes and has no notion of a short read, so running out is
  // reported as an error. Each success cuts the bytes handed over from the front of rest_, which
  // makes the next call go on where this one stopped.
  static cairo_status_t read(void* self, unsigned char* out, unsigned int length) {
    auto* me = static_cast<PngPixels*>(self);
    if (me->rest_.size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, me->rest_.data(), length);
    me->rest_ = me->rest_.subspan(length);
    return CAIRO_STATUS_SUCCESS;
  }
  // The part of the file Cairo hasn't been given yet.
  std::span<const unsigned char> rest_;
  // Owned by this object: made in the constructor and released in the destructor.
  cairo_surface_t* surface_;
};

// Walks the list of entries and returns the address of the one in the list, so nothing passes to
// the caller to free. The name has to match exactly, with its "Class" ending; otherwise the result
// is null.
const PictureClass* byName(std::string_view name) {
  for (const PictureClass& p : AssetsManager::pictures()) {
    if (p.name() == name) return &p;
  }
  return nullptr;
}

TEST(AssetCatalogue, HoldsEveryEntryWithItsFile) {
  std::set<std::string> files;
  int png = 0, jpeg = 0;
  for (const PictureClass& p : AssetsManager::pictures()) {
    SCOPED_TRACE(std::string(p.name()));
    EXPECT_TRUE(p.name().ends_with("Class"));
    // insert() reports false in second when the name is already in the set, so two entries that
    // share one file fail here.
    EXPECT_TRUE(files.insert(std::string(p.fileName())).second);
    auto bytes = bytesOf(p);
    // Fatal, since the kind and size checks below mean nothing without bytes.
    ASSERT_FALSE(bytes.empty());
    if (isPng(bytes)) {
      ++png;
      EXPECT_TRUE(p.fileName().ends_with(".png"));
    } else if (isJpeg(bytes)) {
      ++jpeg;
      EXPECT_TRUE(p.fileName().ends_with(".jpg"));
    } else {
      ADD_FAILURE() << "neither PNG nor JPEG";
    }
    // The natural size the catalogue reports is the one in the file.
    Size s = headerSize(bytes);
    EXPECT_EQ(s.width, p.width());
    EXPECT_EQ(s.height, p.height());
    EXPECT_GE(p.width(), 1);
    EXPECT_GE(p.height(), 1);
    // 1136 is the long side of the 640 x 1136 screen the layouts are written for, and it bounds
    // both sides of a picture.
    EXPECT_LE(p.width(), 1136);
    EXPECT_LE(p.height(), 1136);
  }
  SoundClass clock = AssetsManager::clockClass();
  EXPECT_EQ(clock.name(), "clockClass");
  EXPECT_EQ(clock.fileName(), "clock.mp3");
  EXPECT_TRUE(isMp3(clock.bytes()));
  // The sound goes into the same set as the pictures, so its file name may not clash with theirs,
  // and it counts towards the total of files below.
  EXPECT_TRUE(files.insert(std::string(clock.fileName())).second);

  EXPECT_EQ(png, 160);
  EXPECT_EQ(jpeg, 8);
  // 160 PNG and 8 JPEG pictures plus the one sound. Adding or removing an entry means changing
  // these counts, and the one in the generator test at the end of the file, together.
  EXPECT_EQ(files.size(), 169u);
  // Every picture also at 2x and 3x.
  EXPECT_EQ(assets::all().size(), 169u + 2 * 168u);
  // A name that isn't built in gives null, which bytesOf depends on.
  EXPECT_EQ(assets::find("no_such_file.png"), nullptr);
}

// Dense screens: each picture is drawn again at 2x and 3x its pixels, as the
// same kind of file, and handed out at the nearest scale at or above the
// density, showing at its natural size in units.
TEST(AssetCatalogue, PicturesForDenseScreensAtTwiceAndThriceThePixels) {
  for (const PictureClass& p : AssetsManager::pictures()) {
    SCOPED_TRACE(std::string(p.name()));
    for (int scale : {2, 3}) {
      std::string name(p.fileName());
      name.insert(name.rfind('.'), "@" + std::to_string(scale) + "x");
      const assets::EmbeddedFile* f = assets::find(name);
      ASSERT_NE(f, nullptr) << name;
      std::span<const unsigned char> bytes{f->data, f->size};
      // A denser copy may not switch format: a JPEG original with a PNG copy gives false against
      // true.
      EXPECT_EQ(isPng(bytes), isPng(bytesOf(p)));
      Size s = headerSize(bytes);
      EXPECT_EQ(s.width, p.width() * scale);
      EXPECT_EQ(s.height, p.height() * scale);
    }
  }
  // An empty density leaves the setting out, so the screen size decides. The expected scales then
  // agree with the width over 640, rounded up: 480 gives 0.75 and so 1, 1080 gives 1.69 and so 2,
  // 1440 gives 2.25 and so 3. A density that is set wins over the screen: 1080 x 1917 drops from 2
  // to 1 with 0.75. 2 stays at 2, but 2.01 already needs 3.
  const struct {
    const char* screen;
    const char* density;
    int scale;
  } cases[] = {{"640x1136", "", 1},     {"480x800", "", 1},      {"1080x1917", "", 2},
               {"1080x2400", "", 2},    {"1440x3200", "", 3},    {"640x1136", "2", 2},
               {"640x1136", "2.01", 3}, {"1080x1917", "0.75", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " density " + c.density);
    int w = 0, h = 0;
    std::sscanf(c.screen, "%dx%d", &w, &h);
    rt::testing::HarnessOptions o{.width = w, .height = h};
    if (*c.density) o.settings.push_back({"density", c.density});
    // Made anew for each case and gone at the end of it, so no density carries over. It has to
    // exist before create() below, as the expected pixels depend on its screen.
    rt::testing::Harness harness(o);
    EXPECT_EQ(harness.app().artworkScale(), c.scale);
    auto back = AssetsManager::backClass().create();
    // The pixel data grows with the scale, while the width and height of the node, checked next,
    // stay in units. Layout code can therefore ignore the density.
    EXPECT_EQ(back->bitmapData->width(), AssetsManager::backClass().width() * c.scale);
    EXPECT_DOUBLE_EQ(back->width(), AssetsManager::backClass().width());
    EXPECT_DOUBLE_EQ(back->height(), AssetsManager::backClass().height());
  }
}

TEST(AssetCatalogue, EmbeddedFileNamesFollowTheNamingRules) {
  // The file name is the entry without "Class", and a state at its end is split off in lower case:
  // Down becomes _down, MouseUp becomes _mouse_up. The table also pins what doesn't follow from
  // that: loadingState1 gets an underscore before its digit but introduce3 doesn't, the lesson
  // card files start with a capital, and clockIcon uses clock.png.
  const std::map<std::string, std::string> cases = {
      {"appBackgroundClass", "appBackground.png"},
      {"tabbedMore_selectedClass", "tabbedMore_selected.png"},
      {"loginBackgroundDownClass", "loginBackground_down.png"},
      {"registerBackgroundDownClass", "registerBackground_down.png"},
      {"lessonArrangementPanelBackgroundSelectedClass",
       "lessonArrangementPanelBackground_selected.png"},
      {"tabbedLessonReviewSelectedClass", "tabbedLessonReview_selected.png"},
      {"detailResourceBackgroundSelectedClass", "detailResourceBackground_selected.png"},
      {"backClickClass", "back_click.png"},
      {"zoomInInvalidClass", "zoomIn_invalid.png"},
      {"okHoverClass", "ok_hover.png"},
      {"stopInvalidClass", "stop_invalid.png"},
      {"clockCanelClickClass", "clockCanel_click.png"},
      {"editMouseUpClass", "edit_mouse_up.png"},
      {"logoutMouseDownClass", "logout_mouse_down.png"},
      {"resourceStateMouseUpClass", "resourceState_mouse_up.png"},
      {"deleteBackgroundMouseDownClass", "deleteBackground_mouse_down.png"},
      {"loadingState1Class", "loadingState_1.png"},
      {"loadingState3Class", "loadingState_3.png"},
      {"lessonCardBackgroundClass", "LessonCardBackground.png"},
      {"lessonCardBackgroundSelectedClass", "LessonCardBackground_selected.png"},
      {"clockIconClass", "clock.png"},
      {"soundViewBackgroundClass", "soundViewBackground.jpg"},
      {"waveBackgroundClass", "waveBackground.jpg"},
      {"introduce3Class", "introduce3.jpg"},
      {"introduceBackground1Class", "introduceBackground1.jpg"},
  };
  for (const auto& [entry, file] : cases) {
    const PictureClass* p = byName(entry);
    ASSERT_NE(p, nullptr) << entry;
    EXPECT_EQ(p->fileName(), file) << entry;
  }
  // The accessor and the search by name have to lead to equal entries.
  EXPECT_EQ(AssetsManager::backClickClass(), *byName("backClickClass"));
}

// Every nine-slice use: the cut lines (top, bottom, left, right) lie strictly
// inside the picture, so each of the nine cells holds at least one pixel.
struct Cut {
  const char* entry;
  // All four are distances from the top or left edge, not margins: the bottom strip is the height
  // minus bottom, and the right strip is the width minus right.
  int top, bottom, left, right;
};

// In the picture's natural units, and shared by the two nine-slice tests below. For
// colorLineClass, bottom 5 and right 639 call for a picture of at least 640 x 6, which leaves
// strips one pixel thick.
const Cut kCuts[] = {
    {"appBackgroundClass", 35, 1030, 10, 606},
    {"colorLineClass", 1, 5, 1, 639},
    {"navigatorBackgroundClass", 10, 102, 10, 631},
    {"exitBackgroundClass", 10, 323, 10, 565},
    {"startBackgroundClass", 10, 70, 10, 410},
    {"startBackgroundDownClass", 10, 70, 10, 410},
    {"titleBackgroundClass", 10, 83, 10, 630},
    {"titleTextBackgroundClass", 15, 154, 80, 590},
    {"loginBackgroundClass", 10, 71, 10, 280},
    {"loginBackgroundDownClass", 10, 71, 10, 280},
    {"registerBackgroundClass", 10, 71, 10, 280},
    {"registerBackgroundDownClass", 10, 71, 10, 280},
    {"lessonArrangementTitleBackgroundClass", 20, 79, 20, 621},
    {"lessonCardPanelsSpriteBackgroundClass", 15, 816, 15, 617},
    {"lessonArrangementPanelBackgroundSelectedClass", 15, 139, 15, 625},
    {"lineClass", 1, 5, 1, 551},
    {"monthlyGatherTitleBackgroundClass", 10, 52, 10, 631},
    {"lessonCardBackgroundClass", 1, 140, 135, 631},
    {"lessonCardBackgroundSelectedClass", 1, 140, 135, 631},
    {"lessonIntroduceBackgroundClass", 75, 210, 10, 380},
    {"resourceUpBackgroundClass", 1, 7, 15, 625},
    {"resourceDownBackgroundClass", 1, 17, 15, 625},
    {"detailResourceTitleBackgroundClass", 10, 59, 15, 625},
    {"detailResourceBackgroundClass", 10, 140, 15, 625},
    {"detailResourceBackgroundSelectedClass", 10, 140, 15, 625},
    {"clockBackgroundClass", 10, 320, 10, 630},
    {"subheadPanelBackgroundClass", 10, 60, 10, 630},
    {"deleteBackgroundMouseUpClass", 15, 66, 15, 585},
    {"deleteBackgroundMouseDownClass", 15, 66, 15, 585},
    {"resourceTitleBackgroundClass", 10, 78, 10, 630},
    {"pdfPageScrollbarBackgroundClass", 10, 36, 10, 581},
    {"soundViewBackgroundClass", 10, 543, 10, 630},
    {"tableClass", 122, 125, 110, 530},
    {"waveBackgroundClass", 20, 207, 30, 610},
    {"timeLineBackgroundClass", 4, 7, 10, 446},
    {"timeLineClass", 4, 7, 10, 446},
    {"moreArrangeBackgroundClass", 15, 132, 15, 569},
    {"moreShowBackgroundClass", 15, 167, 15, 569},
    {"moreAboutBackgroundClass", 15, 257, 15, 569},
    {"registerTextFieldBackgroundClass", 10, 76, 15, 589},
    {"progressBarBackgroundClass", 5, 6, 10, 367},
    {"progressBarClass", 5, 6, 4, 374},
};

// Returns a reference into the table. An entry without a row is reported as a failure of the
// running test, but the caller still gets something to work with.
const Cut& cutOf(std::string_view entry) {
  for (const Cut& c : kCuts) {
    if (entry == c.entry) return c;
  }
  // Static, because a reference to it is returned and has to stay valid after the call.
  static const Cut none{"", 0, 0, 0, 0};
  ADD_FAILURE() << "no cut lines for " << entry;
  return none;
}

TEST(AssetCatalogue, NineSlicePicturesMeetTheirCutLines) {
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.entry);
    const PictureClass* p = byName(cut.entry);
    // Fatal, because p is dereferenced below. It ends the whole test, so the cuts after an unknown
    // entry go unchecked until that one is put right.
    ASSERT_NE(p, nullptr);
    EXPECT_LT(0, cut.top);
    EXPECT_LT(cut.top, cut.bottom);
    EXPECT_LT(cut.bottom, p->height());
    EXPECT_LT(0, cut.left);
    EXPECT_LT(cut.left, cut.right);
    EXPECT_LT(cut.right, p->width());
  }
}

// Where the screens lay a nine-slice picture out at a size (640 x 1136
// screen), that size must not be below the picture's corners and edges
// (0: the natural size is used on that axis).
TEST(AssetCatalogue, NineSlicePicturesFitTheSizesTheScreensLayThemOutAt) {
  struct Use {
    const char* entry;
    int width, height;
  };
  // An entry appears once for each size it is laid out at, such as the login background at 260 and
  // at 580 wide. Each entry used here also needs a row in kCuts, or cutOf reports a failure.
  const Use uses[] = {
      {"appBackgroundClass", 640, 1136},
      {"colorLineClass", 640, 6},
      {"navigatorBackgroundClass", 640, 111},
      {"exitBackgroundClass", 560, 0},
      {"startBackgroundClass", 450, 74},
      {"startBackgroundDownClass", 450, 74},
      {"titleBackgroundClass", 640, 92},
      {"titleTextBackgroundClass", 560, 168},
      {"loginBackgroundClass", 260, 81},
      {"loginBackgroundClass", 580, 81},
      {"registerBackgroundClass", 260, 81},
      {"lessonArrangementTitleBackgroundClass", 640, 98},
      {"lessonCardPanelsSpriteBackgroundClass", 622, 154},
      {"lineClass", 562, 6},
      {"monthlyGatherTitleBackgroundClass", 640, 61},
      {"lessonCardBackgroundClass", 640, 141},
      {"lessonCardBackgroundClass", 480, 141},
      {"detailResourceBackgroundClass", 560, 150},
      {"clockBackgroundClass", 640, 0},
      {"subheadPanelBackgroundClass", 640, 70},
      {"deleteBackgroundMouseUpClass", 600, 81},
      {"resourceTitleBackgroundClass", 1136, 88},
      {"resourceTitleBackgroundClass", 640, 88},
      {"pdfPageScrollbarBackgroundClass", 1090, 46},
      {"tableClass", 640, 128},
      {"waveBackgroundClass", 594, 425},
      {"timeLineBackgroundClass", 500, 10},
      {"moreShowBackgroundClass", 600, 182},
      {"moreAboutBackgroundClass", 600, 272},
      {"registerTextFieldBackgroundClass", 580, 86},
      {"progressBarBackgroundClass", 300, 10},
      {"progressBarClass", 300, 10},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.entry);
    const PictureClass* p = byName(use.entry);
    ASSERT_NE(p, nullptr);
    const Cut& cut = cutOf(use.entry);
    // The left and right strips keep their size when the picture is stretched; only the middle
    // gives way. A picture 640 wide cut at 10 and 630 needs 10 + 10 = 20, and anything narrower
    // would leave the middle a negative width.
    const int minWidth = cut.left + (p->width() - cut.right);
    const int minHeight = cut.top + (p->height() - cut.bottom);
    // With 0 the natural size stands in, and that passes whenever left is less than right, as the
    // cut line test demands.
    EXPECT_LE(minWidth, use.width ? use.width : p->width());
    EXPECT_LE(minHeight, use.height ? use.height : p->height());
  }
}

// Pictures shown at their natural size inside something of a fixed size.
TEST(AssetCatalogue, PicturesFitWhereTheScreensPlaceThem) {
  struct Room {
    const char* entry;
    int width, height;
  };
  // The sizes are upper limits, not the expected size of the picture. Some come from simple sums:
  // four tabs in 640 leave 160 each, and a track 46 high with one unit free above and below leaves
  // 44 for the knob.
  const Room rooms[] = {
      // Tabs: four in a 640 row, tabs and indicator in the 111-high bar.
      {"tabbedBackgroundClass", 160, 111},
      {"tabbedLessonArrangementClass", 160, 111},
      {"tabbedMore_selectedClass", 160, 111},
      // Title bars (92 high) and their buttons.
      {"titleLoginClass", 400, 92},
      {"titleLessonArrangementClass", 400, 92},
      {"titleResourceManageClass", 400, 92},
      {"logoutClass", 200, 92},
      {"backClass", 200, 92},
      {"editMouseUpClass", 200, 92},
      {"pdfBackClass", 200, 88},
      {"zoomInClass", 200, 88},
      {"mobileTipClass", 640, 92},
      // Two dialog buttons side by side in a 560 box, below the texts.
      {"exitConfirmClass", 250, 100},
      {"yesClass", 250, 100},
      {"continueClass", 250, 100},
      // Labels of stretch buttons.
      {"startTextClass", 450, 74},
      {"loginTextClass", 260, 81},
      {"registerTextWhiteClass", 580, 81},
      // Page dots 50 apart.
      {"introduceIconClass", 50, 50},
      // Lesson cards and rows.
      {"calendarBackgroundClass", 130, 141},
      {"enterClass", 80, 141},
      {"lessonStateUnknownClass", 200, 60},
      {"teacherPicBackgroundClass", 200, 200},
      {"resourceEnterClass", 100, 133},
      {"loadingState1Class", 100, 133},
      {"resourceSelectedClass", 75, 133},
      {"pdfIconClass", 100, 133},
      // Reminder: icon between 40 and the message at 140.
      {"clockIconClass", 640, 100},
      // Slider knob inside the 46-high track, one unit in.
      {"sliderClass", 300, 44},
      // Player: position icon inside the 138-high time bar.
      {"playerIconClass", 138, 138},
      {"playClass", 270, 270},
      // Settings: knobs inside the track, five units in.
      {"onIconClass", 200, 54},
  };
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.entry);
    const PictureClass* p = byName(room.entry);
    ASSERT_NE(p, nullptr);
    EXPECT_LE(p->width(), room.width);
    EXPECT_LE(p->height(), room.height);
  }
  // The teacher's portrait (up to 114 x 117) fits its frame.
  EXPECT_GE(AssetsManager::teacherPicBackgroundClass().width(), 114);
  EXPECT_GE(AssetsManager::teacherPicBackgroundClass().height(), 117);
  // The switch knob travels inside the track.
  EXPECT_GT(AssetsManager::selectedBackgroundClass().width(),
            AssetsManager::onIconClass().width() + 10);
  // The 10 is five units above the knob and five below. Its width is compared strictly above, so
  // that some way is left for the knob to travel.
  EXPECT_LE(AssetsManager::onIconClass().height() + 10,
            AssetsManager::selectedBackgroundClass().height());
  // Reminder buttons sit 60 above the bottom of the background, below the message.
  EXPECT_LE(AssetsManager::clockDelayClass().height() + 60 + 180,
            AssetsManager::clockBackgroundClass().height());
}

// Catches artwork that is fully transparent, which would pass the size checks and still show
// nothing on screen.
TEST(AssetCatalogue, EveryPngShowsSomething) {
  for (const PictureClass& p : AssetsManager::pictures()) {
    auto bytes = bytesOf(p);
    // JPEG has no alpha, so there is no transparency to look for.
    if (!isPng(bytes)) continue;
    SCOPED_TRACE(std::string(p.name()));
    PngPixels pixels(bytes);
    ASSERT_TRUE(pixels.ok());
    bool visible = false;
    // Both loops also stop on visible, so the scan ends at the first pixel that shows.
    for (int y = 0; y < pixels.height() && !visible; ++y) {
      // The shift leaves just the alpha byte. Anything above 0 counts, so one faint pixel is
      // enough.
      for (int x = 0; x < pixels.width() && !visible; ++x) visible = (pixels.at(x, y) >> 24) != 0;
    }
    EXPECT_TRUE(visible);
  }
}

// A pressed, selected or unusable look is its own picture: same size as the
// normal one, and visibly different.
TEST(AssetCatalogue, StateVariantsDifferFromTheirNormalPicture) {
  // Normal picture first, variant second. An entry with several variants is listed once for each,
  // and the loading pictures are compared with the next step of their animation. PngPixels reads
  // both sides, so only PNG entries can go in here.
  const std::pair<const char*, const char*> pairs[] = {
      {"tabbedLessonArrangementClass", "tabbedLessonArrangement_selectedClass"},
      {"tabbedLessonReviewClass", "tabbedLessonReviewSelectedClass"},
      {"tabbedDownLoadArrangementClass", "tabbedDownLoadArrangement_selectedClass"},
      {"tabbedMoreClass", "tabbedMore_selectedClass"},
      {"exitConfirmClass", "exitConfirmHoverClass"},
      {"exitCancelClass", "exitCancelHoverClass"},
      {"yesClass", "yesHoverClass"},
      {"noClass", "noHoverClass"},
      {"okClass", "okHoverClass"},
      {"continueClass", "continueHoverClass"},
      {"introduceIconClass", "introduceIconSelectedClass"},
      {"startBackgroundClass", "startBackgroundDownClass"},
      {"unSelectedClass", "selectedClass"},
      {"loginBackgroundClass", "loginBackgroundDownClass"},
      {"registerBackgroundClass", "registerBackgroundDownClass"},
      {"logoutClass", "logoutMouseDownClass"},
      {"calendarBackgroundClass", "calendarBackground_selectedClass"},
      {"enterClass", "enter_selectedClass"},
      {"enterClass", "enterTodayClass"},
      {"lessonCardBackgroundClass", "lessonCardBackgroundSelectedClass"},
      {"detailResourceBackgroundClass", "detailResourceBackgroundSelectedClass"},
      {"backClass", "backClickClass"},
      {"resourceStateMouseUpClass", "resourceStateInvalidClass"},
      {"clockDelayClass", "clockDelayClickClass"},
      {"clockCanelClass", "clockCanelClickClass"},
      {"mobileTipClass", "wifiTipClass"},
      {"editMouseUpClass", "editMouseDownClass"},
      {"cancelMouseUpClass", "cancelMouseDownClass"},
      {"resourceUnSelectedClass", "resourceSelectedClass"},
      {"deleteBackgroundMouseUpClass", "deleteBackgroundMouseDownClass"},
      {"deleteIconInvalidClass", "deleteIconClass"},
      {"pdfBackClass", "pdfBackClickClass"},
      {"zoomInClass", "zoomInClickClass"},
      {"zoomInClass", "zoomInInvalidClass"},
      {"zoomOutClass", "zoomOutClickClass"},
      {"zoomOutClass", "zoomOutInvalidClass"},
      {"playerIconClass", "playerIconInvalidClass"},
      {"playClass", "playClickClass"},
      {"pauseClass", "pauseClickClass"},
      {"stopClass", "stopClickClass"},
      {"stopClass", "stopInvalidClass"},
      {"offIconClass", "onIconClass"},
      {"leftIconClass", "leftIconClickClass"},
      {"rightIconClass", "rightIconClickClass"},
      {"loadingState1Class", "loadingState2Class"},
      {"loadingState2Class", "loadingState3Class"},
      {"loading1Class", "loading2Class"},
      {"loading7Class", "loading8Class"},
  };
  for (const auto& [normal, variant] : pairs) {
    SCOPED_TRACE(std::string(normal) + " / " + variant);
    PngPixels a(bytesOf(*byName(normal)));
    PngPixels b(bytesOf(*byName(variant)));
    ASSERT_TRUE(a.ok() && b.ok());
    // Fatal, because the loops below use the size of the first picture to read both.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
      // Each comparison adds 0 or 1. Whole pixels are compared, so a change in alpha alone counts
      // as well.
      for (int x = 0; x < a.width(); ++x) differing += a.at(x, y) != b.at(x, y);
    }
    // At least a fiftieth of the pixels, or 2%, has to change: for 200 x 92 that is 18400 / 50 =
    // 368. A few stray pixels don't make a state the user can see.
    EXPECT_GE(differing, a.width() * a.height() / 50);
  }
}

TEST(AssetsManager, DecodesEachFileOnceAndSharesItsPixels) {
  // Other suites in the same program may have used the entry already, so the
  // first batch decodes at most once, and nothing after that decodes again.
  const size_t before = AssetsManager::decodeCount();
  // The entry is a copy, yet it has to reach the same pixels as the accessor and the list do
  // further down.
  PictureClass entry = AssetsManager::lessonCardBackgroundClass();
  std::vector<std::shared_ptr<rt::Bitmap>> cards;
  for (int i = 0; i < 50; ++i) cards.push_back(entry.create());
  const size_t afterFirst = AssetsManager::decodeCount();
  // The difference is 0 if the picture was in use before this test and 1 if this batch decoded it.
  EXPECT_LE(afterFirst - before, 1u);
  for (const auto& card : cards) {
    ASSERT_NE(card->bitmapData, nullptr);
    // Compares addresses, not contents: fifty equal copies would fail.
    EXPECT_EQ(card->bitmapData.get(), cards.front()->bitmapData.get());
  }
  // This test starts no Harness of its own, so the pixels are expected at the natural size.
  EXPECT_EQ(cards.front()->bitmapData->width(), entry.width());
  EXPECT_EQ(cards.front()->bitmapData->height(), entry.height());
  // Asked for again through its accessor, and through the list of entries.
  for (int i = 0; i < 50; ++i) {
    auto again = AssetsManager::lessonCardBackgroundClass().create();
    EXPECT_EQ(again->bitmapData.get(), cards.front()->bitmapData.get());
  }
  EXPECT_EQ(byName("lessonCardBackgroundClass")->bitmapData(), cards.front()->bitmapData);
  EXPECT_EQ(AssetsManager::decodeCount(), afterFirst);
  // Every entry in turn: one decode each at most, however many instances.
  for (const PictureClass& p : AssetsManager::pictures()) {
    // The instances are dropped at once, so nothing here keeps the pixels alive. The round after
    // the count is taken shows that they are kept all the same: if they went with their last
    // instance, it would decode them again.
    p.create();
    p.create();
  }
  const size_t allDone = AssetsManager::decodeCount();
  // Counted from the very start, so the first batch is included in the limit of one decode for
  // each entry.
  EXPECT_LE(allDone - before, AssetsManager::pictures().size());
  for (const PictureClass& p : AssetsManager::pictures()) p.create();
  EXPECT_EQ(AssetsManager::decodeCount(), allDone);
}

TEST(AssetsManager, PicturesDecodedAheadAreTheOnesTheViewsThenUse) {
  // A dense screen: the pictures at twice the pixels, as the views would take them.
  rt::testing::Harness harness(rt::testing::HarnessOptions{.width = 1080, .height = 2400});
  const PictureClass big = AssetsManager::lessonCardPanelsSpriteBackgroundClass();
  const PictureClass line = AssetsManager::lineClass();
  const size_t before = AssetsManager::decodeCount();
  // The callback writes to this variable by reference, so it has to outlive the decoding.
  bool done = false;
  // big is asked for twice on purpose: the count below expects two decodes for the three requests.
  auto decodes = AssetsManager::decodeAhead(std::vector<PictureClass>{big, line, big},
                                            [&done] { done = true; });
  EXPECT_FALSE(done);  // the decode worker has them
  // done is a plain bool, so the callback has to run on this thread, and stepping the harness
  // gives it the chance. The loop gives up after 2000 rounds of at least a millisecond each, about
  // two seconds, so that a lost callback fails the test instead of hanging it.
  for (int i = 0; i < 2000 && !done; ++i) {
    harness.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done);
  // Exactly two, not at most two: this relies on neither picture having been decoded at this scale
  // earlier in the same program. Keep that in mind when adding tests that draw these entries on a
  // dense screen.
  EXPECT_EQ(AssetsManager::decodeCount() - before, 2u);
  // What the views then make is that, at its scale, without decoding again,
  // pixel for pixel what decoding it on this thread gives.
  auto card = big.create();
  EXPECT_EQ(AssetsManager::decodeCount() - before, 2u);
  ASSERT_EQ(card->bitmapData->width(), big.width() * 2);
  EXPECT_DOUBLE_EQ(card->width(), big.width());
  std::string name(big.fileName());
  // insert() changes name in place and returns it, so the search is for the file with "@2x" before
  // its ending.
  const assets::EmbeddedFile* dense = assets::find(name.insert(name.rfind('.'), "@2x"));
  ASSERT_NE(dense, nullptr);
  // Decodes the file directly, without going through the catalogue, to have something independent
  // to compare with.
  auto direct = rt::ImageDecoder::decodeNow(dense->data, dense->size);
  ASSERT_TRUE(direct);
  // Both sides are widened before they are multiplied, so the product is not formed in int.
  const size_t n = static_cast<size_t>(direct->width()) * static_cast<size_t>(direct->height());
  EXPECT_TRUE(std::equal(direct->pixels(), direct->pixels() + n, card->bitmapData->pixels()));
  // Asked again with everything in: at once, nothing to wait for.
  done = false;
  // An empty result means there is nothing to wait for, and the callback has already run inside
  // the call. That is why done is set back first and checked without a step of the harness.
  EXPECT_TRUE(AssetsManager::decodeAhead(std::vector<PictureClass>{line}, [&done] {
                done = true;
              }).empty());
  EXPECT_TRUE(done);
}

TEST(AssetsManager, InstancesAreIndependentNodes) {
  auto a = AssetsManager::backClass().create();
  auto b = AssetsManager::backClass().create();
  ASSERT_NE(a, b);
  // Only a is changed. The two nodes share their pixels but not their place, scale or visibility,
  // so b has to keep its defaults.
  a->x = 40;
  a->scaleX = 2;
  a->visible = false;
  EXPECT_EQ(b->x, 0);
  EXPECT_EQ(b->scaleX, 1);
  EXPECT_TRUE(b->visible);
  EXPECT_FALSE(a->smoothing);
  EXPECT_DOUBLE_EQ(b->width(), AssetsManager::backClass().width());
}

TEST(AssetsManager, PicturesHoldTheDrawnPixels) {
  // Decoded on its own first, so that a decoder that can't read the file is reported as such and
  // not as a wrong colour further down.
  auto probe = bytesOf(AssetsManager::titleBackgroundClass());
  ASSERT_TRUE(rt::ImageDecoder::decodeNow(probe.data(), probe.size()))
      << "the runtime's image decoder cannot read the title background";
  // The title bar is opaque blue in its middle; the spinner is clear at its centre.
  auto title = AssetsManager::titleBackgroundClass().bitmapData();
  // The middle of the 640 x 92 title bar.
  uint32_t mid = title->getPixel(320, 46);
  // A pixel holds alpha, red, green and blue from the top byte down: the shift by 24 leaves alpha,
  // the one by 16 with its mask red, and the mask alone blue.
  EXPECT_EQ(mid >> 24, 0xFFu);
  EXPECT_GT(mid & 0xFF, (mid >> 16) & 0xFF);  // more blue than red
  auto spinner = AssetsManager::loading1Class().bitmapData();
  EXPECT_EQ(spinner->getPixel(32, 32) >> 24, 0u);
  // JPEG entries decode to their natural size too.
  auto wave = AssetsManager::waveBackgroundClass().bitmapData();
  EXPECT_EQ(wave->width(), AssetsManager::waveBackgroundClass().width());
}

TEST(AssetsManager, AlarmIsAShortSoundDecodedOncePerRate) {
  SoundClass clock = AssetsManager::clockClass();
  std::string error;
  // A direct decode comes first, so that its error text can explain a failure that create() would
  // show just as a null sound.
  auto probe = rt::Sound::fromMp3(clock.bytes().data(), clock.bytes().size(), 44100, &error);
  ASSERT_TRUE(probe) << "the runtime's MP3 decoder cannot read the alarm: " << error;
  auto a = clock.create(44100);
  auto b = clock.create(44100);
  ASSERT_NE(a, nullptr);
  // The same object, not an equal one: asking twice at one rate shares the decoded sound.
  EXPECT_EQ(a.get(), b.get());
  // Between one and a half and two and a half seconds, both ends excluded.
  EXPECT_GT(a->lengthMs(), 1500);
  EXPECT_LT(a->lengthMs(), 2500);
}

TEST(AssetGenerator, ListsEveryEntryWithItsSize) {
  // The generator is found relative to the test data directory, so it has to be built into the bin
  // directory beside that one before this test runs.
  const std::string program = std::string(QUORVIA_TEST_DATA_DIR) + "/../bin/quorvia-assets";
  FILE* pipe = popen((program + " --list").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose waits for the program and gives 0 only for a normal exit with code 0. It comes before
  // the parsing, so a crash halfway isn't mistaken for a short list.
  ASSERT_EQ(pclose(pipe), 0);

  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // Every line counts, so an extra one, even if blank, fails the test.
    ++count;
    std::istringstream fields(line);
    std::string entry, file, size;
    // Three fields split at white space: entry, file, and a size written like 640x92.
    fields >> entry >> file >> size;
    SCOPED_TRACE(line);
    // The sound is not among the pictures, so byName wouldn't find it. Its size field is left
    // unchecked.
    if (entry == "clockClass") {
      EXPECT_EQ(file, "clock.mp3");
      continue;
    }
    const PictureClass* p = byName(entry);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(file, p->fileName());
    EXPECT_EQ(size, std::to_string(p->width()) + "x" + std::to_string(p->height()));
  }
  // The 168 pictures and the sound. Together with the lookup of each line, this shows that the
  // generator and the catalogue agree.
  EXPECT_EQ(count, 169);
}

}  // namespace
}  // namespace quorvia
