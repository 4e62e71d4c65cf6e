#include <gtest/gtest.h>

#include "object/Activity.h"
#include "object/SendEvent.h"
#include "runtime/net/NetworkInfo.h"
#include "runtime/testing/Harness.h"

namespace quorvia {
namespace {

TEST(Records, NewLessonHasEmptyCourseAndTeacherAndNamesItsCourse) {
  auto lesson = Lesson::create();
  ASSERT_TRUE(lesson->course);
  ASSERT_TRUE(lesson->teacher);
  EXPECT_EQ(lesson->course->classTitle, "");
  EXPECT_EQ(lesson->teacher->name, "");
  EXPECT_EQ(lesson->course->lesson.lock(), lesson);
  EXPECT_FALSE(lesson->dateDate);
  EXPECT_FALSE(lesson->lastUpdateTime);
  EXPECT_TRUE(lesson->resources.empty());
}

TEST(Records, RecordingHasNoPagesAndDeckHasNoAddress) {
  auto lesson = Lesson::create();
  Resource recording("audio", lesson);
  EXPECT_FALSE(recording.images.has_value());
  ASSERT_TRUE(recording.url.has_value());
  EXPECT_EQ(*recording.url, "");
  EXPECT_EQ(recording.lesson.lock(), lesson);
  EXPECT_TRUE(recording.course.expired());

  auto deck = std::make_shared<Resource>("pdf", nullptr, lesson->course);
  EXPECT_FALSE(deck->url.has_value());
  ASSERT_TRUE(deck->images.has_value());
  EXPECT_TRUE(deck->images->empty());
  EXPECT_EQ(deck->course.lock(), lesson->course);
  EXPECT_EQ(Resource().type, "pdf");

  Image page(deck);
  EXPECT_EQ(page.resource.lock(), deck);
  EXPECT_FALSE(page.isLoadComplete);
}

TEST(Records, FreshUserDefaults) {
  User user;
  EXPECT_EQ(user.lessonArrangementCount, 10);
  EXPECT_EQ(user.lessonReviewCount, 20);
  EXPECT_TRUE(user.rememberPassword);
  EXPECT_TRUE(user.autoPlayAudioAtBackground);
  EXPECT_FALSE(user.lastLoginTime);
}

TEST(Records, AutoDownloadFollowsWhetherInterfacesCanBeListed) {
  for (const char* forced : {"wifi", "unsupported"}) {
    rt::testing::HarnessOptions options;
    options.networkType = forced;
    rt::testing::Harness harness(options);
    EXPECT_EQ(User().autoDownUnderWifi, harness.app().network().isSupported()) << forced;
  }
}

TEST(ActivityState, InitialValuesAndReset) {
  Activity::reset();
  EXPECT_EQ(Activity::version, "1.04");
  EXPECT_EQ(Activity::basePath, "Quorvia/");
  EXPECT_EQ(Activity::fastTween, 4);
  EXPECT_EQ(Activity::slowTween, 10);
  EXPECT_TRUE(Activity::nowBusy);
  EXPECT_EQ(Activity::viewName, "");
  ASSERT_TRUE(Activity::user);
  EXPECT_EQ(Activity::user->lessonArrangementCount, 10);

  Activity::panelOrder = 3;
  Activity::arrangementLessons.push_back(Lesson::create());
  Activity::gestureName = "move";
  Activity::reset();
  EXPECT_EQ(Activity::panelOrder, 0);
  EXPECT_TRUE(Activity::arrangementLessons.empty());
  EXPECT_EQ(Activity::gestureName, "");
}

TEST(SendEventTest, CarriesOptionalPayloadAndFlags) {
  SendEvent plain("panelChange", true);
  EXPECT_TRUE(plain.bubbles);
  EXPECT_FALSE(plain.cancelable);
  EXPECT_FALSE(plain.hasData());

  SendEvent withData("x", std::any(42), false, true);
  EXPECT_FALSE(withData.bubbles);
  EXPECT_TRUE(withData.cancelable);
  ASSERT_NE(withData.data<int>(), nullptr);
  EXPECT_EQ(*withData.data<int>(), 42);
}

}  // namespace
}  // namespace quorvia
