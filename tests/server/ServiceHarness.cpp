/*
 * Runs a real Service inside the test process and turns its HTTP answers into values a test can
 * compare. The constructor writes the fixture into a temporary folder and starts the service
 * there; client() then connects to the port the service got. A sign-in goes from signInObject to
 * signInRaw, which posts it as the form field obj, and signIn parses the XML that comes back for
 * feedLessons and feedFiles to walk. A FeedLesson holds a node handle into that document, so the
 * document must outlive the lessons taken from it.
 */
#include "ServiceHarness.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <iterator>

namespace quorvia::service::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array, not a
  // pointer to a literal.
  char pattern[] = "/tmp/quorvia-service-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  path_ = made ? made : "/tmp/quorvia-service-test-fallback";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
  return out;
}

ServiceHarness::ServiceHarness(const nlohmann::json& fixture,
                               const std::function<void(ServiceOptions&)>& adjust) {
  ServiceOptions o;
  // Port 0 asks the system for a free port, so several harnesses can run at once; port() has the
  // real number after start.
  o.port = 0;
  // dataDir() in the header builds this same path on its own, so the two must change together.
  o.dataDir = dir_.path() / "data";
  o.prewarm = false;
  o.renderThreads = 2;
  o.pwhashOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
  o.pwhashMemLimit = crypto_pwhash_MEMLIMIT_MIN;
  if (!fixture.is_null()) {
    o.fixture = dir_.path() / "fixture.json";
    writeFile(o.fixture, fixture.dump());
  }
  // Runs after the defaults above, so a test can override them, for example to put back a
  // realistic hashing cost.
  if (adjust) adjust(o);
  service_ = std::make_unique<Service>(o);
  std::string error;
  EXPECT_TRUE(service_->start(error)) << error;
}

// Members are destroyed in reverse order, so service_ is gone before dir_ removes the folder it
// works in.
ServiceHarness::~ServiceHarness() { service_->stop(); }

std::unique_ptr<httplib::Client> ServiceHarness::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port());
  c->set_read_timeout(20, 0);
  return c;
}

nlohmann::json ServiceHarness::signInObject(const std::string& name, const std::string& password,
                                            int arrangementCount, int reviewCount,
                                            const nlohmann::json& known) {
  return {{"user",
           {{"name", name},
            {"password", password},
            {"lessonArrangementCount", arrangementCount},
            {"lessonReviewCount", reviewCount}}},
          {"lessons", known}};
}

std::string ServiceHarness::signInRaw(const nlohmann::json& obj) const {
  auto res = client()->Post("/consul/local/login", httplib::Params{{"obj", obj.dump()}});
  if (!res) return "<no answer>";
  return res->body;
}

std::unique_ptr<pugi::xml_document> ServiceHarness::signIn(const nlohmann::json& obj) const {
  auto doc = std::make_unique<pugi::xml_document>();
  const std::string body = signInRaw(obj);
  auto parsed = doc->load_string(body.c_str());
  EXPECT_TRUE(parsed) << parsed.description() << "\n" << body.substr(0, 300);
  return doc;
}

std::vector<FeedLesson> feedLessons(const pugi::xml_document& doc) {
  std::vector<FeedLesson> out;
  // pugixml gives an empty node for a missing child, so a feed without Lessons yields an empty
  // list.
  for (auto n : doc.document_element().child("Lessons").children("Lesson")) {
    out.push_back({n.attribute("type").as_int(), n.child("Id").text().as_int(), n});
  }
  return out;
}

std::vector<std::pair<std::string, long long>> feedFiles(const pugi::xml_document& doc) {
  std::vector<std::pair<std::string, long long>> out;
  for (const auto& l : feedLessons(doc)) {
    auto icon = l.node.child("Teacher").child("IconUrl").text();
    if (icon && std::string(icon.get()).size() > 0) out.emplace_back(icon.get(), -1);
    for (auto pdf : l.node.child("Course").child("Resources").children("Pdf")) {
      for (auto img : pdf.child("Images").children("Image")) {
        out.emplace_back(img.child("Url").text().get(), img.child("Size").text().as_llong());
      }
    }
    for (auto s : l.node.child("Resources").children("Sound")) {
      out.emplace_back(s.child("Url").text().get(), s.child("Size").text().as_llong());
    }
  }
  return out;
}

std::string pathOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  // Searching from behind the "://" skips its own slashes: host h:80 followed by /a/b gives
  // "/a/b", and a bare h:80 gives "/".
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace quorvia::service::testing
