#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support/ServerThread.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <fstream>

#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"
#include "runtime/testing/Harness.h"

namespace {

using namespace std::chrono_literals;

// A cpp-httplib server on 127.0.0.1, on a free port, in a thread of the test.
class TestServer {
 public:
  // The members are initialised in the order they are declared, not as listed here: server_ comes
  // before http, so the reference binds to an object that is already owned. Keep that order when
  // moving members.
  explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                      std::string scheme = "http")
      : server_(std::move(server)), http(*server_), scheme_(std::move(scheme)) {}

  // Returns void because ASSERT_GT needs it. A failed assertion leaves this function but not the
  // caller, which would go on with port 0.
  void start() {
    port_ = thread_.start(http);
    ASSERT_GT(port_, 0);
  }
  // Stops the thread in the destructor's body, while server_ still exists; the members are
  // destroyed after it.
  ~TestServer() { thread_.stop(); }
  // Joins the path on unescaped, so it has to begin with a slash, and spaces or Chinese characters
  // reach the client raw. The port is 0 until start() has run.
  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;

 public:
  httplib::Server& http;

 private:
  std::string scheme_;
  int port_ = 0;
  quorvia::testsupport::ServerThread thread_;
};

// A self-signed certificate for 127.0.0.1, made afresh for each test, and
// written to a PEM file for the client to trust.
class TestCertificate {
 public:
  // Fills in every field and extension first and signs last, because the signature covers the
  // content as it stands at that moment.
  TestCertificate() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, the one that may carry
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so a small step of the clock does not make a
    // fresh certificate "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // This name still belongs to the certificate, so it is not freed here. Setting the same name
    // as issuer below is what makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate stands as both issuer and subject for the extensions built from this
    // context.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // A client that connects to an IP address checks it against the IP entry of the alternative
    // names. CA:TRUE lets the same certificate serve as the authority that vouches for it.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // The certificate takes a copy, so the extension is freed right after; -1 appends it at the
      // end.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    // The process id keeps test programs that run side by side apart. Two certificates alive in
    // one process would share this path, so make one at a time.
    path = std::filesystem::temp_directory_path() /
           ("quorvia-net-test-" + std::to_string(::getpid()) + ".pem");
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~TestCertificate() {
    std::filesystem::remove(path);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::filesystem::path path;
};

// What one transfer reported, in order.
struct Record {
  // Pairs of bytes loaded and total bytes, in the order they were reported.
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  std::vector<uint8_t> body;
  std::string error;
  // Counters rather than flags, so that a second completion or error shows up in a test instead of
  // vanishing.
  int completes = 0;
  int errors = 0;
  bool progressAfterEnd = false;

  bool ended() const { return completes + errors > 0; }
  std::string text() const { return std::string(body.begin(), body.end()); }

