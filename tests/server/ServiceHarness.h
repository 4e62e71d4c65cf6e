// Starts the reference service in this process on a free port with a fixture of the test's
// own, in a temporary data folder, and talks to it over HTTP.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "service/Service.h"

namespace quorvia::service::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);
std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& path);

class ServiceHarness {
 public:
  // `fixture` empty: the data folder's demo data.
  explicit ServiceHarness(const nlohmann::json& fixture,
                          const std::function<void(ServiceOptions&)>& adjust = {});
  ~ServiceHarness();

  Service& service() { return *service_; }
  int port() const { return service_->port(); }
  std::filesystem::path dataDir() const { return dir_.path() / "data"; }
  std::unique_ptr<httplib::Client> client() const;
  // The address of a courseware file of `account` (Service::filePath).
  std::string filePath(const std::string& account, const std::string& path) const {
    return service_->filePath(account, path);
  }

  // The raw answer of the sign-in post for this `obj`.
  std::string signInRaw(const nlohmann::json& obj) const;
  // obj for a name and password with the two counts and known lessons.
  static nlohmann::json signInObject(const std::string& name, const std::string& password,
                                     int arrangementCount = 10, int reviewCount = 20,
                                     const nlohmann::json& known = nlohmann::json::array());
  // Sign-in whose answer must be a well-formed feed.
  std::unique_ptr<pugi::xml_document> signIn(const nlohmann::json& obj) const;

 private:
  TempDir dir_;
  std::unique_ptr<Service> service_;
};

// One Lesson element of a feed as the tests look at it.
struct FeedLesson {
  int type = 0;
  int id = 0;
  pugi::xml_node node;
};
std::vector<FeedLesson> feedLessons(const pugi::xml_document& doc);
// Every file address in a feed with the size it announces (-1 for portraits, which have none).
std::vector<std::pair<std::string, long long>> feedFiles(const pugi::xml_document& doc);
// Path part of an absolute http://host:port/... address.
std::string pathOf(const std::string& url);

}  // namespace quorvia::service::testing
