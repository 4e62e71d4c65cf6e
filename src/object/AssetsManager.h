#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/event/Connection.h"

namespace rt {
class Bitmap;
class BitmapData;
class Sound;
}  // namespace rt

namespace quorvia {

namespace assets_detail {
struct PictureSlot;
struct SoundSlot;
}  // namespace assets_detail

// A picture entry of the catalogue: the type from which views make their
// instances. Every instance is a new, independent node; all instances of an
// entry share its pixels, decoded from the embedded file once, on first use.
class PictureClass {
 public:
  // A new picture node at the entry's natural size, without smoothing.
  std::shared_ptr<rt::Bitmap> create() const;
  // The shared pixels (decoded now if this is the first use).
  std::shared_ptr<rt::BitmapData> bitmapData() const;
  // Lets go of the shared pixels, for a picture that is not shown again soon
  // (the introduction's, seen once): pictures made from the entry keep theirs,
  // and the next use decodes it again.
  void release() const;

  // The entry's name ("backClickClass") and its embedded file ("back_click.png").
  std::string_view name() const;
  std::string_view fileName() const;
  // The natural size, known without decoding.
  int width() const;
  int height() const;

  bool operator==(const PictureClass& other) const { return slot_ == other.slot_; }

  // Made only by the catalogue.
  explicit PictureClass(assets_detail::PictureSlot* slot) : slot_(slot) {}

 private:
  friend class AssetsManager;
  assets_detail::PictureSlot* slot_;
};

// The sound entry of the catalogue (the reminder alarm).
class SoundClass {
 public:
  // The sound decoded for a mixer running at `sampleRate`; decoded once per
  // rate and shared. Null (with a trace) if the embedded file cannot be decoded.
  std::shared_ptr<rt::Sound> create(int sampleRate) const;
  // The embedded MP3 file.
  std::span<const uint8_t> bytes() const;

  std::string_view name() const;
  std::string_view fileName() const;

  // Made only by the catalogue.
  explicit SoundClass(assets_detail::SoundSlot* slot) : slot_(slot) {}

 private:
  assets_detail::SoundSlot* slot_;
};

// The one place where every picture and the sound of the application are
// named. Each accessor returns the entry's type; callers make instances from it:
//   auto back = AssetsManager::backClass().create();
// The media are built into the program; a file that cannot be decoded gives
// a transparent picture of the entry's natural size and a trace.
class AssetsManager {
 public:
  // Root panel
  static PictureClass appBackgroundClass();
  static PictureClass appIconClass();

  // Main panel and tab bar
  static PictureClass colorLineClass();
  static PictureClass navigatorBackgroundClass();
  static PictureClass tabbedBackgroundClass();
  static PictureClass tabbedLessonArrangementClass();
  static PictureClass tabbedLessonArrangement_selectedClass();
  static PictureClass tabbedLessonReviewClass();
  static PictureClass tabbedLessonReviewSelectedClass();
  static PictureClass tabbedDownLoadArrangementClass();
  static PictureClass tabbedDownLoadArrangement_selectedClass();
  static PictureClass tabbedMoreClass();
  static PictureClass tabbedMore_selectedClass();

  // Exit confirmation
  static PictureClass exitBackgroundClass();
  static PictureClass exitConfirmClass();
  static PictureClass exitConfirmHoverClass();
  static PictureClass exitCancelClass();
  static PictureClass exitCancelHoverClass();

  // Update notice
  static PictureClass yesClass();
  static PictureClass yesHoverClass();
  static PictureClass continueClass();
  static PictureClass continueHoverClass();
  static PictureClass noClass();
  static PictureClass noHoverClass();
  static PictureClass okClass();
  static PictureClass okHoverClass();

  // First-run introduction
  static PictureClass introduce0Class();
  static PictureClass introduce1Class();
  static PictureClass introduce2Class();
  static PictureClass introduce3Class();
  static PictureClass introduceBackground0Class();
  static PictureClass introduceBackground1Class();
  static PictureClass introduceIconClass();
  static PictureClass introduceIconSelectedClass();
  static PictureClass startBackgroundClass();
  static PictureClass startBackgroundDownClass();
  static PictureClass startTextClass();

  // Login view
  static PictureClass titleBackgroundClass();
  static PictureClass titleLoginClass();
  static PictureClass backgroundLogoClass();
  static PictureClass titleTextBackgroundClass();
  static PictureClass selectedClass();
  static PictureClass unSelectedClass();
  static PictureClass loginBackgroundClass();
  static PictureClass loginBackgroundDownClass();
  static PictureClass loginTextClass();
  static PictureClass registerBackgroundClass();
  static PictureClass registerBackgroundDownClass();
  static PictureClass registerTextClass();
  static PictureClass loginErrorClass();

  // Upcoming lessons
  static PictureClass titleLessonArrangementClass();
  static PictureClass logoutClass();
  static PictureClass logoutMouseDownClass();
  static PictureClass lessonArrangementTitleBackgroundClass();
  static PictureClass calendarClass();
  static PictureClass lessonCardPanelsSpriteBackgroundClass();
  static PictureClass lessonArrangementPanelBackgroundSelectedClass();
  static PictureClass calendarBackgroundClass();
  static PictureClass calendarBackground_selectedClass();
  static PictureClass enterClass();
  static PictureClass enter_selectedClass();
  static PictureClass enterTodayClass();
  static PictureClass lineClass();
  static PictureClass noArrangementLessonClass();

