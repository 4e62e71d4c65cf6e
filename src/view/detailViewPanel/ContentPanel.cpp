/*
 * Lays out a lesson as a fixed card over a scrolling column and keeps both in step with downloads,
 * playback and the portrait. changeContent is the one way in for a lesson: it rebuilds the card,
 * then the column, brings the rows up to date and last starts the portrait. After that, signals
 * update single rows in place, and a tap on a row either starts a download or asks for a viewer
 * through a PanelChange event. The lesson, the row list and the scroll bounds are the state these
 * steps share, and buildColumn replaces the last two together.
 */
#include "view/detailViewPanel/ContentPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/ResourceTypeManager.h"
#include "object/SendEvent.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "runtime/media/ImageDecoder.h"
#include "util/Convert.h"
#include "util/CoursewareController.h"
#include "util/LessonText.h"
#include "view/MobileDownloadPanel.h"
#include "view/comp/PressLook.h"
#include "view/detailViewPanel/ResourceTitlePanel.h"
#include "view/detailViewPanel/TextPanel.h"

namespace quorvia::detailViewPanel {

namespace {

constexpr uint32_t kInk = 0x2E3A48;
constexpr uint32_t kInkSoft = 0x5A6777;
constexpr uint32_t kMuted = 0x95A1AE;
constexpr uint32_t kPrimaryDark = 0x2E6DB3;
constexpr uint32_t kAccentDark = 0xD27C30;
// The portrait's largest size inside its frame.
constexpr double kPicWidth = 114, kPicHeight = 117;

// Without a space, find gives npos and the whole name is returned; a leading space gives an empty
// string.
std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

// Rounds the corner, not the centre, so the node starts on a whole unit: width 101 centred at 300
// gives 249.5, rounded to 250.
void centreOn(rt::Node& node, double width, double cx, double cy, double height) {
  node.x = std::round(cx - width / 2);
  node.y = std::round(cy - height / 2);
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, CoursewareController& courseware_,
                           std::shared_ptr<Lesson> lesson_, int showWidth_, int showHeight_)
    : activity(activity_),
      courseware(courseware_),
      lesson(std::move(lesson_)),
      showWidth(showWidth_),
      showHeight(showHeight_) {
  name = "detailContentPanel";
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
  // A panel 447 wide gives 447 / 596 = 0.75. From 596 upwards the scale stays 1 and buildCard lays
  // out a wider card instead.
  cardScale =
      showWidth < cardReferenceWidth ? static_cast<double>(showWidth) / cardReferenceWidth : 1.0;

  resourceColumn = rt::make<rt::Sprite>();
  resourceColumn->name = "resourceColumn";
  addChild(resourceColumn);

  // The card lies above the column: the backdrop repeats the panel's
  // background over the card's band, so rows scrolled up vanish beneath it.
  cardLayer = rt::make<rt::Node>();
  cardLayer->name = "introduceCardLayer";
  auto backdrop =
      rt::make<BitmapScale9Grid>(AssetsManager::appBackgroundClass(), 35, 1030, 10, 606);
  backdrop->setWidth(showWidth);
  // The backdrop starts 92 units above the panel, the default height of a title bar, and is taller
  // by as much, so it still reaches the panel's bottom before the layer's mask cuts it.
  backdrop->setHeight(showHeight + 92);
  backdrop->y = -92;
  cardLayer->addChild(backdrop);
  // Rounded up to a whole unit: a panel 500 wide gives 300 * 500 / 596 = 251.7, so the band is 252
  // high. buildColumn uses the same formula for the column's resting place; the two must change
  // together.
  cardLayer->mask =
      rt::Rect{0, 0, static_cast<double>(showWidth), std::ceil(cardHeight * cardScale)};
  introduceCard = rt::make<rt::Node>();
  introduceCard->name = "introduceCard";
  introduceCard->scaleX = introduceCard->scaleY = cardScale;
  cardLayer->addChild(introduceCard);
  addChild(cardLayer);

  const double columnX = std::round(40 * cardScale);
  // The range given here is empty. buildColumn writes the real one through this pointer, so the
  // control must exist before changeContent runs below.
  scrollControl = std::make_unique<ScrollControl>(activity.gestureName, *this, *resourceColumn,
                                                  rt::Rect{columnX, 0, 0, 0}, false, true);
  itemWatch_ = courseware.itemChanged.connect([this](const Resource& item) { itemChanged(item); });
  markerWatch_ = activity.soundResource.changed.connect([this](const std::shared_ptr<Resource>&) {
    if (attentive()) refreshMarkers();
  });
  // Compares addresses, so only the teacher record this lesson holds counts. A lesson without a
  // teacher never matches, which keeps loadTeacherPic from following a null pointer.
  portraitWatch_ = courseware.portraitLoaded.connect([this](const Teacher& teacher) {
    if (lesson->teacher.get() == &teacher) loadTeacherPic();
  });
  changeContent(lesson);
}

void ContentPanel::changeContent(std::shared_ptr<Lesson> l) {
  lesson = std::move(l);
  // An empty record stands in for a null lesson, so the build steps and signal handlers can use
  // `lesson` without a check.
  if (!lesson) lesson = Lesson::create();
  buildCard();
  buildColumn();
  checkListener();
  startPortrait();
}

void ContentPanel::reload(std::shared_ptr<Lesson> l) {
  // Read before the rebuild, because buildColumn puts the column back at its top. If it stood at
  // -400 and the new range runs from -250 to 300, it ends at -250.
  const double y = resourceColumn->y;
  changeContent(std::move(l));
  resourceColumn->y = std::clamp(y, scrollBounds.y, scrollBounds.y + scrollBounds.height);
}

void ContentPanel::buildCard() {
  introduceCard->removeChildren();
  // The old portrait has just left the card with the other children; the frame stays empty until
  // showTeacherPic fills it.
  teacherPic.reset();
  // Positions in this method are in the card's own units, at least 596 wide; introduceCard's scale
  // then shrinks them to a narrower panel.
  const double layoutWidth = std::max(showWidth, cardReferenceWidth);
  const double cardW = layoutWidth - 44;
  auto bg =
      rt::make<BitmapScale9Grid>(AssetsManager::lessonIntroduceBackgroundClass(), 75, 210, 10, 380);
  bg->x = 22;
  bg->y = 20;
  bg->setWidth(cardW);
  bg->setHeight(260);
  introduceCard->addChild(bg);

  const std::string classTitle = lesson->course ? lesson->course->classTitle : std::string();
  classTitleLabel = rt::make<TextLabel>(classTitle, 26, kInk, true);
  classTitleLabel->name = "detailClassTitle";
  classTitleLabel->limitWidth(cardW - 40, 10);
  centreOn(*classTitleLabel, classTitleLabel->boxW(), layoutWidth / 2, 57, classTitleLabel->boxH());
  introduceCard->addChild(classTitleLabel);

  teacherFrame = AssetsManager::teacherPicBackgroundClass().create();
  teacherFrame->name = "teacherFrame";
  teacherFrame->x = 46;
  teacherFrame->y = 115;
  introduceCard->addChild(teacherFrame);

  const auto box = AssetsManager::detailCalendarBackgroundClass();
  auto dateBox = box.create();
  dateBox->x = layoutWidth - 42 - box.width();
  dateBox->y = 115;
  introduceCard->addChild(dateBox);
  const double boxCentre = dateBox->x + box.width() / 2.0;
  // Without a date both texts stay empty, but the labels are still made.
  std::string date, span;
  if (lesson->dateDate) {
    date = LessonText::dateLine(*lesson->dateDate);
    span = LessonText::timeSpan(*lesson->dateDate, lesson->duration);
  }
  dateLabel = rt::make<TextLabel>(date, 26, kPrimaryDark, true);
  dateLabel->name = "detailDate";
  centreOn(*dateLabel, dateLabel->boxW(), boxCentre, 115 + 32, dateLabel->boxH());
  timeLabel = rt::make<TextLabel>(span, 22, kInkSoft);
  timeLabel->name = "detailTimeSpan";
  centreOn(*timeLabel, timeLabel->boxW(), boxCentre, 115 + 66, timeLabel->boxH());
  introduceCard->addChild(dateLabel);
  introduceCard->addChild(timeLabel);

  teacherTitleLabel = rt::make<TextLabel>("教师 :", 24, kMuted);
  teacherTitleLabel->x = 190;
  teacherTitleLabel->y = std::round(140 - teacherTitleLabel->boxH() / 2);
  introduceCard->addChild(teacherTitleLabel);
  teacherNameLabel =
      rt::make<TextLabel>(lesson->teacher ? firstWord(lesson->teacher->name) : "", 28, kInk, true);
  teacherNameLabel->name = "detailTeacherName";
  // The name may run from its left edge at 190 to 10 units short of the date box.
  teacherNameLabel->limitWidth(dateBox->x - 10 - 190, 10);
  teacherNameLabel->x = 190;
  teacherNameLabel->y = std::round(180 - teacherNameLabel->boxH() / 2);
  introduceCard->addChild(teacherNameLabel);

  durationBadge = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::durationBackgroundClass()}, 0, 0,
      "时长 : " + std::to_string(lesson->duration) + "分钟", kAccentDark, 18);
  durationBadge->name = "durationBadge";
  durationBadge->mouseEnabled = false;
  // The badge is centred on 46 + 62 = 108, measured from the frame's left edge: a badge 100 wide
  // starts at 58.
  durationBadge->x = std::round(46 + 62 - durationBadge->showWidth / 2.0);
  durationBadge->y = 115 + 127 - 20;
  introduceCard->addChild(durationBadge);
}