  // The callbacks hold a pointer to this Record. It must stay where it is and live for as long as
  // the transfer can still call back.
  rt::HttpCallbacks callbacks() {
    rt::HttpCallbacks cb;
    cb.onProgress = [this](uint64_t loaded, uint64_t total) {
      // Looks at the counters before storing the report, so progress that comes after a completion
      // or an error leaves a mark.
      if (ended()) progressAfterEnd = true;
      progress.emplace_back(loaded, total);
    };
    cb.onComplete = [this](std::vector<uint8_t> b) {
      ++completes;
      body = std::move(b);
    };
    cb.onError = [this](std::string reason) {
      ++errors;
      error = std::move(reason);
    };
    return cb;
  }
};

// Drives the client as the frame loop does until the condition holds or the
// time is up.
bool pumpUntil(rt::HttpClient& client, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 30000ms) {
  // The condition is tested before the first poll, so one that already holds returns true without
  // touching the client. The limit is looked at between polls; a poll that blocks is not
  // interrupted.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    client.poll();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Polls for the whole span whatever happens. Tests use it after a transfer has ended or been
// cancelled, to give a stray callback time to show itself.
void pumpFor(rt::HttpClient& client, std::chrono::milliseconds span) {
  auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    client.poll();
    std::this_thread::sleep_for(1ms);
  }
}

// The same length gives the same bytes every time, and a shorter result is the beginning of a
// longer one. A test that needs different content must therefore change more than the length.
std::string patterned(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& c : s) {
    // The product wraps around in 32 bits, which is well defined for unsigned numbers. The byte is
    // taken from bit 16 up because the lowest bits of such a generator repeat after a short cycle.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind() lets the system pick a free one; getsockname() then reads
    // back which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  // The socket stays open until here, which keeps the port taken, so no other program can start
  // listening on it during the test.
  ~RefusingPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Handlers and tests share the members below. The client is declared last and so destroyed first:
// its transfers are gone before the server stops.
class HttpClientTest : public ::testing::Test {
 protected:
  // Each route stands for one way a server can behave: whole, chunked, cut short, slow,
  // redirecting, failing or endless. All of these are registered before the server starts.
  void SetUp() override {
    server.http.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      // Keeps the fields of the latest post alone. The container is a multimap, so a name sent
      // twice would be seen twice.
      received.clear();
      for (const auto& [k, v] : req.params) received.emplace(k, v);
      contentType = req.get_header_value("Content-Type");
      res.set_content("已收到 ok", "text/plain; charset=utf-8");
    });
    server.http.Get("/data", [this](const httplib::Request&, httplib::Response& res) {
      // The provider is called again and again, with a growing offset, until the announced length
      // is sent. Pieces of at most 16 KB spread the 300 KB over many writes, so the client has
      // progress to report.
      res.set_content_provider(payload.size(), "application/octet-stream",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 size_t n = std::min<size_t>(length, 16 * 1024);
                                 sink.write(payload.data() + offset, n);
                                 return true;
                               });
    });
    server.http.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            // No length is announced here, so done() has to mark the end of the body; without it
            // the client could not tell a finished answer from a broken one.
            if (offset >= payload.size()) {
              sink.done();
              return true;
            }
            size_t n = std::min<size_t>(payload.size() - offset, 20 * 1024);
            sink.write(payload.data() + offset, n);
            return true;
          });
    });
    // Announces the whole payload but gives up after a part of it.
    server.http.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(payload.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first call sends 1000 of the 307200 announced bytes; the
                                 // second has offset 1000 and returns false, which breaks the
                                 // connection off.
                                 if (offset > 0) return false;
                                 sink.write(payload.data(), 1000);
                                 return true;
                               });
    });
    server.http.Get("/cut-chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](size_t offset, httplib::DataSink& sink) {
                                         // Ends without done(), so the closing chunk is never
                                         // sent. That is the one sign of a cut the client gets, as
                                         // there is no length to compare with.
                                         if (offset > 0) return false;
                                         sink.write(payload.data(), 1000);
                                         return true;
                                       });
    });
    // Trickles the payload slowly, for cancelling mid-way.
    server.http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(payload.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Sends 1000 bytes about every 10 ms, which leaves a test several
                                 // hundred milliseconds to step in. The call at offset 40000 still
                                 // writes and then returns false, so at most 41000 bytes go out
                                 // and this path never completes by itself.
                                 std::this_thread::sleep_for(10ms);
                                 if (!sink.is_writable()) return false;
                                 sink.write(payload.data() + offset, 1000);
                                 return offset < 40 * 1000;  // bounded, whatever happens
                               });
    });
    server.http.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/data");
    });
    server.http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // A sign-in post sent on to another address.
    server.http.Post("/form-moved", [](const httplib::Request&, httplib::Response& res) {
      // Status 307 asks for the post to be repeated with its body. A client that followed it would
      // reach /form and succeed, so an error proves that it did not follow.
      res.set_redirect("/form", 307);
    });
    // /hop/N redirects N times before the data.
    server.http.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // Counts down to the data: /hop/3 goes to /hop/2, /hop/1 and then /data, which makes three
      // redirects.
      int n = std::stoi(req.matches[1].str());
      res.set_redirect(n <= 1 ? "/data" : "/hop/" + std::to_string(n - 1));
    });
    // An answer without end (bounded here by the client's limit or 64 MB).
    server.http.Post("/endless", [](const httplib::Request&, httplib::Response& res) {
      // The block is captured by value because the provider runs after this handler has returned.
      // At 64 KB a call, the end at 64 MB would come after 1024 blocks.
      res.set_chunked_content_provider("text/plain", [block = std::string(64 * 1024, 'x')](
                                                         size_t offset, httplib::DataSink& sink) {
        if (offset >= (size_t{64} << 20)) {
          sink.done();
          return true;
        }
        return sink.write(block.data(), block.size());
      });
    });
    // Takes a moment, counting how many run at once.
    server.http.Get(R"(/lane/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        laneLog.push_back(req.path);
      }
      laneMost = std::max(laneMost.load(), ++laneInFlight);
      // Keeps the request in flight for a moment, so that a second one running beside it would
      // overlap and lift laneMost above 1.
      std::this_thread::sleep_for(5ms);
      res.set_content("file " + req.matches[1].str(), "text/plain");
      --laneInFlight;
    });
    server.http.Get(R"(/files/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      // Sends back the path as the server decoded it, which shows whether the client's escaping
      // survives the round trip.
      res.set_content(req.path, "text/plain");
    });
    server.start();
  }

  // 307200 bytes, well over a single piece of any provider above. Handlers read it from the
  // server's threads without the lock, so it must not change while a transfer runs.
  std::string payload = patterned(300 * 1024);
  TestServer server;
  std::mutex mutex;
  std::multimap<std::string, std::string> received;
  std::string contentType;
  std::vector<std::string> laneLog;
  // The number of lane requests being answered right now, and the highest that number has been.
  std::atomic<int> laneInFlight{0}, laneMost{0};
  rt::HttpClient client;
};

