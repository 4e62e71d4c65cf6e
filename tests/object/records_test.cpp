/*
 * Pins the starting values of the lesson records, the user and the application state, and the
 * rules of the input lock and its events. Records are built directly and their links back to the
 * owner are followed through weak pointers. The lock tests take a token and then release it, move
 * it, drop it or let it outlive its lock, checking who still holds the lock after each step. A
 * harness is started just where the network decides a default.
 */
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
  // The link back to the lesson is weak, so the lesson and its course don't keep each other alive.
  // lock() has to give this very lesson.
  EXPECT_EQ(lesson->course->lesson.lock(), lesson);
  EXPECT_FALSE(lesson->dateDate);
  EXPECT_FALSE(lesson->lastUpdateTime);
  EXPECT_TRUE(lesson->resources.empty());
}

TEST(Records, RecordingHasNoPagesAndDeckHasNoAddress) {
  auto lesson = Lesson::create();
  Resource recording("audio", lesson);
  // No value differs from an empty list: a recording has no pages at all, while a new deck, below,
  // has a list with nothing in it yet. The address works the other way round.
  EXPECT_FALSE(recording.images.has_value());
  ASSERT_TRUE(recording.url.has_value());
  EXPECT_EQ(*recording.url, "");
  EXPECT_EQ(recording.lesson.lock(), lesson);
  EXPECT_TRUE(recording.course.expired());

  // The second argument is the lesson and the third the course, so this deck belongs to a course
  // alone.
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
    // Has to be running before the User is made, because the default is read from the network of
    // this application.
    rt::testing::Harness harness(options);
    EXPECT_EQ(User().autoDownUnderWifi, harness.app().network().isSupported()) << forced;
  }
}

TEST(ActivityState, InitialValues) {
  Activity activity;
  EXPECT_EQ(activity.version, "1.04");
  EXPECT_EQ(activity.basePath, "Quorvia/");
  EXPECT_EQ(activity.fastTween, 4);
  EXPECT_EQ(activity.slowTween, 10);
  // Busy from the start until the first view is on screen.
  EXPECT_TRUE(activity.nowBusy);
  // The state is busy because it holds a token of its own from the start, not because a flag was
  // set.
  EXPECT_TRUE(activity.startUp.holds());
  EXPECT_EQ(activity.viewName, ViewTypeManager::None);
  EXPECT_EQ(activity.gestureName, GestureTypeManager::Unset);
  EXPECT_EQ(activity.networkType, NetworkTypeManager::Unknown);
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  EXPECT_EQ(activity.listOrder, ListOrder::Prepare);
  ASSERT_TRUE(activity.user);
  EXPECT_EQ(activity.user->lessonArrangementCount, 10);
  EXPECT_TRUE(activity.arrangementLessons.empty());
  // Each application has its own state.
  Activity other;
  // Changes one state after both exist, so anything shared between them would show up in the
  // first.
  other.panelOrder = PanelOrder::SoundView;
  other.arrangementLessons.push_back(Lesson::create());
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  EXPECT_TRUE(activity.arrangementLessons.empty());
}

TEST(InputLockTest, ATokenHoldsTheLockUntilReleasedOrDropped) {
  InputLock lock;
  EXPECT_FALSE(lock);
  {
    InputLock::Token token = lock.take();
    EXPECT_TRUE(lock);
    EXPECT_TRUE(token.holds());
    token.release();
    EXPECT_FALSE(lock);
    token.release();  // twice: nothing more happens
    EXPECT_FALSE(lock);
  }
  {
    InputLock::Token lost = lock.take();
    EXPECT_TRUE(lock);
  }
  // Dropped without a release: the lock is free again.
  EXPECT_FALSE(lock);
}

TEST(InputLockTest, HandedOverTheTokenKeepsTheLockWithItsNewHolder) {
  InputLock lock;
  InputLock::Token first = lock.take();
  InputLock::Token second = std::move(first);
  EXPECT_FALSE(first.holds());
  EXPECT_TRUE(second.holds());
  // Assigning an empty token drops what first held. That was handed to second, so the lock must
  // stay taken.
  first = InputLock::Token();  // the moved-from token lets go of nothing
  EXPECT_TRUE(lock);
  second.release();
  EXPECT_FALSE(lock);
}

TEST(InputLockTest, AnEndReleasedElsewhereLeavesOlderTokensPowerless) {
  InputLock lock;
  InputLock::Token started = lock.take();
  // The change ended in another object: it frees the lock.
  lock.release();
  EXPECT_FALSE(lock);
  // Releasing the lock itself takes the hold away from the token that was given out, although
  // nobody touched that token.
  EXPECT_FALSE(started.holds());
  InputLock::Token next = lock.take();
  // The first token, dropped now, does not free the lock that another holds.
  started = InputLock::Token();
  EXPECT_TRUE(lock);
  EXPECT_TRUE(next.holds());
}

TEST(InputLockTest, ATokenOutlivingItsLockIsHarmless) {
  InputLock::Token token;
  {
    InputLock lock;
    token = lock.take();
  }
  // The lock is gone, so the token must find that out without reaching into it, and releasing it
  // must do nothing.
  EXPECT_FALSE(token.holds());
  token.release();
}

TEST(SendEventTest, CarriesOptionalPayloadAndFlags) {
  SendEvent plain("panelChange", true);
  EXPECT_TRUE(plain.bubbles);
  EXPECT_FALSE(plain.cancelable);
  EXPECT_FALSE(plain.hasData());

  // The arguments after the name are the payload, then whether it bubbles, then whether it can be
  // cancelled. The short form above leaves out the payload, so hasData() is false there.
  SendEvent withData("x", std::any(42), false, true);
  EXPECT_FALSE(withData.bubbles);
  EXPECT_TRUE(withData.cancelable);
  // data<int>() gives a pointer, so it is checked before the value is read.
  ASSERT_NE(withData.data<int>(), nullptr);
  EXPECT_EQ(*withData.data<int>(), 42);
}

}  // namespace
}  // namespace quorvia