void ContentPanel::buildColumn() {
  // The tap and press handlers hold plain pointers to rows that resourcePanels owns, so the
  // connections are dropped before the rows.
  rowConnections_.clear();
  resourcePanels.clear();
  resourceColumn->removeChildren();
  resourceColumn->graphics.clear();

  const double columnX = std::round(40 * cardScale);
  const int columnWidth = static_cast<int>(showWidth - 2 * columnX);
  // Running height of the column: each block starts where the one before it ended, and after the
  // closing edge this is the full height that the scroll range needs.
  double y = 0;
  auto stack = [&](const std::shared_ptr<rt::Node>& node, double height) {
    node->y = y;
    resourceColumn->addChild(node);
    y += height;
  };
  auto edge = [&](const PictureClass& picture, double bottom, double height) {
    auto e = rt::make<BitmapScale9Grid>(picture, 1, bottom, 15, 625);
    e->setWidth(columnWidth);
    e->setHeight(height);
    stack(e, height);
  };
  auto header = [&](const char* text) {
    auto h = rt::make<ResourceTitlePanel>(text, columnWidth);
    // Blocks shrink themselves on a narrow column, so the room they take is the scaled height; a
    // 150 high row at scale 0.8 takes 120.
    stack(h, h->showHeight * h->scale);
  };
  auto text = [&](const std::string& t) {
    auto p = rt::make<TextPanel>(t, columnWidth);
    stack(p, p->showHeight * p->scale);
  };
  auto rows = [&](const std::vector<std::shared_ptr<Resource>>& list) {
    for (const auto& r : list) {
      // Null entries get no row, so the loops over resourcePanels can follow row->resource without
      // a check.
      if (!r) continue;
      auto row = rt::make<ResourcePanel>(r, lesson, columnWidth);
      auto* raw = row.get();
      PressLook::attach(
          *raw, [raw](int pressed) { raw->changeShowState(pressed == 1); },
          [this, raw] { rowTap(*raw); }, rowConnections_);
      resourcePanels.push_back(row);
      stack(row, row->showHeight * row->scale);
    }
  };

  edge(AssetsManager::resourceUpBackgroundClass(), 7, 8);
  header("课件");
  const auto courseware = CoursewareController::coursewareOf(*lesson);
  if (courseware.decks.empty()) {
    text("暂无课件");
  } else {
    rows(courseware.decks);
  }
  header("音频");
  if (courseware.recordings.empty()) {
    text("暂无音频");
  } else {
    rows(courseware.recordings);
  }
  header("评价");
  text(lesson->remark.empty() ? "暂无评论" : lesson->remark);
  edge(AssetsManager::resourceDownBackgroundClass(), 17, 18);
  Convert::addButtonEffect(*resourceColumn, columnWidth, y);

  // Resting under the card; a column taller than the room left can be
  // dragged up until its bottom meets the panel's bottom.
  const double top = std::ceil(cardHeight * cardScale);
  // With a panel 900 high and top at 300, a column 1000 high gives -100 and a range of 400. One
  // 500 high would give 400, is held to 300, and has a range of 0, so it stays put.
  const double lowest = std::min(top, showHeight - y);
  scrollBounds = rt::Rect{columnX, lowest, 0, top - lowest};
  scrollControl->scrollDisplayObjectRectangle = scrollBounds;
  resourceColumn->x = columnX;
  resourceColumn->y = top;
}