// The names and values hold the characters a form encoding gives a meaning to (&, =, +, % and
// space) as well as Chinese text and quotes. The server decodes them, so a missing or doubled
// escape would make the two maps differ.
TEST_F(HttpClientTest, FormPostArrivesIntact) {
  rt::FormFields fields = {
      {"obj", R"({"userName":"张三","pw":"a&b=c d"})"}, {"名 字", "a=b&c d+e%20"}, {"empty", ""}};
  Record r;
  auto t = client.post(server.url("/form"), fields, r.callbacks());
  // The transfer counts as active as soon as post() returns, before any poll.
  EXPECT_EQ(client.active(), 1u);
  ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
  EXPECT_EQ(r.errors, 0) << r.error;
  EXPECT_EQ(r.text(), "已收到 ok");
  EXPECT_EQ(client.active(), 0u);
  // The handler wrote these fields on a server thread, so they are read under the same lock.
  std::lock_guard lock(mutex);
  EXPECT_EQ(received, (std::multimap<std::string, std::string>(fields.begin(), fields.end())));
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, EmptyFormPostIsAnswered) {
  Record r;
  auto t = client.post(server.url("/form"), {}, r.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
  EXPECT_EQ(r.completes, 1) << r.error;
  std::lock_guard lock(mutex);
  EXPECT_TRUE(received.empty());
}

// Runs every kind of failure through the same checks: exactly one error with a reason, no
// completion, and nothing left active.
TEST_F(HttpClientTest, FailuresReachOnErrorOnly) {
  RefusingPort refusing;
  std::string refused = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/form";
  // Points at the port of the plain server, so the connection succeeds and it is the TLS handshake
  // that fails.
  std::string tls = "https://127.0.0.1:" + std::to_string(server.port()) + "/data";
  struct Case {
    const char* what;
    std::string url;
    bool post;
  };
  const Case cases[] = {
      {"refused post", refused, true},
      {"refused download", refused, false},
      {"404 post", server.url("/nowhere"), true},
      {"404 download", server.url("/nowhere"), false},
      {"500", server.url("/status/500"), false},
      {"cut with a length", server.url("/cut"), false},
      {"cut while chunked", server.url("/cut-chunked"), false},
      {"https to a plain server", tls, false},
      {"other scheme", "file:///etc/passwd", false},
      {"redirect to another scheme", server.url("/to-file"), false},
      {"redirected post", server.url("/form-moved"), true},
      {"four redirects", server.url("/hop/4"), false},
      {"an answer without end kept in memory", server.url("/endless"), true},
      {"no address", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    std::unique_ptr<rt::HttpTransfer> t;
    if (c.post) {
      t = client.post(c.url, {{"a", "b"}}, r.callbacks());
    } else {
      t = client.download(c.url, r.callbacks());
    }
    EXPECT_FALSE(r.ended());  // failures too arrive from poll(), never from the call
    ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    // Polls on a little after the end, so that a second error or a late completion would still be
    // counted by the checks below.
    pumpFor(client, 5ms);
    EXPECT_EQ(r.completes, 0);
    EXPECT_EQ(r.errors, 1);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(client.active(), 0u);
  }
}

TEST_F(HttpClientTest, DownloadReportsRisingProgressAndExactBytes) {
  Record r;
  auto t = client.download(server.url("/data"), r.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
  ASSERT_EQ(r.completes, 1) << r.error;
  EXPECT_TRUE(t->finished());
  EXPECT_EQ(r.body, std::vector<uint8_t>(payload.begin(), payload.end()));
  ASSERT_FALSE(r.progress.empty());
  EXPECT_FALSE(r.progressAfterEnd);
  // Starting from zero with a strict comparison means that the first report must already carry
  // bytes and that no report may repeat the one before.
  uint64_t previous = 0;
  for (auto [loaded, total] : r.progress) {
    EXPECT_GT(loaded, previous);
    EXPECT_EQ(total, payload.size());
    previous = loaded;
  }
  EXPECT_EQ(r.progress.back().first, payload.size());
}

// A chunked answer does not say how long it is. The client then reports a total of 0 in every
// report, while the loaded count still climbs to the full 307200 bytes.
TEST_F(HttpClientTest, DownloadWithoutLengthShowsTotalZero) {
  Record r;
  auto t = client.download(server.url("/chunked"), r.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
  ASSERT_EQ(r.completes, 1) << r.error;
  EXPECT_EQ(r.text(), payload);
  ASSERT_FALSE(r.progress.empty());
  for (auto [loaded, total] : r.progress) EXPECT_EQ(total, 0u);
  EXPECT_EQ(r.progress.back().first, payload.size());
}

// /hop/3 sits exactly on the limit of three redirects; the failure cases above use /hop/4 for the
// other side of it.
TEST_F(HttpClientTest, DownloadsFollowUpToThreeRedirects) {
  for (const char* path : {"/moved", "/hop/3"}) {
    SCOPED_TRACE(path);
    Record r;
    auto t = client.download(server.url(path), r.callbacks());
    ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    ASSERT_EQ(r.completes, 1) << r.error;
    EXPECT_EQ(r.text(), payload);
  }
}

// The address is handed over raw, so the client itself must escape the space and the Chinese
// characters for the request line.
TEST_F(HttpClientTest, AddressWithSpacesAndChineseIsFetched) {
  Record r;
  auto t = client.download(server.url("/files/课件 1.mp3"), r.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
  ASSERT_EQ(r.completes, 1) << r.error;
  EXPECT_EQ(r.text(), "/files/课件 1.mp3");
}

TEST_F(HttpClientTest, CancelledTransfersNeverCallBack) {
  Record before, midway;
  auto early = client.download(server.url("/data"), before.callbacks());
  // Cancelled before the first poll, so whatever the transfer may have received by then must never
  // reach its callbacks.
  early->cancel();
  EXPECT_TRUE(early->finished());

  auto slow = client.download(server.url("/slow"), midway.callbacks());
  // Waiting for a first report makes sure the transfer is really under way, and not still
  // connecting, when it is cancelled.
  ASSERT_TRUE(pumpUntil(client, [&] { return !midway.progress.empty(); }));
  slow->cancel();
  slow->cancel();  // twice is harmless
  size_t seen = midway.progress.size();
  EXPECT_EQ(client.active(), 0u);
  // The slow route would send about ten more pieces in this time, so a cancel that did not hold
  // would show as further progress.
  pumpFor(client, 100ms);

  EXPECT_TRUE(before.progress.empty());
  EXPECT_FALSE(before.ended());
  EXPECT_EQ(midway.progress.size(), seen);
  EXPECT_FALSE(midway.ended());
}

// Checks that the client copes with its set of transfers changing while poll() is calling back:
// one transfer cancels itself, another cancels a neighbour and starts a new one.
TEST_F(HttpClientTest, CallbacksMayStartAndCancelTransfers) {
  Record self, victim, follow;
  std::shared_ptr<rt::HttpTransfer> selfTransfer, victimTransfer, followTransfer;

  // Cancels itself at its first progress report.
  rt::HttpCallbacks cb = self.callbacks();
  // Keeps the Record's own callback before it is replaced; the new one captures this copy by value
  // and calls it first.
  auto record = cb.onProgress;
  cb.onProgress = [&, record](uint64_t loaded, uint64_t total) {
    record(loaded, total);
    // The handle is already assigned when this runs, since callbacks come from poll() and not from
    // within download().
    selfTransfer->cancel();
  };
  selfTransfer = client.download(server.url("/slow"), cb);

  victimTransfer = client.download(server.url("/slow"), victim.callbacks());

  // On completion starts another transfer and cancels the victim.
  rt::HttpCallbacks starter;
  bool started = false;
  starter.onComplete = [&](std::vector<uint8_t>) {
    // The victim is on the slow route and the post is short, so the victim is still running when
    // it is cancelled from here.
    victimTransfer->cancel();
    followTransfer = client.download(server.url("/data"), follow.callbacks());
    started = true;
  };
  auto starterTransfer = client.post(server.url("/form"), {{"k", "v"}}, starter);

  ASSERT_TRUE(pumpUntil(client, [&] { return follow.ended() && !self.progress.empty(); }));
  pumpFor(client, 20ms);
  EXPECT_TRUE(started);
  // Exactly one report: the cancel made inside the first must hold back any that were due after
  // it.
  EXPECT_EQ(self.progress.size(), 1u);
  EXPECT_FALSE(self.ended());
  EXPECT_FALSE(victim.ended());
  EXPECT_EQ(follow.completes, 1) << follow.error;
  EXPECT_EQ(follow.text(), payload);
  EXPECT_EQ(client.active(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientAbandonsTransfersSilently) {
  Record r;
  // Declared outside the inner block, so the handle is still there after its client has been
  // destroyed.
  std::shared_ptr<rt::HttpTransfer> t;
  {
    rt::HttpClient local;
    t = local.download(server.url("/slow"), r.callbacks());
    ASSERT_TRUE(pumpUntil(local, [&] { return !r.progress.empty(); }));
  }
  // Destroying the client ends the transfer for good, but without a callback: the Record sees
  // neither a completion nor an error.
  EXPECT_TRUE(t->finished());
  t->cancel();  // the handle outlives its client
  EXPECT_FALSE(r.ended());
}

// Downloads into files below a storage folder.
class HttpFileTest : public HttpClientTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as it registers the routes and starts the server these tests
    // download from.
    HttpClientTest::SetUp();
    folder = rt::testing::makeTempDir("quorvia-http-files-");
  }
  void TearDown() override { rt::testing::removeTree(folder); }

  // The target is given as a folder and a path below it, not as one joined path, so the client can
  // check each step on the way; the case with a symbolic link relies on that. Lane 0 is what a
  // download gets when it asks for no lane of its own.
  rt::DownloadOptions into(const std::string& relative, uint64_t lane = 0) {
    return {.file = rt::FileBelow{folder, relative}, .lane = lane};
  }
  // A file that is missing or cannot be opened reads as empty, so tests that care about its
  // presence also check the listing.
  std::string read(const std::string& relative) {
    std::ifstream in(folder + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces what the file held before. The folder it lies in must already exist, as it is not
  // created here.
  void writeFile(const std::string& relative, const std::string& bytes) {
    std::ofstream(folder + "/" + relative, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Every file below the folder, relative to it.
  std::vector<std::string> listing() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      // is_directory() follows links, so a link to a folder would be left out without the first
      // test. The iterator does not walk into such links, so nothing from their targets is listed.
      if (e.is_symlink() || !e.is_directory()) out.push_back(e.path().lexically_relative(folder));
    }
    // Directory order is not defined; sorting lets tests compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string folder;
};

TEST_F(HttpFileTest, TheFileHoldsTheServedBytesAndAppearsOnlyWhole) {
  Record r;
  bool wholeAtCompletion = false;
  rt::HttpCallbacks cb = r.callbacks();
  auto record = cb.onComplete;
  cb.onComplete = [&, record](std::vector<uint8_t> body) {
    // Reads the file inside the callback: it must already be whole under its final name when
    // completion is announced.
    wholeAtCompletion = read("h/a/data.bin") == payload;
    record(std::move(body));
  };
  auto t = client.download(server.url("/data"), into("h/a/data.bin"), cb);
  bool partial = false;
  // Runs before each poll, so the final name is looked at throughout the transfer, and any sight
  // of it with other content is remembered.
  ASSERT_TRUE(pumpUntil(client, [&] {
    if (std::filesystem::exists(folder + "/h/a/data.bin") && read("h/a/data.bin") != payload)
      partial = true;
    return r.ended();
  }));
  ASSERT_EQ(r.completes, 1) << r.error;
  EXPECT_TRUE(r.body.empty()) << "the bytes are in the file, not in memory";
  EXPECT_TRUE(wholeAtCompletion);
  EXPECT_FALSE(partial) << "nothing under the final name before it is whole";
  EXPECT_EQ(read("h/a/data.bin"), payload);
  EXPECT_EQ(listing(), (std::vector<std::string>{"h/a/data.bin"}));
  ASSERT_FALSE(r.progress.empty());
  EXPECT_EQ(r.progress.back(), std::make_pair(uint64_t{payload.size()}, uint64_t{payload.size()}));
}

TEST_F(HttpFileTest, FailedTransfersLeaveNoFile) {
  std::ofstream(folder + "/kept.bin") << "earlier whole copy";
  std::filesystem::create_directories(folder + "/h");
  // A link inside the folder that leads out of it. Following it would put the download in /tmp, so
  // the transfer has to fail instead.
  std::filesystem::create_symlink("/tmp", folder + "/h/link");
  struct Case {
    const char* what;
    std::string path;
    std::string relative;
  };
  const Case cases[] = {
      {"cut", "/cut", "cut.bin"},
      {"cut while chunked", "/cut-chunked", "chunked.bin"},
      {"404", "/nowhere", "missing.bin"},
      {"500 over an earlier copy", "/status/500", "kept.bin"},
      {"a link on the way", "/data", "h/link/data.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    auto t = client.download(server.url(c.path), into(c.relative), r.callbacks());
    ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    EXPECT_EQ(r.errors, 1);
  }
  // The link itself and the earlier copy are all that remain: no temporary files, and no new
  // content over kept.bin.
  EXPECT_EQ(listing(), (std::vector<std::string>{"h/link", "kept.bin"}));
  EXPECT_EQ(read("kept.bin"), "earlier whole copy");
  // Looks on the far side of the link, which the listing does not cover, for the temporary file a
  // followed link would have left there.
  EXPECT_FALSE(std::filesystem::exists("/tmp/data.bin.part"));
}

TEST_F(HttpFileTest, ATransferDroppedMidwayCallsNothingAndLeavesNoFile) {
  Record r;
  auto t = client.download(server.url("/slow"), into("h/slow.bin"), r.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return !r.progress.empty(); }));
  size_t seen = r.progress.size();
  // While it is being received, the download lives under its name with .part added; the final name
  // is not there yet.
  ASSERT_EQ(listing(), (std::vector<std::string>{"h/slow.bin.part"})) << "under way";
  // Dropping the handle works as a cancel. The client forgets the transfer at once, but the file
  // goes a little later, so the test waits for that.
  t.reset();
  EXPECT_EQ(client.active(), 0u);
  // The worker removes the temporary file once it hears of the drop.
  ASSERT_TRUE(pumpUntil(client, [&] { return listing().empty(); }));
  pumpFor(client, 100ms);
  EXPECT_EQ(r.progress.size(), seen);
  EXPECT_FALSE(r.ended());
  EXPECT_TRUE(listing().empty());
}

// Queues six downloads in one lane and drops number 2 while it waits. The rest must finish in the
// order 0, 1, 3, 4, 5, and the server must never see two at once or any request for 2.
TEST_F(HttpFileTest, ALaneRunsItsTransfersOneAfterAnotherInOrder) {
  const uint64_t lane = client.newLane();
  std::vector<int> order;
  std::vector<std::unique_ptr<rt::HttpTransfer>> transfers;
  for (int i = 0; i < 6; ++i) {
    rt::HttpCallbacks cb;
    cb.onComplete = [&order, i](std::vector<uint8_t>) { order.push_back(i); };
    // A failure adds -1, so it would show up in the order instead of leaving the wait below to run
    // out of time.
    cb.onError = [&order](std::string) { order.push_back(-1); };
    transfers.push_back(client.download(server.url("/lane/" + std::to_string(i)),
                                        into("lane/" + std::to_string(i), lane), cb));
  }
  // Dropped while waiting in the lane: never requested.
  transfers[2].reset();
  EXPECT_EQ(client.active(), 1u) << "a lane counts as one transfer";
  ASSERT_TRUE(pumpUntil(client, [&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5}));
  // The server's own count: it never had more than one request of this lane in hand.
  EXPECT_EQ(laneMost.load(), 1);
  std::lock_guard lock(mutex);
  EXPECT_EQ(laneLog,
            (std::vector<std::string>{"/lane/0", "/lane/1", "/lane/3", "/lane/4", "/lane/5"}));
  EXPECT_EQ(read("lane/4"), "file 4");
  EXPECT_FALSE(std::filesystem::exists(folder + "/lane/2"));
}

// A file service of our own that answers Range requests guarded by If-Range,
// and can cut the next answer after some bytes; `ranges` off makes it one
// without range support (every answer whole, 200).
class RangeServer {
 public:
  // Decides each answer from the request's headers. A range that is understood and whose If-Range
  // matches the current ETag sets the start; everything else leaves it at 0, which means the whole
  // file.
  RangeServer() {
    server.http.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
      // The answer is ours alone: cpp-httplib would otherwise cut it to the
      // asked range itself, whatever If-Range says.
      const_cast<httplib::Request&>(req).ranges.clear();
      std::lock_guard lock(mutex);
      // Logged before anything is decided, so refused and ignored ranges are in the list too.
      requests.push_back({req.get_header_value("Range"), req.get_header_value("If-Range")});
      size_t from = 0;
      const std::string range = req.get_header_value("Range");
      if (ranges && range.rfind("bytes=", 0) == 0 &&
          (!req.has_header("If-Range") || req.get_header_value("If-Range") == etag)) {
        // Reads the number up to the dash, so "bytes=81920-" gives 81920. An end position after
        // the dash would be ignored.
        from = std::stoul(range.substr(6));
      }
      res.set_header("ETag", etag);
      // No connection outlives the answer, so the server stops at once.
      res.set_header("Connection", "close");
      // No byte of the file lies at or after this position. For 204800 bytes, "bytes=204800-" is
      // already past the end, as the last byte is number 204799.
      if (from >= content.size()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(content.size()));
        return;
      }
      // For a start of 81920 in 204800 bytes the header reads "bytes 81920-204799/204800". The end
      // is inclusive, hence the minus one.
      if (from > 0) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                            std::to_string(content.size() - 1) + "/" +
                                            std::to_string(content.size()));
      }
      // The providers below run after this handler has returned and released the lock, so they
      // work on their own copies of the body and the cut.
      const std::string body = content.substr(from);
      const size_t cut = cutAfter;
      // A cut is used up by one answer, so the retry that follows is served in full. A 416 returns
      // earlier and leaves it in place.
      cutAfter = 0;
      if (!ranges) {
        // Chunked: the server's own range handling stays out of it.
        res.set_chunked_content_provider(
            "application/octet-stream", [body, cut](size_t offset, httplib::DataSink& sink) {
              // A cut of 0 means none. With a cut, the body stops there without done(), and the
              // client sees a broken chunked answer.
              size_t end = cut ? cut : body.size();
              if (offset >= end) {
                if (cut) return false;
                sink.done();
                return true;
              }
              return sink.write(body.data() + offset, std::min<size_t>(end - offset, 16384));
            });
        return;
      }
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (cut && offset >= cut) return false;
                                 size_t n = std::min<size_t>(length, 16384);
                                 // Trims the last piece so that exactly the wanted number of bytes
                                 // goes out. For 51200 that is three pieces of 16384 and one of
                                 // 2048.
                                 if (cut) n = std::min(n, cut - offset);
                                 return sink.write(body.data() + offset, n);
                               });
    });
    server.start();
  }
  std::string url() { return server.url("/file"); }
  std::vector<std::pair<std::string, std::string>> seen() {
    // Hands out a copy made under the lock, as a handler may add to the list on another thread.
    std::lock_guard lock(mutex);
    return requests;
  }

  TestServer server;
  std::mutex mutex;
  std::string content = patterned(200 * 1024);
  std::string etag = "\"v1\"";
  bool ranges = true;
  size_t cutAfter = 0;  // the next answer stops after this many bytes of its body
  std::vector<std::pair<std::string, std::string>> requests;  // Range, If-Range
};