  // Lesson review
  static PictureClass titleLessonReviewClass();
  static PictureClass monthlyGatherTitleBackgroundClass();
  static PictureClass lessonCountBackgroundClass();
  static PictureClass lessonCardBackgroundClass();
  static PictureClass lessonCardBackgroundSelectedClass();
  static PictureClass lessonStatePassClass();
  static PictureClass lessonStateAbsentClass();
  static PictureClass lessonStateUnknownClass();
  static PictureClass noReviewLessonClass();

  // Lesson detail
  static PictureClass durationBackgroundClass();
  static PictureClass lessonIntroduceBackgroundClass();
  static PictureClass teacherPicBackgroundClass();
  static PictureClass detailCalendarBackgroundClass();
  static PictureClass detailResourceTitleBackgroundClass();
  static PictureClass detailResourceBackgroundClass();
  static PictureClass detailResourceBackgroundSelectedClass();
  static PictureClass resourceUpBackgroundClass();
  static PictureClass resourceDownBackgroundClass();
  static PictureClass backClass();
  static PictureClass backClickClass();
  static PictureClass pdfIconClass();
  static PictureClass soundIconClass();
  static PictureClass resourceEnterClass();
  static PictureClass hornClass();
  static PictureClass resourceStateMouseUpClass();
  static PictureClass resourceStateInvalidClass();

  // Lesson reminders
  static PictureClass clockBackgroundClass();
  static PictureClass clockIconClass();
  static PictureClass clockDelayClass();
  static PictureClass clockDelayClickClass();
  static PictureClass clockCanelClass();
  static PictureClass clockCanelClickClass();

  // Courseware manager
  static PictureClass titleResourceManageClass();
  static PictureClass mobileTipClass();
  static PictureClass wifiTipClass();
  static PictureClass subheadPanelBackgroundClass();
  static PictureClass subheadPanelArrowsClass();
  static PictureClass noResourceClass();
  static PictureClass loadingState1Class();
  static PictureClass loadingState2Class();
  static PictureClass loadingState3Class();

  // Courseware editing and deletion
  static PictureClass editMouseUpClass();
  static PictureClass editMouseDownClass();
  static PictureClass cancelMouseUpClass();
  static PictureClass cancelMouseDownClass();
  static PictureClass resourceSelectedClass();
  static PictureClass resourceUnSelectedClass();
  static PictureClass deleteBackgroundMouseUpClass();
  static PictureClass deleteBackgroundMouseDownClass();
  static PictureClass deleteIconClass();
  static PictureClass deleteIconInvalidClass();

  // Page viewer
  static PictureClass resourceTitleBackgroundClass();
  static PictureClass pdfBackClass();
  static PictureClass pdfBackClickClass();
  static PictureClass zoomInClass();
  static PictureClass zoomInClickClass();
  static PictureClass zoomInInvalidClass();
  static PictureClass zoomOutClass();
  static PictureClass zoomOutClickClass();
  static PictureClass zoomOutInvalidClass();
  static PictureClass pdfPageBackgroundClass();
  static PictureClass pdfPageScrollbarBackgroundClass();
  static PictureClass sliderClass();

  // Audio player
  static PictureClass soundViewBackgroundClass();
  static PictureClass waveBackgroundClass();
  static PictureClass tableClass();
  static PictureClass playerIconClass();
  static PictureClass playerIconInvalidClass();
  static PictureClass playClass();
  static PictureClass playClickClass();
  static PictureClass playShadowClass();
  static PictureClass pauseClass();
  static PictureClass pauseClickClass();
  static PictureClass stopClass();
  static PictureClass stopClickClass();
  static PictureClass stopInvalidClass();
  static PictureClass stopShadowClass();
  static PictureClass timeLineClass();
  static PictureClass timeLineBackgroundClass();

  // Settings
  static PictureClass titleMoreClass();
  static PictureClass moreArrangeBackgroundClass();
  static PictureClass moreShowBackgroundClass();
  static PictureClass moreAboutBackgroundClass();
  static PictureClass selectedBackgroundClass();
  static PictureClass onIconClass();
  static PictureClass offIconClass();
  static PictureClass leftIconClass();
  static PictureClass leftIconClickClass();
  static PictureClass rightIconClass();
  static PictureClass rightIconClickClass();

  // Registration
  static PictureClass titleRegisterClass();
  static PictureClass registerTextFieldBackgroundClass();
  static PictureClass registerTextWhiteClass();
  static PictureClass registerSuccessFlagClass();

  // Small widgets
  static PictureClass loading1Class();
  static PictureClass loading2Class();
  static PictureClass loading3Class();
  static PictureClass loading4Class();
  static PictureClass loading5Class();
  static PictureClass loading6Class();
  static PictureClass loading7Class();
  static PictureClass loading8Class();
  static PictureClass progressBarBackgroundClass();
  static PictureClass progressBarClass();

  // The reminder alarm.
  static SoundClass clockClass();

  // Every picture entry, in catalogue order.
  static std::span<const PictureClass> pictures();
  // How many embedded files have been decoded so far (pictures and sounds).
  static size_t decodeCount();

  // Decodes those of `pictures` not decoded yet on the runtime's decode
  // worker, so that the views about to be built do not decode them in a
  // frame of their own; `done` runs on the user-interface thread once all of
  // them are in (at once when none is missing). A picture asked for in the
  // meantime is decoded as usual. Dropping the connections cancels.
  [[nodiscard]] static std::vector<rt::Connection> decodeAhead(
      std::span<const PictureClass> pictures, std::function<void()> done);
};

}  // namespace quorvia