void ContentPanel::rowTap(ResourcePanel& row) {
  // The scroll control is built on the same gestureName; while a gesture is set there, a touch
  // that ends on a row does not count as a tap.
  if (activity.gestureName != GestureTypeManager::None) return;
  // A shared copy, because the download callback may outlive the row when a reload rebuilds the
  // column. For the same reason the callback captures the controller and the record, not this
  // panel.
  const auto resource = row.resource;
  switch (resource->loadState) {
    case LoadState::NotLoaded:
    case LoadState::Stopped: {
      // On mobile data the student is asked first; the row follows the
      // controller's signal.
      MobileDownloadPanel::startDownload(activity, *this,
                                         [c = &courseware, resource] { c->download(resource); });
      break;
    }
    case LoadState::Loaded: {
      if (activity.nowBusy) return;
      // The token lives in a member, so the lock stays held after this method returns, while the
      // panels change.
      busy = activity.nowBusy.take();
      // The target, the origin and the resource are set before the event goes out, so its
      // listeners find them in place.
      activity.panelOrder =
          resource->type == ResourceTypeManager::Pdf ? PanelOrder::PdfView : PanelOrder::SoundView;
      activity.fromPanelOrder = PanelOrder::DetailView;
      activity.selectedResource = resource;
      SendEvent e(EventManager::PanelChange, true);
      dispatchEvent(e);
      break;
    }
    default:
      break;
  }
}