class HttpResumeTest : public HttpFileTest {
 protected:
  // Runs one attempt to its end, good or bad, and returns what it reported. The callbacks point at
  // the local Record, which is why the transfer must have ended before the Record is handed back.
  Record fetch(RangeServer& files, rt::DownloadOptions options) {
    Record r;
    auto t = client.download(files.url(), options, r.callbacks());
    EXPECT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    pumpFor(client, 5ms);
    return r;
  }
  // Names the same target each time, so a second attempt finds what the first one left behind.
  rt::DownloadOptions resumable() {
    auto o = into("h/rec.mp3");
    o.resume = true;
    return o;
  }
};

// The first answer breaks off after 81920 of 204800 bytes. The second attempt asks for the rest,
// guarded by the stored ETag, and joins it to the part.
TEST_F(HttpResumeTest, ACutDownloadAsksForTheRestAndEndsWhole) {
  RangeServer files;
  files.cutAfter = 80 * 1024;
  Record first = fetch(files, resumable());
  EXPECT_EQ(first.errors, 1);
  // The part stays, with a small file beside it holding the version it belongs to. Both must be
  // gone once the download is whole.
  EXPECT_EQ(listing(), (std::vector<std::string>{"h/rec.mp3.part", "h/rec.mp3.part.tag"}));
  // Compared inside EXPECT_TRUE so that a mismatch does not print 80 KB of binary data.
  EXPECT_TRUE(read("h/rec.mp3.part") == files.content.substr(0, 80 * 1024));

  Record second = fetch(files, resumable());
  ASSERT_EQ(second.completes, 1) << second.error;
  EXPECT_TRUE(read("h/rec.mp3") == files.content);
  EXPECT_EQ(listing(), (std::vector<std::string>{"h/rec.mp3"}));
  ASSERT_EQ(files.seen().size(), 2u);
  EXPECT_EQ(files.seen()[0], std::make_pair(std::string(), std::string()));
  EXPECT_EQ(files.seen()[1], std::make_pair(std::string("bytes=81920-"), files.etag));
  // Progress goes on from the part: the whole file's bytes out of its size.
  ASSERT_FALSE(second.progress.empty());
  // The first report of the second attempt already counts the 81920 bytes on disk, so a progress
  // bar does not fall back to zero.
  EXPECT_GT(second.progress.front().first, 80u * 1024);
  EXPECT_EQ(second.progress.back(), std::make_pair(uint64_t{200 * 1024}, uint64_t{200 * 1024}));
}

