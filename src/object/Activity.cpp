/*
 * Expands a single table of type, name and initial value twice, first into definitions and then
 * into the assignments that make up reset(). A row added, removed or changed in the table
 * therefore alters the starting state and the state after a reset together. The table's macro is
 * undefined at the end, so both expansions have to stay inside this file.
 */
#include "object/Activity.h"

namespace quorvia {

// Every member with its initial value, stated once: the definitions below and
// reset() are both made from this list.
#define QUORVIA_ACTIVITY_MEMBERS(X)                               \
  X(std::string, version, "1.04")                                 \
  X(std::string, basePath, "Quorvia/")                            \
  X(int, viewOrder, 0)                                            \
  X(int, lastViewOrder, 0)                                        \
  X(bool, showNavigator, false)                                   \
  X(int, panelOrder, 0)                                           \
  X(int, lastPanelOrder, 0)                                       \
  X(int, fromPanelOrder, 0)                                       \
  X(std::shared_ptr<Lesson>, selectedLesson, nullptr)             \
  X(std::shared_ptr<Resource>, selectedResource, nullptr)         \
  X(int, listOrder, 0)                                            \
  X(bool, prepareEdit, false)                                     \
  X(int, fastTween, 4)                                            \
  X(int, slowTween, 10)                                           \
  X(std::string, viewName, "")                                    \
  X(std::string, gestureName, "")                                 \
  X(bool, isLogined, false)                                       \
  X(bool, nowBusy, true)                                          \
  X(std::shared_ptr<Resource>, soundResource, nullptr)            \
  X(std::string, networkType, "")                                 \
  X(bool, probation, false)                                       \
  X(QuorviaForAndroid*, quorviaForAndroid, nullptr)               \
  X(std::shared_ptr<User>, user, std::make_shared<User>())        \
  X(std::vector<std::shared_ptr<Lesson>>, arrangementLessons, {}) \
  X(std::vector<std::shared_ptr<Lesson>>, reviewLessons, {})      \
  X(std::vector<std::shared_ptr<Resource>>, prepareResources, {}) \
  X(std::vector<std::shared_ptr<Resource>>, localResources, {})   \
  X(std::vector<std::shared_ptr<Lesson>>, hourLessons, {})        \
  X(std::vector<std::shared_ptr<Lesson>>, dateLessons, {})        \
  X(std::vector<std::shared_ptr<Teacher>>, teachers, {})          \
  X(std::vector<std::shared_ptr<Course>>, courses, {})

// Turns the row (int, slowTween, 10) into "int Activity::slowTween = 10;". The preprocessor splits
// a row at commas outside parentheses, so a type such as a two-argument template needs an alias
// before it can be listed.
#define QUORVIA_DEFINE_MEMBER(type, name, initial) type Activity::name = initial;
QUORVIA_ACTIVITY_MEMBERS(QUORVIA_DEFINE_MEMBER)
#undef QUORVIA_DEFINE_MEMBER

void Activity::reset() {
// The same row becomes "slowTween = 10;" here: the type is ignored and the initial value is
// evaluated again on each call.
#define QUORVIA_RESET_MEMBER(type, name, initial) name = initial;
  // Assignments run in table order. Because make_shared runs anew, user gets a fresh User, while
  // whoever still holds the previous one keeps it alive.
  QUORVIA_ACTIVITY_MEMBERS(QUORVIA_RESET_MEMBER)
#undef QUORVIA_RESET_MEMBER
}

#undef QUORVIA_ACTIVITY_MEMBERS

}  // namespace quorvia
