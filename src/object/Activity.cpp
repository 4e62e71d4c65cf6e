#include "object/Activity.h"

namespace quorvia {

std::string Activity::version = "1.04";
std::string Activity::basePath = "Quorvia/";
int Activity::viewOrder = 0;
int Activity::lastViewOrder = 0;
bool Activity::showNavigator = false;
int Activity::panelOrder = 0;
int Activity::lastPanelOrder = 0;
int Activity::fromPanelOrder = 0;
std::shared_ptr<Lesson> Activity::selectedLesson;
std::shared_ptr<Resource> Activity::selectedResource;
int Activity::listOrder = 0;
bool Activity::prepareEdit = false;
int Activity::fastTween = 4;
int Activity::slowTween = 10;
std::string Activity::viewName;
std::string Activity::gestureName;
bool Activity::isLogined = false;
bool Activity::nowBusy = true;
std::shared_ptr<Resource> Activity::soundResource;
std::string Activity::networkType;
bool Activity::probation = false;
QuorviaForAndroid* Activity::quorviaForAndroid = nullptr;
std::shared_ptr<User> Activity::user = std::make_shared<User>();
std::vector<std::shared_ptr<Lesson>> Activity::arrangementLessons;
std::vector<std::shared_ptr<Lesson>> Activity::reviewLessons;
std::vector<std::shared_ptr<Resource>> Activity::prepareResources;
std::vector<std::shared_ptr<Resource>> Activity::localResources;
std::vector<std::shared_ptr<Lesson>> Activity::hourLessons;
std::vector<std::shared_ptr<Lesson>> Activity::dateLessons;
std::vector<std::shared_ptr<Teacher>> Activity::teachers;
std::vector<std::shared_ptr<Course>> Activity::courses;

void Activity::reset() {
  version = "1.04";
  basePath = "Quorvia/";
  viewOrder = 0;
  lastViewOrder = 0;
  showNavigator = false;
  panelOrder = 0;
  lastPanelOrder = 0;
  fromPanelOrder = 0;
  selectedLesson.reset();
  selectedResource.reset();
  listOrder = 0;
  prepareEdit = false;
  fastTween = 4;
  slowTween = 10;
  viewName.clear();
  gestureName.clear();
  isLogined = false;
  nowBusy = true;
  soundResource.reset();
  networkType.clear();
  probation = false;
  quorviaForAndroid = nullptr;
  user = std::make_shared<User>();
  arrangementLessons.clear();
  reviewLessons.clear();
  prepareResources.clear();
  localResources.clear();
  hourLessons.clear();
  dateLessons.clear();
  teachers.clear();
  courses.clear();
}

}  // namespace quorvia