// Both rounds ask for the rest but get a 200 with the whole file: once because If-Range no longer
// matches, once because ranges are ignored. The client must then drop the old part instead of
// appending to it.
TEST_F(HttpResumeTest, AChangedFileOrAServiceWithoutRangesStartsAgainFromNothing) {
  for (bool changed : {true, false}) {
    SCOPED_TRACE(changed ? "the file changed" : "no range support");
    RangeServer files;
    files.ranges = changed;
    files.cutAfter = 50 * 1024;
    EXPECT_EQ(fetch(files, resumable()).errors, 1);
    ASSERT_EQ(read("h/rec.mp3.part").size(), 50u * 1024);
    if (changed) {
      // Leaving out the first 7 bytes shifts the whole pattern. Without that, the new content
      // would begin like the old, and a wrongly kept part would go unnoticed.
      files.content = patterned(120 * 1024).substr(7) + "new";
      files.etag = "\"v2\"";
    }
    Record again = fetch(files, resumable());
    ASSERT_EQ(again.completes, 1) << again.error;
    EXPECT_EQ(read("h/rec.mp3").size(), files.content.size());
    EXPECT_TRUE(read("h/rec.mp3") == files.content);
    EXPECT_EQ(listing(), (std::vector<std::string>{"h/rec.mp3"}));
    EXPECT_EQ(files.seen().back().first, "bytes=51200-") << "asked for the rest";
    // Clears the target so the second round starts with nothing, as the first one did.
    std::filesystem::remove(folder + "/h/rec.mp3");
  }
}

