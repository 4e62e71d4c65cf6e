/*
 * Takes an account from its credentials to loaded lists through a chain of callbacks and display
 * frames. signIn() notes the credentials and posts them, and the transfer's callbacks lead to
 * answerArrived() or requestFailed(). An accepted feed is then worked off by continueSignIn(),
 * where import_ and listsLoaded_ tell which stage is next and steps_ keeps the frames coming.
 * Failures end in fail(), which forgets the password, emits the message and releases the lock.
 */
#include "util/SignInController.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/net/HttpClient.h"
#include "util/DataBaseControl.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/XmlParse.h"

namespace quorvia {

namespace {

rt::Application& app() { return rt::Application::current(); }

}  // namespace

SignInController::SignInController(Activity& activity_, DownLoadControl& downLoadControl_)
    : activity(activity_), downLoadControl(downLoadControl_) {}

SignInController::~SignInController() {
  if (request) request->cancel();
}

// The callback writes into the local found through a reference, and found is returned right after
// the call, so this relies on the callback running before selectLastUser() returns. Without a row
// activity.user keeps what it had.
bool SignInController::restoreLastUser() {
  bool found = false;
  DataBaseControl::getInstance().selectLastUser(
      app().settings().guestUserName, [this, &found](const SqlResult& result) {
        if (result.data.empty()) return;
        const SqlRow& row = result.data.front();
        auto& user = *activity.user;
        user.name = row.getText("userName");
        user.password = row.getText("password");
        user.rememberPassword = row.getBool("rememberPassword");
        found = true;
      });
  return found;
}

// The guest's name and password also go into activity.user here, because readPreferencesAtStart()
// and writeAccount() leave both alone while probation is set. For another account those two fill
// them in later.
void SignInController::signIn(InputLock::Token token, const std::string& name,
                              const std::string& password, bool rememberPassword, bool guest) {
  busy = std::move(token);
  activity.probation = guest;
  if (guest) {
    activity.user->name = app().settings().guestUserName;
    activity.user->password = app().settings().guestPassword;
    signInName_ = activity.user->name;
    signInPassword_ = activity.user->password;
  } else {
    signInName_ = name;
    signInPassword_ = password;
  }
  rememberPassword_ = rememberPassword;
  sendRequest();
}

void SignInController::sendRequest() {
  // A failed read leaves its part of the preferences or the list as it was.
  auto& db = DataBaseControl::getInstance();
  // The preferences come first: a stored row can replace activity.user with its two lesson counts,
  // and the queries below and the posted object all use those counts.
  db.selectUserPreferencesByPassword(signInName_, signInPassword_,
                                     [this](const SqlResult& r) { readPreferencesAtStart(r); });
  lessons = nlohmann::json::array();
  db.selectUpcomingLessonKeys(signInName_, activity.user->lessonArrangementCount,
                              [this](const SqlResult& r) { addKnownLessons(r); });
  db.selectPastLessonKeys(signInName_, activity.user->lessonReviewCount,
                          [this](const SqlResult& r) { addKnownLessons(r); });

  nlohmann::json obj = {{"user",
                         {{"name", signInName_},
                          {"password", signInPassword_},
                          {"lessonArrangementCount", activity.user->lessonArrangementCount},
                          {"lessonReviewCount", activity.user->lessonReviewCount}}},
                        {"lessons", lessons}};
  if (request) request->cancel();
  // Cleared for each request, so that a 429 from an earlier attempt cannot choose the message of
  // this one.
  answerStatus_ = 0;
  request = app().http().post(app().settings().serviceBaseUrl + "/consul/local/login",
                              {{"obj", obj.dump()}},
                              {.onComplete =
                                   [this](std::vector<uint8_t> body) {
                                     // Cleared before the answer is handled, so request stands for
                                     // a transfer still running; from here running() rests on the
                                     // lock in busy.
                                     request.reset();
                                     answerArrived(std::string(body.begin(), body.end()));
                                   },
                               .onError =
                                   [this](std::string reason) {
                                     request.reset();
                                     requestFailed(reason);
                                   },
                               .onStatus = [this](int status) { answerStatus_ = status; }},
                              // An answer that trickles in would hold the form for
                              // hours: past the deadline the sign-in failed.
                              deadlineMs);
}

// A row found for a named account puts a new User in place, so fields not read here start from its
// defaults instead of carrying over from the previous account. Without a row nothing changes, and
// the request goes out with the counts already in activity.user.
void SignInController::readPreferencesAtStart(const SqlResult& result) {
  if (result.data.empty()) return;
  const SqlRow& row = result.data.front();
  if (!activity.probation) {
    activity.user = std::make_shared<User>();
    activity.user->name = signInName_;
    activity.user->password = signInPassword_;
  }
  auto& user = *activity.user;
  user.autoDownUnderWifi = row.getBool("autoDownUnderWifi");
  user.lessonArrangementCount = static_cast<int>(row.getInt("lessonArrangementCount"));
  user.lessonReviewCount = static_cast<int>(row.getInt("lessonReviewCount"));
  user.autoPlayAudioAtBackground = row.getBool("autoPlayAudioAtBackground");
  user.allowOffline = row.getBool("allowOffline");
}

void SignInController::addKnownLessons(const SqlResult& result) {
  for (const auto& row : result.data) {
    // A lesson without a stored time is left out: the service then sends it whole.
    auto time = row.getDate("lastUpdateTime");
    if (!time) continue;
    lessons.push_back({{"id", row.getInt("lessonId")}, {"lastUpdateTime", time->toSignInText()}});
  }
}

void SignInController::requestFailed(const std::string& reason) {
  rt::trace("login: the sign-in request failed: " + reason);
  fail(answerStatus_ == 429 ? tooManyAttemptsMessage : networkMessage);
}

// The order of the checks matters. The status comes first, where 0 means that none was reported
// and passes; then the refusal, since a bare "-1" is not XML and would otherwise end as a network
// failure; then the parse, whose root the web page test needs.
void SignInController::answerArrived(const std::string& answer) {
  // Only the service's own answer is a sign-in: 200 with "-1" or the feed.
  // Anything else is a failed request, recognised before anything is sent
  // or written for it.
  if (answerStatus_ != 0 && answerStatus_ != 200) {
    rt::trace("login: the sign-in answer has status " + std::to_string(answerStatus_));
    fail(networkMessage);
    return;
  }
  if (isRefusal(answer)) {
    fail(refusedMessage);
    return;
  }
  // The feed is read before anything is sent or written, so that an answer
  // that is not a feed leaves the device as it was.
  auto feed = std::make_unique<pugi::xml_document>();
  // load_buffer() parses a copy of the text, so the document can outlive answer and be imported in
  // later frames.
  pugi::xml_parse_result parsed = feed->load_buffer(answer.data(), answer.size());
  if (!parsed || !feed->document_element()) {
    rt::trace("login: the sign-in answer is not well-formed XML (" +
              std::string(parsed.description()) + ")");
    fail(networkMessage);
    return;
  }
  if (isWebPage(answer, *feed)) {
    rt::trace("login: the sign-in answer is a web page, not the feed");
    fail(networkMessage);
    return;
  }
  nlohmann::json record = {{"user", signInName_},
                           {"operation", "login"},
                           {"platform", "android"},
                           {"version", activity.version}};
  // Nobody waits for the answer.
  app().http().send(app().settings().serviceBaseUrl + "/phoneApp/recordLog",
                    {{"sendObject", record.dump()}});

  // writeAccount() has already set isLogined, so a failed write must take it back.
  if (!storeAccount()) {
    activity.isLogined = false;
    fail(DataBaseControl::getInstance().lastFailure() == SqlRunner::WriteFailure::StorageFull
             ? XmlParse::storageFullMessage
             : storageMessage);
    return;
  }
  accountStored.emit();
  import_ = std::make_unique<XmlParse>(activity.user ? activity.user->name : std::string());
  feed_ = std::move(feed);
  listsLoaded_ = false;
  if (!importEnded(import_->beginImport(*feed_))) return;
  steps_ = app().onFrame([this] { continueSignIn(); });
}

// Does one stage a call. If the import needs three slices, frames one to three import and the
// third also finishes, the fourth loads the lists and the fifth succeeds.
void SignInController::continueSignIn() {
  if (import_) {
    if (!import_->importSome(importSliceMs)) return;
    const auto result = import_->finishImport();
    // The import goes before the document it reads. With both gone the next frame passes on to the
    // lists; a failed result disconnects the steps, so that no next frame comes.
    import_.reset();
    feed_.reset();
    importEnded(result);
    return;
  }
  if (!listsLoaded_) {
    loadLists();
    listsLoaded_ = true;
    return;
  }
  steps_.disconnect();
  succeed();
}

// Lets an Ok result through and turns any other into the end of the sign-in. The steps and the
// import are dropped before fail() emits, so a listener finds importing() false.
bool SignInController::importEnded(XmlParse::ImportResult result) {
  if (result == XmlParse::ImportResult::Ok) return true;
  steps_.disconnect();
  import_.reset();
  feed_.reset();
  activity.isLogined = false;
  fail(result == XmlParse::ImportResult::StorageFull ? XmlParse::storageFullMessage
                                                     : storageMessage);
  return false;
}

// True needs both flags: the account was read and one of the two writes reported back. The local
// flag is captured by reference, so the callbacks have to run within the call.
bool SignInController::storeAccount() {
  bool rowRead = false;
  rowWritten_ = false;
  DataBaseControl::getInstance().selectUserPreferences(signInName_, [&](const SqlResult& r) {
    rowRead = true;
    writeAccount(r);
  });
  return rowRead && rowWritten_;
}

// An existing row wins over the preferences in memory, and just its login fields are then updated;
// without a row the whole user is written.
void SignInController::writeAccount(const SqlResult& result) {
  activity.isLogined = true;
  auto& user = *activity.user;
  if (!activity.probation) {
    user.name = signInName_;
    user.password = signInPassword_;
  }
  user.rememberPassword = rememberPassword_;
  user.lastLoginTime = app().clock().localTime();
  auto& db = DataBaseControl::getInstance();
  auto written = [this](const SqlResult&) { rowWritten_ = true; };
  if (!result.data.empty()) {
    const SqlRow& row = result.data.front();
    user.autoDownUnderWifi = row.getBool("autoDownUnderWifi");
    user.lessonArrangementCount = static_cast<int>(row.getInt("lessonArrangementCount"));
    user.lessonReviewCount = static_cast<int>(row.getInt("lessonReviewCount"));
    user.autoPlayAudioAtBackground = row.getBool("autoPlayAudioAtBackground");
    user.allowOffline = row.getBool("allowOffline");
    db.updateUserLogin(user.name, user.password, user.rememberPassword, written);
  } else {
    db.replaceUser(user, written);
  }
}

// Does the whole import in one call, while answerArrived() spreads it over frames with
// beginImport().
bool SignInController::importFeed(const pugi::xml_document& feed) {
  // The feed is stored whole or not at all; a sign-in whose feed could not be
  // stored ends here instead of showing a partial account.
  switch (XmlParse(activity.user ? activity.user->name : std::string()).importActivityXml(feed)) {
    case XmlParse::ImportResult::Ok:
      return true;
    case XmlParse::ImportResult::StorageFull:
      activity.isLogined = false;
      fail(XmlParse::storageFullMessage);
      return false;
    case XmlParse::ImportResult::NotXml:
    case XmlParse::ImportResult::Failed:
      break;
  }
  activity.isLogined = false;
  fail(storageMessage);
  return false;
}

void SignInController::loadLists() {
  // The import is in: partial files no address claims any more can go.
  DownLoadControl::removeUnclaimedPartials();
  DataBaseParse(activity, downLoadControl).parseDataBase();
  if (!quiet) activity.viewOrder = ViewOrder::LessonArrangement;
}

void SignInController::succeed() {
  signInPassword_.clear();
  succeeded.emit();
}

void SignInController::cancel() {
  if (request) {
    request->cancel();
    request.reset();
  }
  // With the steps disconnected first, no frame can reach the import while it is taken apart.
  steps_.disconnect();
  // The import first (its statements read the document): unfinished, it
  // rolls its transaction back and the writes that waited for it run.
  import_.reset();
  feed_.reset();
  listsLoaded_ = false;
  signInPassword_.clear();
  busy.release();
}

// The message goes out while busy is still held; the lock is released after the emit.
void SignInController::fail(const std::string& message) {
  signInPassword_.clear();
  failed.emit(message);
  busy.release();
}

bool SignInController::isWebPage(const std::string& answer, const pugi::xml_document& parsed) {
  auto lower = [](std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  if (lower(parsed.document_element().name()) == "html") return true;
  // A document type of HTML before whatever root follows.
  return lower(answer.substr(0, std::min<size_t>(answer.size(), 512))).find("<!doctype html") !=
         std::string::npos;
}

// Blank ends are cut and the rest must be one number to its last character: "-1" and "-1.0" are
// refusals, while "-1 x" stops strtod before the end and is not. An empty or blank answer is no
// refusal and goes on to the XML parse.
bool SignInController::isRefusal(const std::string& answer) {
  const char* ws = " \t\r\n\f\v";
  size_t b = answer.find_first_not_of(ws);
  if (b == std::string::npos) return false;
  size_t e = answer.find_last_not_of(ws);
  std::string number = answer.substr(b, e - b + 1);
  char* end = nullptr;
  double v = std::strtod(number.c_str(), &end);
  return end == number.c_str() + number.size() && v == -1.0;
}

}  // namespace quorvia