bool ContentPanel::attentive() const { return activity.viewName == ViewTypeManager::DetailView; }

void ContentPanel::checkListener() {
  // Load states come first: changePlayState keeps the marker hidden while a notice is visible, so
  // the notices must be current before the markers are set.
  for (const auto& row : resourcePanels) row->changeLoadShowState();
  refreshMarkers();
}

void ContentPanel::itemChanged(const Resource& item) {
  if (!attentive()) return;
  for (const auto& row : resourcePanels) {
    // Matched by address, since the rows show the controller's own records; an equal copy would
    // not be found.
    if (row->resource.get() == &item) row->changeLoadShowState();
  }
}

void ContentPanel::refreshMarkers() {
  for (const auto& row : resourcePanels) {
    if (row->resource->type != ResourceTypeManager::Audio) continue;
    // When the player holds no recording the first test is false, which hides the marker on the
    // recording rows.
    row->changePlayState(activity.soundResource && row->resource == activity.soundResource);
  }
}

void ContentPanel::startPortrait() {
  // Done ahead of the early return, so a lesson without a teacher or portrait also cancels the
  // earlier decode and cannot receive the wrong face.
  portraitDecode_.disconnect();  // a decode for the previous lesson is dropped
  const auto teacher = lesson->teacher;
  if (!teacher || teacher->iconUrl.empty()) return;
  // A portrait still on its way shows when it is stored (portraitLoaded).
  if (teacher->isLoadComplete) loadTeacherPic();
}

// Needs lesson->teacher to be set; both callers make sure of it.
void ContentPanel::loadTeacherPic() {
  if (!rt::Application::exists()) return;
  const auto path = CoursewareController::portraitPath(*lesson->teacher);
  if (path.empty()) {
    rt::trace("detail: the portrait's address has no storage path");
    return;
  }
  auto& app = rt::Application::current();
  // An empty result means the path does not stay within the documents folder, and nothing is read.
  const auto absolute = app.files().resolve(path);
  if (!absolute) {
    rt::trace("detail: the portrait's path leaves the documents folder: " + path);
    return;
  }
  // The decoding thread reads the file as well, so a slow disk holds up the
  // portrait and never a frame. A file missing, empty or no picture leaves the
  // frame empty.
  portraitDecode_ = app.images().decodeFile(
      *absolute, [this, p = path](std::shared_ptr<rt::BitmapData> pixels, std::string error) {
        if (!pixels) {
          rt::trace("detail: portrait not shown: " + p + ": " + error);
          return;
        }
        showTeacherPic(std::move(pixels));
      });
}

void ContentPanel::showTeacherPic(std::shared_ptr<rt::BitmapData> pixels) {
  // A portrait can arrive again for the same card; the earlier one is taken off so that they do
  // not pile up.
  if (teacherPic) teacherPic->removeFromParent();
  teacherPic = rt::make<rt::Bitmap>(std::move(pixels));
  teacherPic->name = "teacherPic";
  // The original size is kept, because width() and height() change once the picture is fitted, and
  // smoothing below depends on whether it had to shrink.
  const double w = teacherPic->width(), h = teacherPic->height();
  if (w <= 0) return;
  if (w > kPicWidth) teacherPic->setWidth(kPicWidth);
  if (h > kPicHeight) teacherPic->setHeight(kPicHeight);
  teacherPic->smoothing = w > kPicWidth || h > kPicHeight;
  const auto frame = AssetsManager::teacherPicBackgroundClass();
  teacherPic->x = std::round(teacherFrame->x + (frame.width() - teacherPic->width()) / 2);
  teacherPic->y = std::round(teacherFrame->y + (frame.height() - teacherPic->height()) / 2);
  // Placed directly above the frame rather than on top of the card, so the duration badge, added
  // later in buildCard, still covers the portrait's lower edge.
  introduceCard->addChildAt(teacherPic, introduceCard->getChildIndex(teacherFrame.get()) + 1);
}

}  // namespace quorvia::detailViewPanel