TEST_F(HttpResumeTest, APartAsLongAsTheFileOrLongerFetchesTheFileAgainWhole) {
  // A part whose last bytes came in while its transfer was stopped, or one
  // longer than the file: the range reaches past the end (416).
  for (size_t extra : {size_t{0}, size_t{1000}}) {
    SCOPED_TRACE(extra);
    RangeServer files;
    files.cutAfter = 80 * 1024;
    EXPECT_EQ(fetch(files, resumable()).errors, 1);
    // Swaps in a longer part but leaves its version file from the cut download, so the client
    // still takes it for one it can continue.
    writeFile("h/rec.mp3.part", files.content + std::string(extra, 'x'));

    Record again = fetch(files, resumable());
    ASSERT_EQ(again.completes, 1) << again.error;
    EXPECT_TRUE(read("h/rec.mp3") == files.content);
    EXPECT_EQ(listing(), (std::vector<std::string>{"h/rec.mp3"}));
    // The cut download, the range that was refused with 416, and a plain request from the start.
    // The last two belong to one attempt: the client recovers without reporting an error.
    ASSERT_EQ(files.seen().size(), 3u);
    EXPECT_EQ(files.seen()[1].first, "bytes=" + std::to_string(files.content.size() + extra) + "-");
    EXPECT_EQ(files.seen()[2], std::make_pair(std::string(), std::string())) << "from the start";
    std::filesystem::remove(folder + "/h/rec.mp3");
  }
}

