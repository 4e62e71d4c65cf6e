// The reference tutoring service: sign-in with the lesson feed, the update document, usage
// records, registration, and the files the feed names, over HTTP on cpp-httplib.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/AttemptThrottle.h"
#include "service/DateText.h"
#include "service/FaultPlan.h"
#include "service/Model.h"
#include "service/RequestGate.h"

namespace quorvia::service {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8765;  // 0: any free port
  // What the addresses in answers start with ("https://lessons.example.org"); empty: the
  // address listened on, which only a loopback `host` may leave to the service.
  std::string publicUrl;
  // Both set: clients speak HTTPS, with this certificate (PEM, its chain after it) and key.
  std::string tlsCert;
  std::string tlsKey;
  std::filesystem::path dataDir = "quorvia-service-data";
  std::filesystem::path fixture;  // empty: the data folder's own (demo) data
  std::string guestUser = "guest";
  std::string guestPassword = "guest2026";
  std::string updateVersion = "1.04";
  std::string updateUrl;   // empty: this service's /download/quorvia-<version>.apk
  int throttleKBps = 0;    // 0: files at full speed
  bool control = true;     // the /control/... endpoints
  bool prewarm = true;     // draw the pictures of the data in the background after start
  bool feedCache = true;   // keep each lesson's piece of the feed, and whole answers
  bool resetDemo = false;  // make the demo data again even if the folder has it
  bool logRequests = false;
  std::optional<LocalTime> now;           // the service's clock starts here instead of the system's
  unsigned long long pwhashOpsLimit = 0;  // 0: libsodium's interactive limits
  size_t pwhashMemLimit = 0;
  int renderThreads = 0;  // 0: one per core, at most 8
  GateLimits gate;        // how long and how large a request may be, how many at once
  // Failed sign-ins of one account from one address, and registrations from one address.
  ThrottleLimits signInThrottle;
  ThrottleLimits registrationThrottle;
};

// Whether `host` is a loopback address (127.x.x.x, ::1, localhost).
bool isLoopbackHost(const std::string& host);
// Checks a --public-url ("http[s]://host[:port][/prefix]") and drops a trailing slash; false
// and `error` when it is not such an address.
bool normalizePublicUrl(std::string& url, std::string& error);

class Service {
 public:
  explicit Service(ServiceOptions options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Reads the fixture or the data folder's model, making the demo data in a fresh folder.
  bool load(std::string& error);
  // load() when not done yet, then binds and serves on a thread of its own.
  bool start(std::string& error);
  void stop();

  int port() const;
  std::string baseUrl() const;  // what the addresses in answers start with
  // "/files/<token>/<path>" of a courseware file of `account`, `path` as the token covers it
  // ("course/9/deck/1.png", "lesson/1/rec.mp3"; names that need no percent-encoding).
  std::string filePath(const std::string& account, const std::string& path) const;
  const ServiceOptions& options() const;

  // Name and password of every account that signs in with a password the service knows,
  // the guest account last.
  std::vector<std::pair<std::string, std::string>> accounts() const;
  ServiceModel model() const;

  // Changes as the service's staff would make them. `account` is an account name or the
  // guest user name. A touched lesson gets a new last-update time (later than the old one
  // by at least two seconds, so the app sees the change).
  bool touchLesson(const std::string& account, int lessonId,
                   std::optional<std::string> remark = std::nullopt,
                   std::optional<int> state = std::nullopt);
  bool removeLesson(const std::string& account, int lessonId);
  bool addLesson(const std::string& account, LessonInfo lesson);
  void setUpdate(const std::string& version, const std::string& url);
  void addFaultRule(const FaultPlan::Rule& rule);
  void clearFaults();
  // Answers every registration with `answer` until called with "".
  void forceRegistrationAnswer(const std::string& answer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvia::service
