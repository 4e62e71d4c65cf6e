/*
 * Drives the list of upcoming lessons with simulated touches. A test imports a feed, builds the
 * panel on the harness's stage, lets its opening effect run out, then taps, drags or moves the
 * list and reads back labels, positions and counted events. signIn has to run before show, because
 * it fills the lists in activity that the panel is built from. The tests share the scroll
 * position, the set of cards that exist at that moment and the input lock in activity, which a
 * successful tap leaves taken. The last test compares rendered frames with reference pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lesson_view_fixture.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/ViewTypeManager.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"

namespace quorvia::testing {
namespace {

using lessonArrangementPanel::LessonCardPanel;

class UpcomingLessons : public LessonViewTest {
 protected:
  // An upcoming lesson; now is Tuesday 2026-03-10 10:00.
  static FeedLesson at(int id, const std::string& start,
                       const std::string& classTitle = "Lesson 12 Travel plans") {
    FeedLesson l;
    l.id = id;
    l.start = start;
    // Derived from the id, so lessons with different ids never share a course.
    l.courseId = 100 + id;
    l.courseTitle = "新概念英语 第二册";
    l.classTitle = classTitle;
    return l;
  }
  LessonArrangementPanel& show(int width = 640, int height = 1136 - 111) {
    view = rt::make<LessonArrangementPanel>(activity, width, height, true);
    harness->stage().addChild(view);
    view->startEffect(true);
    // Runs both tweens and three spare frames, so the panel is at rest before a test reads
    // positions or taps.
    harness->step(activity.fastTween + activity.slowTween + 3);
    return *view;
  }
  // Returns the panel's own vector, so its contents change whenever cards are made or dropped. A
  // test that compares before and after must copy it first.
  std::vector<std::shared_ptr<LessonCardPanel>>& cards() { return view->content->lessonCardPanels; }
  // One lesson a day from 2026-03-11 on, so a count of 3 ends on the 13th. Keep the count at 21 or
  // less, or the day runs past 31 March.
  std::vector<FeedLesson> manyLessons(int count) {
    std::vector<FeedLesson> out;
    for (int i = 0; i < count; ++i) {
      out.push_back(at(i + 1, "2026-03-" + std::to_string(11 + i) + " 09:00:00"));
    }
    return out;
  }

  // Replaced each time show runs; don't use references into an earlier panel after that.
  std::shared_ptr<LessonArrangementPanel> view;
};

TEST_F(UpcomingLessons, CardsShowDateDayLabelAndTitlesInListOrder) {
  // The two lessons on 13 March lie either side of the current time of day. Counted from 10:00 on
  // the 10th, 09:00 is two days and 23 hours away and reads as two days, while 11:00 is past three
  // full days. The lesson at 08:00 on the 11th is only 22 hours away but still reads as tomorrow.
  signIn({at(1, "2026-03-10 19:30:00"), at(2, "2026-03-11 08:00:00", "Greetings"),
          at(3, "2026-03-13 09:00:00"), at(4, "2026-03-13 11:00:00"), at(5, "2026-03-18 10:00:00"),
          at(6, "2026-04-20 10:00:00")});
  show();
  struct Expected {
    const char* date;
    const char* label;
    const char* classTitle;
    bool today;
  };
  const Expected expected[] = {
      {"2026/03/10", "今天(19:30)", "Lesson 12", true},
      {"2026/03/11", "明天", "Greetings", false},
      {"2026/03/13", "两天后", "Lesson 12", false},
      {"2026/03/13", "三天后", "Lesson 12", false},
      {"2026/03/18", "一周后", "Lesson 12", false},
      {"2026/04/20", "一月后", "Lesson 12", false},
  };
  ASSERT_EQ(cards().size(), std::size(expected));
  // Running top of the next card. 154 of card plus 6 of separator puts the cards at 0, 160, 320
  // and so on, the sixth at 800.
  double y = 0;
  for (size_t i = 0; i < cards().size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(i));
    const auto& card = *cards()[i];
    EXPECT_EQ(card.dateLabel->text, expected[i].date);
    EXPECT_EQ(card.dayLabel->text, expected[i].label);
    EXPECT_EQ(card.courseTitleLabel->text, "新概念英语 第二册");
    EXPECT_EQ(card.classTitleLabel->text, expected[i].classTitle);
    EXPECT_EQ(card.today, expected[i].today);
    const bool last = i + 1 == cards().size();
    EXPECT_EQ(card.line == nullptr, last) << "a separator under every card but the last";
    EXPECT_EQ(card.showHeight, 154 + (last ? 0 : 6));
    EXPECT_EQ(card.y, y);
    y += card.showHeight;
  }
  // 98 is where the unscrolled list rests; the other tests measure movement against it.
  EXPECT_EQ(view->content->list->y, 98);
  EXPECT_EQ(view->content->emptyPicture, nullptr);
}

TEST_F(UpcomingLessons, NoLessonsShowsTheEmptyPictureAndNothingScrolls) {
  signIn({});
  show();
  auto& content = *view->content;
  ASSERT_NE(content.emptyPicture, nullptr);
  EXPECT_TRUE(cards().empty());
  harness->drag(*content.emptyPicture, 0, -200);
  // Gives any movement time to settle, so the check is on the resting place.
  harness->step(15);
  EXPECT_EQ(content.list->y, 98);
}

TEST_F(UpcomingLessons, TapsOpenTheLessonButNotAtTheEndOfADragOrWhileLocked) {
  signIn(manyLessons(10));
  show();
  auto& content = *view->content;
  // A copy of the pointer, so the card can still be examined if scrolling drops it from the panel.
  auto card = cards()[1];

  // A press that turns into a drag loses its pressed look at once and opens nothing.
  const auto c = harness->centre(*card);
  harness->pressAt(c.x, c.y);
  harness->step();
  EXPECT_TRUE(card->selectedBackground->visible);
  for (int i = 1; i <= 6; ++i) {
    harness->moveTo(c.x, c.y - 30.0 * i);
    harness->step();
    if (i == 1) {
      EXPECT_FALSE(card->selectedBackground->visible) << "gone once it scrolls";
    }
  }
  harness->releaseAt(c.x, c.y - 180);
  EXPECT_EQ(panelChangeCount, 0);
  EXPECT_LT(content.list->y, 98) << "the list moved instead";
  harness->step(20);  // the fling coasts out
  // The rectangle's y is the list's position when scrolled fully to its end, so a fling must not
  // come to rest beyond it.
  EXPECT_GE(content.list->y, content.scrollControl->scrollDisplayObjectRectangle.y);
  EXPECT_EQ(activity.gestureName, GestureTypeManager::None);

  // Locked: nothing.
  held = activity.nowBusy.take();
  harness->tap(*cards()[3]);
  EXPECT_EQ(panelChangeCount, 0);

  // The same card is tapped again, so the lock is the only difference. Opening a lesson takes the
  // lock itself, which is why nowBusy is set again below.
  activity.nowBusy.release();
  harness->tap(*cards()[3]);
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.panelOrder, PanelOrder::DetailView);
  EXPECT_EQ(activity.selectedLesson, activity.arrangementLessons[3]);
  EXPECT_TRUE(activity.nowBusy);

  // Coming back to the tab shows the list from its top.
  view->enterUI();
  EXPECT_EQ(activity.viewName, ViewTypeManager::LessonArrangement);
  EXPECT_EQ(content.list->y, 98);
}

TEST_F(UpcomingLessons, ALongListHasCardsOnlyNearThePartInView) {
  std::vector<FeedLesson> lessons;
  for (int i = 0; i < 60; ++i) {
    // 28 lessons to a month keeps every date valid: i = 27 gives 28 April, i = 28 gives 1 May and
    // i = 59 gives 4 June.
    const int month = 4 + i / 28, day = 1 + i % 28;
    lessons.push_back(at(i + 1,
                         "2026-0" + std::to_string(month) + "-" + (day < 10 ? "0" : "") +
                             std::to_string(day) + " 09:00:00",
                         "Lesson " + std::to_string(i + 1) + " Review"));
  }
  // Set before signIn loads the lists, and above 60, since the test needs every lesson loaded.
  activity.user->lessonArrangementCount = 99;
  signIn(lessons);
  show();
  auto& content = *view->content;
  ASSERT_EQ(activity.arrangementLessons.size(), 60u);
  ASSERT_FALSE(cards().empty());
  EXPECT_LT(cards().size(), 30u) << "cards for the part in view and a margin, not for all 60";
  EXPECT_EQ(cards().front()->lesson, activity.arrangementLessons.front());
  // Distance between neighbouring cards, used below to foretell where the last one belongs.
  const double step = cards()[1]->y - cards()[0]->y;

  // Scrolled to the end: the last cards exist where they belong, the first are gone.
  const rt::Rect range = content.scrollControl->scrollDisplayObjectRectangle;
  // The list is moved by hand here, so the test has to ask for the cards of the new position
  // itself.
  content.list->y = range.y;
  content.updateVisibleCards();
  EXPECT_LT(cards().size(), 30u);
  ASSERT_EQ(cards().back()->lesson, activity.arrangementLessons.back());
  EXPECT_NE(cards().front()->lesson, activity.arrangementLessons.front());
  EXPECT_TRUE(cards().back()->hideLine);
  // Index 59 sits 59 steps down, 9440 with a step of 160, even though most cards above it don't
  // exist.
  EXPECT_DOUBLE_EQ(cards().back()->y, 9 * 0 + step * 59);
  // The list's bottom meets the view's bottom there, the background under the last card.
  const auto last = cards().back()->getBounds(content.list.get());
  EXPECT_DOUBLE_EQ(range.y + last.y + last.height, content.showHeight);
  const auto bg = content.listBackground->getBounds(content.list.get());
  EXPECT_GE(bg.y + bg.height, last.y + last.height - 0.5);
  EXPECT_LE(bg.y, cards().front()->y);
  // A card made on the way acts as any other.
  harness->tap(*cards().back());
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.selectedLesson, activity.arrangementLessons.back());

  // Back at the top: the first card again, and as many cards as at first.
  view->enterUI();
  EXPECT_EQ(cards().front()->lesson, activity.arrangementLessons.front());
  EXPECT_DOUBLE_EQ(content.listBackground->y, 0);

  // Half a view down and back: the cards made on the way stay, and the same
  // trip again makes and drops none.
  view->setUI();
  // Copied, because cards() refers to the live vector. The copies also keep the cards alive, so a
  // remade card can't pass for the old one.
  const auto whole = cards();
  const auto wholeBackground = content.listBackground->getBounds(content.list.get());
  auto trip = [&] {
    content.list->y = 98 - content.showHeight / 2.0;
    content.updateVisibleCards();
    content.list->y = 98;
    content.updateVisibleCards();
  };
  trip();
  const auto afterTrip = cards();
  EXPECT_GT(afterTrip.size(), whole.size());
  for (const auto& card : whole) {
    EXPECT_NE(std::find(afterTrip.begin(), afterTrip.end(), card), afterTrip.end());
  }
  trip();
  // Compares pointers, so the same card objects must be there in the same order, not merely equal
  // ones.
  EXPECT_EQ(cards(), afterTrip);

  // Built a part at a time (the first build after a sign-in): no card until
  // asked, one at least for each slice of work, and at the end what a whole
  // build has.
  auto parts = rt::make<LessonArrangementPanel>(activity, 640, 1136 - 111, true, true);
  // This local name hides the held that other tests assign the lock token to.
  auto& held = *parts->content;
  held.updateVisibleCards();
  EXPECT_TRUE(held.lessonCardPanels.empty());
  // With no time allowed it still makes one card, and false says that more are to come.
  EXPECT_FALSE(held.showCards(0));
  EXPECT_EQ(held.lessonCardPanels.size(), 1u);
  // Counts the calls that returned false, starting with the one above. The last call returns true
  // and isn't counted, hence the + 1 below: 8 cards would take 7 false calls and a true one. The
  // limit of 60 ends the loop if the build never finishes.
  size_t slices = 1;
  while (!held.showCards(0) && slices < 60) ++slices;
  EXPECT_EQ(slices + 1, whole.size());
  ASSERT_EQ(held.lessonCardPanels.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    // This is a second panel with cards of its own, so they are matched by lesson and position,
    // not by pointer.
    EXPECT_EQ(held.lessonCardPanels[i]->lesson, whole[i]->lesson);
    EXPECT_DOUBLE_EQ(held.lessonCardPanels[i]->y, whole[i]->y);
  }
  const auto heldBackground = held.listBackground->getBounds(held.list.get());
  EXPECT_DOUBLE_EQ(heldBackground.y, wholeBackground.y);
  EXPECT_DOUBLE_EQ(heldBackground.height, wholeBackground.height);
}

TEST_F(UpcomingLessons, NarrowScreensScaleEachCardAsAWhole) {
  signIn(manyLessons(3));
  show(480, 800 - 111);
  for (const auto& card : cards()) {
    EXPECT_EQ(card->showWidth, 560);
    // The card keeps its layout width of 560 and is drawn at 0.825, which makes it 462 wide on a
    // screen of 480.
    EXPECT_DOUBLE_EQ(card->scale, 462.0 / 560);
    EXPECT_DOUBLE_EQ(card->scaleX, card->scaleY);
    const auto bounds = card->getBounds(&harness->stage());
    EXPECT_LE(bounds.x + bounds.width, 480.5) << "inside the screen";
    // Both bounds are taken in stage coordinates, so the card's scale is already in them.
    const auto arrow = card->arrow->getBounds(&harness->stage());
    const auto title = card->courseTitleLabel->getBounds(&harness->stage());
    EXPECT_LE(title.x + title.width, arrow.x) << "the title keeps clear of the arrow";
  }
}

TEST_F(UpcomingLessons, SignOutAsksForTheLoginViewOnlyWhileTheLockIsClear) {
  signIn(manyLessons(1));
  show();
  int switches = 0;
  auto c =
      harness->stage().on(EventManager::NavigatorTabbedChange, [&](rt::Event&) { ++switches; });
  // Starts from a view other than Login, so the change after the second tap can be seen.
  activity.viewOrder = ViewOrder::LessonArrangement;
  held = activity.nowBusy.take();
  harness->tap(*view->title->logoutButton);
  EXPECT_EQ(switches, 0);
  EXPECT_TRUE(activity.isLogined);
  activity.nowBusy.release();
  harness->tap(*view->title->logoutButton);
  EXPECT_EQ(switches, 1);
  EXPECT_FALSE(activity.isLogined);
  EXPECT_EQ(activity.viewOrder, ViewOrder::Login);
  EXPECT_TRUE(activity.nowBusy);
}

}  // namespace
}  // namespace quorvia::testing

namespace quorvia::testing {
namespace {

// The list at both screen sizes, a card pressed, against its references.
TEST_F(UpcomingLessons, Screenshots) {
  auto lessons = manyLessons(6);
  // Between them the lessons give a label for today, one for tomorrow, a long course title and a
  // date more than two months away.
  lessons[0].start = "2026-03-10 19:30:00";
  lessons[1].start = "2026-03-11 08:00:00";
  lessons[2].courseTitle = "剑桥少儿英语 二级 口语与听力综合训练课程";
  lessons[5].start = "2026-05-20 10:00:00";
  signIn(lessons);
  for (auto [w, h] : {std::pair{640, 1136}, std::pair{480, 800}}) {
    startAt(w, h);
    // startAt resets the database control but keeps the documents, so the lists are loaded again
    // without a second import.
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    auto bg = rt::make<BitmapScale9Grid>(AssetsManager::appBackgroundClass(), 35, 1030, 10, 606);
    bg->setWidth(w);
    bg->setHeight(h);
    // Added before show adds the panel, so the background lies behind it.
    harness->stage().addChild(bg);
    show(w, h - 111);
    // Pressed and not released, so the picture has the card's pressed look.
    harness->press(*cards()[1]);
    harness->step();
    checkShot("upcoming-" + std::to_string(w) + "x" + std::to_string(h));
    harness->releaseAt(0, 0);
  }
}

}  // namespace
}  // namespace quorvia::testing
