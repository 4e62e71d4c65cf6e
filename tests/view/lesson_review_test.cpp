/*
 * Checks the list of past lessons, which the panel gathers into calendar months, latest first,
 * each month holding its own cards. A test imports lessons, builds the panel on the stage, lets
 * the opening effect finish, then reads the months and cards or drives them with touches. signIn
 * has to come before show, since the panel is built from the lists that signIn loads. A card
 * belongs to its month, so its place in the whole list is read through bounds taken in the list's
 * coordinates. The tap test also relies on the input lock, which an opened lesson keeps.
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
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

namespace quorvia::testing {
namespace {

using lessonReviewPanel::LessonCardPanel;
using lessonReviewPanel::MonthlyGatherPanel;

class LessonReview : public LessonViewTest {
 protected:
  // A past lesson; now is 2026-03-10 10:00.
  static FeedLesson past(int id, const std::string& start, int state = 3, int duration = 45) {
    FeedLesson l;
    l.id = id;
    l.start = start;
    l.state = state;
    l.duration = duration;
    // Derived from the id, so lessons with different ids never share a course.
    l.courseId = 200 + id;
    l.courseTitle = "新概念英语 第二册";
    l.classTitle = "Lesson 12 Travel plans";
    return l;
  }
  LessonReviewPanel& show(int width = 640, int height = 1136 - 111) {
    view = rt::make<LessonReviewPanel>(activity, width, height, true);
    harness->stage().addChild(view);
    view->startEffect(true);
    // Waits out both tweens and three more frames, so nothing is still moving when a test measures
    // or taps.
    harness->step(activity.fastTween + activity.slowTween + 3);
    return *view;
  }
  std::vector<std::shared_ptr<MonthlyGatherPanel>>& groups() {
    return view->content->monthlyGatherPanels;
  }
  // Joins the cards of all months into one list, top to bottom. The vector is a fresh copy, so
  // later scrolling doesn't change it, and its pointers keep dropped cards alive.
  std::vector<std::shared_ptr<LessonCardPanel>> cards() {
    std::vector<std::shared_ptr<LessonCardPanel>> out;
    for (const auto& g : groups()) {
      out.insert(out.end(), g->lessonCardPanels.begin(), g->lessonCardPanels.end());
    }
    return out;
  }
  // One lesson a day from 2026-02-10, all in one month. Keep the count at 19 or less, or the day
  // runs past 28 February. The panel shows the latest first, so with 10 lessons card 0 is the one
  // of the 19th.
  std::vector<FeedLesson> manyLessons(int count) {
    std::vector<FeedLesson> out;
    for (int i = 0; i < count; ++i) {
      out.push_back(past(i + 1, "2026-02-" + std::to_string(10 + i) + " 19:30:00"));
    }
    return out;
  }

  std::shared_ptr<LessonReviewPanel> view;
};

TEST_F(LessonReview, LessonsGatherByCalendarMonthLatestFirstAcrossYears) {
  // The dates come out of order and include near misses: 2 January 2026 and 30 December 2025 are
  // days apart but in different months, and March appears in two years. Grouping by month number
  // alone would merge the two Marches.
  signIn({past(1, "2013-05-20 19:30:00"), past(2, "2013-05-03 19:30:00"),
          past(3, "2013-04-28 19:30:00"), past(4, "2025-03-05 10:00:00"),
          past(5, "2024-03-20 10:00:00"), past(6, "2026-01-02 10:00:00"),
          past(7, "2025-12-30 10:00:00")});
  show();
  struct Group {
    const char* month;
    int count;
    std::vector<std::string> days;
  };
  const Group expected[] = {
      {"2026年01月", 1, {"02"}}, {"2025年12月", 1, {"30"}},       {"2025年03月", 1, {"05"}},
      {"2024年03月", 1, {"20"}}, {"2013年05月", 2, {"20", "03"}}, {"2013年04月", 1, {"28"}},
  };
  ASSERT_EQ(groups().size(), std::size(expected));
  // Running top of the next month. A month is 61 high plus 141 for each lesson, so 202 for one and
  // 343 for two; the tops are 0, 202, 404, 606, 808 and 1151.
  double y = 0;
  for (size_t i = 0; i < groups().size(); ++i) {
    SCOPED_TRACE(expected[i].month);
    const auto& g = *groups()[i];
    EXPECT_EQ(g.monthLabel->text, expected[i].month);
    EXPECT_EQ(g.count, expected[i].count);
    EXPECT_EQ(*g.countBadge->text, std::to_string(expected[i].count));
    std::vector<std::string> days;
    // Collected as text in card order, so the comparison also checks that the 20th comes before
    // the 3rd.
    for (const auto& c : g.lessonCardPanels) days.push_back(c->dayLabel->text);
    EXPECT_EQ(days, expected[i].days);
    EXPECT_EQ(g.showHeight, 61 + 141 * expected[i].count);
    EXPECT_EQ(g.y, y);
    y += g.showHeight;
  }
}

TEST_F(LessonReview, ALongListHasEveryMonthButCardsOnlyNearThePartInView) {
  // 60 lessons, one every other day from 2025-09-01 on: four months.
  std::vector<FeedLesson> lessons;
  // Month lengths from September on; index 4 is January of the next year.
  const int monthDays[] = {30, 31, 30, 31, 31, 28, 31};
  for (int i = 0, month = 0, day = 1; i < 60; ++i) {
    const int y = month < 4 ? 2025 : 2026, m = month < 4 ? 9 + month : month - 3;
    lessons.push_back(past(i + 1, std::to_string(y) + "-" + (m < 10 ? "0" : "") +
                                      std::to_string(m) + "-" + (day < 10 ? "0" : "") +
                                      std::to_string(day) + " 19:30:00"));
    day += 2;
    // Carries the extra days into the next month: after 29 September day is 31, less 30 gives 1
    // October, and after 31 October day is 33, less 31 gives 2 November. The 60th lesson falls on
    // 28 December.
    if (day > monthDays[month]) day -= monthDays[month++];
  }
  // Has to be set before signIn loads the lists, and be at least 60 for the size check below.
  activity.user->lessonReviewCount = 99;
  signIn(lessons);
  show();
  auto& content = *view->content;
  ASSERT_EQ(activity.reviewLessons.size(), 60u);
  ASSERT_EQ(groups().size(), 4u);
  // count covers a month's lessons whether or not they have cards, so the sum must reach 60 while
  // far fewer cards exist.
  int counted = 0;
  for (const auto& g : groups()) counted += g->count;
  EXPECT_EQ(counted, 60);
  EXPECT_EQ(groups().front()->monthLabel->text, "2025年12月");
  EXPECT_EQ(groups().back()->monthLabel->text, "2025年09月");
  EXPECT_LT(cards().size(), 30u) << "cards for the part in view and a margin, not for all 60";
  EXPECT_EQ(cards().front()->lesson, activity.reviewLessons.front());

  const rt::Rect range = content.scrollControl->scrollDisplayObjectRectangle;
  // Jumps to the end of the scroll range without a gesture, so the cards have to be updated by an
  // explicit call.
  content.list->y = range.y;
  content.updateVisibleCards();
  EXPECT_LT(cards().size(), 30u);
  ASSERT_EQ(cards().back()->lesson, activity.reviewLessons.back());
  // The latest month is now far above the view: its panel stays, but its cards are gone.
  EXPECT_TRUE(groups().front()->lessonCardPanels.empty());
  // A card's own y counts from its month, so the bounds are taken in the list's coordinates.
  const auto last = cards().back()->getBounds(content.list.get());
  EXPECT_DOUBLE_EQ(range.y + last.y + last.height, content.showHeight);
  harness->tap(*cards().back());
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.selectedLesson, activity.reviewLessons.back());
  view->enterUI();
  EXPECT_EQ(cards().front()->lesson, activity.reviewLessons.front());

  // Half a view down and back: the cards made on the way stay, and the same
  // trip again makes and drops none.
  view->setUI();
  const auto whole = cards();
  // The unscrolled list rests at 0 here, so the trip goes to minus half the view's height and
  // back.
  auto trip = [&] {
    content.list->y = -content.showHeight / 2.0;
    content.updateVisibleCards();
    content.list->y = 0;
    content.updateVisibleCards();
  };
  trip();
  const auto afterTrip = cards();
  EXPECT_GT(afterTrip.size(), whole.size());
  for (const auto& card : whole) {
    // Looks for the same card object, so a card that was dropped and made again would fail.
    EXPECT_NE(std::find(afterTrip.begin(), afterTrip.end(), card), afterTrip.end());
  }
  trip();
  EXPECT_EQ(cards(), afterTrip);

  // Built a part at a time (the first build after a sign-in): every month but
  // no card until asked, one at least for each slice of work, and at the end
  // what a whole build has.
  auto parts = rt::make<LessonReviewPanel>(activity, 640, 1136 - 111, true, true);
  auto& held = *parts->content;
  // The same gathering as cards(), which reads only the panel in view, for this second panel.
  auto heldCards = [&] {
    std::vector<std::shared_ptr<LessonCardPanel>> out;
    for (const auto& g : held.monthlyGatherPanels) {
      out.insert(out.end(), g->lessonCardPanels.begin(), g->lessonCardPanels.end());
    }
    return out;
  };
  EXPECT_EQ(held.monthlyGatherPanels.size(), 4u);
  // In a panel built in parts an update alone makes no cards; only showCards does.
  held.updateVisibleCards();
  EXPECT_TRUE(heldCards().empty());
  EXPECT_FALSE(held.showCards(0));
  EXPECT_EQ(heldCards().size(), 1u);
  // Starts at 1 for the call above that returned false. The final call returns true without being
  // counted, so the number of cards is slices + 1. The limit of 60 stops a build that never ends.
  size_t slices = 1;
  while (!held.showCards(0) && slices < 60) ++slices;
  EXPECT_EQ(slices + 1, whole.size());
  const auto built = heldCards();
  ASSERT_EQ(built.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(built[i]->lesson, whole[i]->lesson);
    // Each card is measured within its own panel's list, since the two panels have separate card
    // objects and months.
    const auto a = built[i]->getBounds(held.list.get());
    const auto b = whole[i]->getBounds(content.list.get());
    EXPECT_DOUBLE_EQ(a.y, b.y);
    EXPECT_DOUBLE_EQ(a.height, b.height);
  }
}

TEST_F(LessonReview, CardsShowWeekdayTimeSpanAndTheAttendanceBadge) {
  // The first lesson runs past midnight: 23:30 plus 60 minutes is 00:30. The others last the
  // default 45 minutes, so 19:30 ends at 20:15. States 1 and 2 share one badge, and state 0 has
  // none.
  signIn({past(1, "2026-03-08 23:30:00", 3, 60), past(2, "2026-03-07 19:30:00", 4),
          past(3, "2026-03-06 19:30:00", 1), past(4, "2026-03-05 19:30:00", 2),
          past(5, "2026-03-04 19:30:00", 0)});
  show();
  struct Expected {
    const char* weekday;
    const char* span;
    // Empty when the card must have no badge; text is then null and must not be read.
    std::optional<PictureClass> badge;
    const char* text;
  };
  const Expected expected[] = {
      {"周日", "23:30 - 00:30", AssetsManager::lessonStatePassClass(), "已出席"},
      {"周六", "19:30 - 20:15", AssetsManager::lessonStateAbsentClass(), "缺席"},
      {"周五", "19:30 - 20:15", AssetsManager::lessonStateUnknownClass(), "正在登记中"},
      {"周四", "19:30 - 20:15", AssetsManager::lessonStateUnknownClass(), "正在登记中"},
      {"周三", "19:30 - 20:15", std::nullopt, nullptr},
  };
  const auto all = cards();
  ASSERT_EQ(all.size(), std::size(expected));
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(i));
    const auto& c = *all[i];
    EXPECT_EQ(c.weekdayLabel->text, expected[i].weekday);
    EXPECT_EQ(c.timeLabel->text, expected[i].span);
    EXPECT_EQ(c.courseTitleLabel->text, "新概念英语 第二册");
    EXPECT_EQ(c.classTitleLabel->text, "Lesson 12");
    if (expected[i].badge) {
      ASSERT_NE(c.stateBadge, nullptr);
      // Identifies the badge by its picture, which tells the three kinds apart apart from their
      // text.
      EXPECT_EQ(c.stateBadge->images.at(0), expected[i].badge->bitmapData());
      EXPECT_EQ(*c.stateBadge->text, expected[i].text);
      EXPECT_EQ(c.stateBadge->color, 0xFFFFFFu);
    } else {
      EXPECT_EQ(c.stateBadge, nullptr) << "no badge, the rest unchanged";
    }
  }
}

TEST_F(LessonReview, ANarrowCardDrawsOnlyItsRightHandBlockSmaller) {
  signIn(manyLessons(2));
  show(480, 800 - 111);
  for (const auto& c : cards()) {
    EXPECT_EQ(c->rightShowSpriteWidthOffsetX, 120);
    // 480 - 30 - 44 is 406. The right-hand block starts at 190, so 216 is left for a layout 120
    // wider, and the scale is 216 / 336, about 0.643.
    const double arrowX = 480 - 30 - 44;
    EXPECT_DOUBLE_EQ(c->rightShowSpriteScale, (arrowX - 190) / (arrowX - 190 + 120));
    EXPECT_EQ(c->dayLabel->scaleX, 1) << "the left column keeps its size";
    EXPECT_EQ(c->arrow->x, arrowX);
    // The casts give both nodes one type, which the braced list needs. The badge exists because
    // manyLessons leaves the state at its default of 3.
    for (rt::Node* n : {static_cast<rt::Node*>(c->courseTitleLabel.get()),
                        static_cast<rt::Node*>(c->stateBadge.get())}) {
      const auto b = n->getBounds(&harness->stage());
      EXPECT_LE(b.x + b.width, c->arrow->getBounds(&harness->stage()).x) << n->name;
    }
  }
}

TEST_F(LessonReview, TapsOpenTheLessonButNotAtTheEndOfADrag) {
  signIn(manyLessons(10));
  show();
  auto& content = *view->content;
  auto card = cards()[1];
  const auto c = harness->centre(*card);
  // The touch moves up 180 in steps of 30, and the release ends a scroll, not a tap.
  harness->pressAt(c.x, c.y);
  for (int i = 1; i <= 6; ++i) {
    harness->moveTo(c.x, c.y - 30.0 * i);
    harness->step();
  }
  EXPECT_TRUE(card->selectedBackground->visible) << "a scroll keeps the pressed look";
  harness->releaseAt(c.x, c.y - 180);
  EXPECT_FALSE(card->selectedBackground->visible);
  EXPECT_EQ(panelChangeCount, 0);
  EXPECT_LT(content.list->y, 0);
  harness->step(20);
  // The range's y is the position at the very end of the list; the fling must stop there at the
  // latest.
  EXPECT_GE(content.list->y, content.scrollControl->scrollDisplayObjectRectangle.y);

  // Fetched after the scroll, so it is one of the cards that exist now. The pointer stays good for
  // the highlight check below.
  auto other = cards()[4];
  harness->tap(*other);
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.selectedLesson, other->lesson);
  EXPECT_EQ(activity.panelOrder, PanelOrder::DetailView);
  EXPECT_TRUE(other->selectedBackground->visible) << "highlighted while the detail slides in";
  harness->tap(*cards()[5]);
  EXPECT_EQ(panelChangeCount, 1) << "the lock holds";

  view->enterUI();
  EXPECT_EQ(activity.viewName, ViewTypeManager::LessonReview);
  EXPECT_EQ(content.list->y, 0);
}

TEST_F(LessonReview, NoPastLessonsShowTheEmptyPictureAndTheWipeHidesTheView) {
  signIn({});
  show();
  ASSERT_NE(view->content->emptyPicture, nullptr);
  EXPECT_TRUE(groups().empty());
  harness->drag(*view->content->emptyPicture, 0, -200);
  harness->step(15);
  // With no lessons the list must be back at its start once the drag has settled.
  EXPECT_EQ(view->content->list->y, 0);

  view->startMaskEffect(false);
  // The view must last until the wipe is over: still visible after slowTween frames, hidden within
  // two more.
  harness->step(activity.slowTween);
  EXPECT_TRUE(view->visible);
  harness->step(2);
  EXPECT_FALSE(view->visible) << "invisible once its wipe has ended";
}

// The list at both screen sizes, a card pressed, against its references.
TEST_F(LessonReview, Screenshots) {
  // The six lessons cover states 0 to 4, three months and one lesson that ends after midnight.
  signIn({past(1, "2026-03-08 19:30:00", 3), past(2, "2026-03-03 19:30:00", 1),
          past(3, "2026-02-27 19:30:00", 4), past(4, "2026-02-20 23:30:00", 3, 60),
          past(5, "2026-01-30 19:30:00", 0), past(6, "2026-01-23 19:30:00", 2)});
  for (auto [w, h] : {std::pair{640, 1136}, std::pair{480, 800}}) {
    startAt(w, h);
    // The new harness starts on the same documents, so reading the database again is enough to
    // restore the lists.
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    auto bg = rt::make<BitmapScale9Grid>(AssetsManager::appBackgroundClass(), 35, 1030, 10, 606);
    bg->setWidth(w);
    bg->setHeight(h);
    harness->stage().addChild(bg);
    show(w, h - 111);
    // The touch is held while the frame is taken, so the second card appears pressed.
    harness->press(*cards()[1]);
    harness->step();
    checkShot("review-" + std::to_string(w) + "x" + std::to_string(h));
    // Ends the touch in the screen's corner, away from the pressed card, before the next size
    // replaces the harness.
    harness->releaseAt(0, 0);
  }
}

}  // namespace
}  // namespace quorvia::testing
