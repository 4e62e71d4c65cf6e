// HTTPS: the service with a self-signed certificate made for the test, a client that trusts
// only that certificate, and clients that speak plain HTTP to it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ServiceHarness.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

// A self-signed certificate for 127.0.0.1 and its key, made by the openssl program.
bool makeCertificate(const std::filesystem::path& dir, const std::string& name) {
  const std::string cert = (dir / (name + ".pem")).string();
  const std::string key = (dir / (name + ".key")).string();
  // Both paths sit in single quotes so that spaces in them survive the shell; a quote character in
  // a path would break the command. -nodes leaves the key without a passphrase, and the address is
  // given as an IP subject alternative name because the client connects by address, not by host
  // name.
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  // The program's output is discarded, so a missing openssl and a refused option look the same
  // here: a nonzero status, returned as false.
  return std::system(command.c_str()) == 0;
}

json tlsFixture() {
  return json::parse(R"({"accounts": [{"name": "alice", "password": "pw", "lessons": [
      {"id": 1, "startsIn": -60,
       "recordings": [{"name": "rec", "size": 300000}]}]}]})");
}

// The key pairs are made once and shared by the tests of the suite: "a" is the one served and
// trusted, "b" only lends a key that does not belong to a's certificate.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys = new TempDir;
    ASSERT_TRUE(makeCertificate(keys->path(), "a"));
    ASSERT_TRUE(makeCertificate(keys->path(), "b"));
  }
  static void TearDownTestSuite() {
    delete keys;
    keys = nullptr;
  }
  // Static, like `keys`, so that the options lambda below can call it without capturing the
  // fixture. Valid only between the suite's set-up and tear-down.
  static std::string file(const std::string& name) { return (keys->path() / name).string(); }

  std::unique_ptr<httplib::SSLClient> client(int port) const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    // The self-signed certificate acts as its own authority, so verification succeeds only against
    // a server presenting a.pem.
    c->set_ca_cert_path(file("a.pem").c_str());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(20, 0);
    return c;
  }

  static TempDir* keys;
};

TempDir* TlsTest::keys = nullptr;

TEST_F(TlsTest, SignInAndFilesOverHttps) {
  ServiceHarness harness(tlsFixture(), [](ServiceOptions& o) {
    o.tlsCert = file("a.pem");
    o.tlsKey = file("a.key");
  });
  const std::string base = "https://127.0.0.1:" + std::to_string(harness.port());
  EXPECT_EQ(harness.service().baseUrl(), base);
  auto c = client(harness.port());
  auto res = c->Post("/consul/local/login",
                     httplib::Params{{"obj", ServiceHarness::signInObject("alice", "pw").dump()}});
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(res->body.c_str()));
  auto files = feedFiles(doc);
  // Stops the test here on a different count, as files[0] is read next.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, base + harness.filePath("alice", "lesson/1/rec.mp3"));

  auto rec = c->Get(pathOf(files[0].first).c_str());
  ASSERT_TRUE(rec) << httplib::to_string(rec.error());
  EXPECT_EQ(rec->status, 200);
  EXPECT_EQ(rec->body.size(), 300000u);
  // An open-ended range from 299000 of 300000 bytes: the last 1000 are expected.
  auto tail = c->Get(pathOf(files[0].first).c_str(), {{"Range", "bytes=299000-"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, rec->body.substr(299000));

  // Plain HTTP on the TLS port gets no answer, and the service goes on serving.
  auto plain = harness.client();
  // Bounds the wait should the server keep the connection open in silence.
  plain->set_read_timeout(5, 0);
  auto refused = plain->Get("/");
  // A missing result passes, and so does any status but 200.
  EXPECT_TRUE(!refused || refused->status != 200);
  auto again = c->Get("/");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "quorvia-service\n");
}

TEST_F(TlsTest, AKeyOfAnotherCertificateIsRefusedAtStart) {
  TempDir dir;
  ServiceOptions o;
  o.port = 0;
  o.dataDir = dir.path() / "data";
  o.prewarm = false;
  o.tlsCert = file("a.pem");
  o.tlsKey = file("b.key");
  Service service(o);
  std::string error;
  EXPECT_FALSE(service.start(error));
  EXPECT_NE(error.find("b.key"), std::string::npos) << error;
  // `error` is reused, but the two key names differ, so the earlier message about b.key cannot
  // satisfy the last check.
  o.tlsKey = file("missing.key");
  Service missing(o);
  EXPECT_FALSE(missing.start(error));
  EXPECT_NE(error.find("missing.key"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvia::service::testing