TEST_F(HttpResumeTest, APartStaysForTheNextAttemptOnlyWhenItCanBeContinued) {
  RangeServer files;
  // Stopped midway: the part stays for the next attempt.
  files.cutAfter = 0;
  {
    Record r;
    auto o = resumable();
    server.http.Get("/slow-file", [&](const httplib::Request&, httplib::Response& res) {
      // The version that makes this part worth keeping. The /cut route used further down sends
      // none.
      res.set_header("ETag", "\"s\"");
      res.set_content_provider(payload.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(10ms);
                                 sink.write(payload.data() + offset, 1000);
                                 return offset < 40 * 1000;
                               });
    });
    auto t = client.download(server.url("/slow-file"), o, r.callbacks());
    ASSERT_TRUE(pumpUntil(client, [&] { return !r.progress.empty(); }));
    t.reset();
    // Gives the worker time to notice the drop and settle its files before the folder is listed.
    pumpFor(client, 50ms);
    EXPECT_EQ(listing(), (std::vector<std::string>{"h/rec.mp3.part", "h/rec.mp3.part.tag"}));
  }
  // Without a version of the file (no ETag, no Last-Modified) a cut part goes.
  {
    Record r;
    auto o = into("h/cut.bin");
    o.resume = true;
    auto t = client.download(server.url("/cut"), o, r.callbacks());
    ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    EXPECT_EQ(r.errors, 1);
  }
  // A bound passed or the storage nearly full: the part goes.
  {
    auto o = resumable();
    // The part left by the first block has the tag "s", which does not match this server's ETag,
    // so the answer is the whole file. Its 204800 bytes are over the bound of 102400.
    o.maxBytes = 100 * 1024;
    Record r = fetch(files, o);
    EXPECT_EQ(r.errors, 1);
    EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
  }
  // The last failure also removed the part and version file that the first block had left, so
  // nothing remains.
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

// The bound is inclusive: a file of exactly maxBytes passes and one byte less fails, whether the
// size was announced or found out while streaming. The last row has maxBytes at 0 and fails for
// lack of space instead, so 0 sets no bound.
TEST_F(HttpFileTest, FilesAreBoundedByTheirLimitAndTheFreeSpaceAndLeaveNothing) {
  struct Case {
    const char* what;
    std::string path;
    uint64_t maxBytes;
    uint64_t minFreeBytes;
    bool ok;
    const char* reason;
  };
  const uint64_t size = payload.size();
  const Case cases[] = {
      {"within its bound", "/data", size, 0, true, ""},
      {"announced over its bound", "/data", size - 1, 0, false, "larger"},
      {"streaming over its bound", "/chunked", size - 1, 0, false, "larger"},
      {"the storage nearly full", "/data", 0, uint64_t{1} << 62, false, "nearly full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    auto o = into("bounded.bin");
    // Both limits are set for every row, so each one is tried against the same target and the same
    // checks.
    o.maxBytes = c.maxBytes;
    o.minFreeBytes = c.minFreeBytes;
    auto t = client.download(server.url(c.path), o, r.callbacks());
    ASSERT_TRUE(pumpUntil(client, [&] { return r.ended(); }));
    EXPECT_EQ(r.completes, c.ok ? 1 : 0) << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_EQ(listing(),
              c.ok ? std::vector<std::string>{"bounded.bin"} : std::vector<std::string>{});
    std::filesystem::remove(folder + "/bounded.bin");
  }
}

// Goes through trust in order: refused without the certificate, accepted once the client is given
// the file, and accepted again when the file comes from the app's settings.
TEST(HttpClientTls, HttpsWorksLikeHttp) {
  TestCertificate certificate;
  TestServer server(std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key),
                    "https");
  server.http.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("got " + req.get_param_value("名"), "text/plain");
  });
  server.http.Get("/data", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(patterned(50 * 1024), "application/octet-stream");
  });
  server.start();

  rt::HttpClient client;
  Record untrusted;
  auto u = client.download(server.url("/data"), untrusted.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return untrusted.ended(); }));
  EXPECT_EQ(untrusted.errors, 1);  // a certificate nobody vouches for is refused

  // The same client is used again, so the new trust must take effect for transfers started after
  // this call.
  client.setCaFile(certificate.path.string());
  Record posted, fetched;
  auto p = client.post(server.url("/form"), {{"名", "值 & 值"}}, posted.callbacks());
  auto f = client.download(server.url("/data"), fetched.callbacks());
  ASSERT_TRUE(pumpUntil(client, [&] { return posted.ended() && fetched.ended(); }));
  EXPECT_EQ(posted.text(), "got 值 & 值") << posted.error;
  EXPECT_EQ(fetched.text(), patterned(50 * 1024)) << fetched.error;
  ASSERT_FALSE(fetched.progress.empty());
  EXPECT_EQ(fetched.progress.back(), std::make_pair(uint64_t{50 * 1024}, uint64_t{50 * 1024}));

  // The app's setting hands the file to its client.
  rt::testing::Harness harness({.settings = {{"caFile", certificate.path.string()}}});
  Record viaSetting;
  // This client belongs to the harness's app, not to the test, so it is the one that has to be
  // pumped below.
  auto v = harness.app().http().download(server.url("/data"), viaSetting.callbacks());
  ASSERT_TRUE(pumpUntil(harness.app().http(), [&] { return viaSetting.ended(); }));
  EXPECT_EQ(viaSetting.completes, 1) << viaSetting.error;
}

// User name, password, query and fragment are dropped; host, port and path stay. The last row has
// an @ inside its query, which must not be taken for the end of a user name: cutting at that @
// first would leave y as the host.
TEST(HttpClientTrace, AddressesLoseSecretsForTraces) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://host/consul/local/login", "http://host/consul/local/login"},
      {"http://host/save?fromid=11&token=secret", "http://host/save"},
      {"https://user:pw@host:8080/a/b#frag", "https://host:8080/a/b"},
      {"http://host/p?next=http://x@y", "http://host/p"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(rt::HttpClient::traceableUrl(in), out) << in;
}

// Each type is given once to the constructor and once through force(), and both ways must answer
// alike. "none" is still supported and lists an interface that is down, while "unsupported" lists
// nothing.
TEST(NetworkInfo, ForcedTypes) {
  struct Case {
    const char* type;
    bool supported;
    std::vector<rt::NetworkInterface> expected;
  };
  const Case cases[] = {
      {"wifi", true, {{"wifi", "wlan0", true}}},
      {"mobile", true, {{"mobile", "rmnet0", true}}},
      {"none", true, {{"wifi", "wlan0", false}}},
      {"unsupported", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    rt::NetworkInfo fromSetting(c.type);
    EXPECT_EQ(fromSetting.isSupported(), c.supported);
    EXPECT_EQ(fromSetting.interfaces(), c.expected);
    rt::NetworkInfo forcedLater;
    forcedLater.force(c.type);
    EXPECT_EQ(forcedLater.isSupported(), c.supported);
    EXPECT_EQ(forcedLater.interfaces(), c.expected);
  }
}

// The notice is sent from within force(), with no poll in between.
TEST(NetworkInfo, ForcingSendsTheNoticeAtOnce) {
  rt::NetworkInfo info("wifi");
  int notices = 0;
  std::vector<rt::NetworkInterface> seen;
  auto c = info.onChange([&] {
    ++notices;
    // Asks for the interfaces during the notice, so the new answer must be in place before
    // listeners are called.
    seen = info.interfaces();
  });
  info.poll(0);
  info.poll(5000);  // a forced answer does not change by itself
  EXPECT_EQ(notices, 0);

  info.force("mobile");
  EXPECT_EQ(notices, 1);
  // Stops the test here if the list is not of length one, as the next line reads its first entry.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "mobile");

  info.force("");
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(info.isSupported());
  EXPECT_EQ(seen, info.interfaces());
}

// Works with whatever interfaces the machine has, so it checks rules and not names. On a machine
// with none but the loopback, the loop has nothing to check.
TEST(NetworkInfo, RealInterfacesAreListed) {
  rt::NetworkInfo info;
  ASSERT_TRUE(info.isSupported());
  for (const auto& i : info.interfaces()) {
    EXPECT_FALSE(i.systemName.empty());
    EXPECT_NE(i.systemName, "lo");
    // The entry does not say whether the interface has a hardware address. Passing true for those
    // named "wifi" is enough to reach the same answer again, as that flag turns names that are not
    // otherwise known into "wifi".
    EXPECT_EQ(i.name, rt::NetworkInfo::classify(i.systemName, i.name == "wifi"));
  }
  int notices = 0;
  auto c = info.onChange([&] { ++notices; });
  // The time is passed in, so 21 polls from 0 to 10000 run without waiting.
  for (int64_t t = 0; t <= 10000; t += 500) info.poll(t);
  EXPECT_LE(notices, 5);  // at most one per check
}

// Known names decide by themselves: eth1 is "wifi" without a hardware address, and rmnet0 is
// "mobile" with one. For other names the address decides: docker0 has one and becomes "wifi", tun0
// has none and keeps its own name.
TEST(NetworkInfo, InterfaceNamesAreClassified) {
  struct Case {
    const char* systemName;
    bool hasMac;
    const char* name;
  };
  const Case cases[] = {
      {"wlan0", true, "wifi"},   {"wlp2s0", true, "wifi"},   {"enp3s0", true, "wifi"},
      {"eth0", true, "wifi"},    {"eth1", false, "wifi"},    {"wwan0", false, "mobile"},
      {"ppp0", false, "mobile"}, {"rmnet0", true, "mobile"}, {"rmnet_data1", false, "mobile"},
      {"docker0", true, "wifi"}, {"tun0", false, "tun0"},    {"WLAN0", true, "wifi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::NetworkInfo::classify(c.systemName, c.hasMac), c.name) << c.systemName;
  }
}

}  // namespace
