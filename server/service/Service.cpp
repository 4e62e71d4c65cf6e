/*
 * Serves an app's HTTP service: sign-in feeds, file downloads, registration, usage records and
 * test controls, all worked out from one in-memory model. A request meets fastFile and fastSignIn
 * on the gate's thread first; what they decline goes to the handlers set up in routes(), on a
 * loopback server. The two ways share the model, the kept answers, the ETags and the throttles,
 * each under its own lock, and the handlers fill the caches that the quick way reads. start()
 * loads, binds, fixes the public address and then opens the gate; stop() closes the gate before
 * the handlers.
 */
#include "service/Service.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <semaphore>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "service/AttemptThrottle.h"
#include "service/ContentStore.h"
#include "service/DemoData.h"
#include "service/FeedBuilder.h"
#include "service/FileAddress.h"
#include "service/FileTokens.h"
#include "service/RecordStore.h"
#include "service/Registration.h"
#include "service/RequestGate.h"
#include "service/WorkerPool.h"

namespace quorvia::service {
namespace {

using nlohmann::json;

constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kXml = "text/xml; charset=utf-8";

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both. Its
// running time does not tell where two secrets of equal length differ.
bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Only length and characters are checked. The colon and the brackets let a port and an IPv6
// address through, as in [::1]:8080.
bool validHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// Empty text passes, so a public URL may go without a path. Reading the bytes as unsigned makes
// those of UTF-8 text 0x80 and above, which the 0x7f test refuses; a percent sign is refused too,
// so an escaped path does not pass.
bool plainPathText(const std::string& s) {
  for (unsigned char c : s) {
    if (c <= ' ' || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '?' ||
        c == '#' || c == '%')
      return false;
  }
  return true;
}

bool readFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Owner-only file, written under a temporary name and renamed into place.
bool writePrivateFile(const std::filesystem::path& path, const std::string& data) {
  // The temporary file lies beside the target, so the rename stays in one file system and replaces
  // the old file in one step. Its mode is narrowed while it is still empty. Its name is the same
  // for every write of a path, so two writers must not overlap; saveModelLocked relies on
  // modelMutex for that.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    ::chmod(tmp.c_str(), 0600);
    out << data;
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// The whole text must be the number: "12" gives 12, while "12x" stops after two characters and
// gives `def`. Empty text and a number too large for an int throw inside stoi and give `def` as
// well.
int toInt(const std::string& s, int def) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    return used == s.size() ? v : def;
  } catch (const std::exception&) {
    return def;
  }
}

long long toLong(const std::string& s, long long def) {
  try {
    size_t used = 0;
    long long v = std::stoll(s, &used);
    return used == s.size() ? v : def;
  } catch (const std::exception&) {
    return def;
  }
}

// The numbers of the fault modes, from a file request's query or a control post.
void readFaultNumbers(const httplib::Request& req, Faults& f) {
  // A number is changed only when its parameter is present, so values set earlier stay. An
  // unreadable cutAt or stallAt becomes -1, which send() takes as the middle of the file.
  if (req.has_param("cutAt")) f.cutAt = toLong(req.get_param_value("cutAt"), -1);
  if (req.has_param("rate")) f.rateKBps = toInt(req.get_param_value("rate"), 0);
  if (req.has_param("stallAt")) f.stallAt = toLong(req.get_param_value("stallAt"), -1);
  if (req.has_param("stallFor")) {
    // An unreadable time falls back to the default, and the clamp keeps a request from holding a
    // handler thread longer than kStallLongest.
    f.stallSeconds = std::clamp(toInt(req.get_param_value("stallFor"), Faults::kStallDefault), 0,
                                Faults::kStallLongest);
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A plus sign becomes a space, and a percent sign without two hex digits after it stays as it is:
// "a+b%21" gives "a b!", "100%" stays "100%". Nothing is refused here, unlike in percentDecode.
std::string formDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The variables of an application/x-www-form-urlencoded body, added to those of the query.
void addFormVariables(std::string_view body, httplib::Params& params) {
  // The text is split before it is decoded, so an escaped %26 or %3D stays inside its value. Empty
  // pairs are skipped and a name without '=' gets an empty value: "a=1&&b" adds a with "1" and b
  // with "". Params is a multimap, so a repeated name is added beside the earlier one and does not
  // replace it.
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key = formDecode(pair.substr(0, eq));
    std::string value =
        eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    params.emplace(std::move(key), std::move(value));
  }
}

// A path's percent-encoding undone; false for a malformed escape.
bool percentDecode(std::string_view s, std::string& out) {
  // A plus sign stays a plus sign here, since it means a space only in form data. On false, `out`
  // holds just the part decoded so far and must not be used.
  out.clear();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) return false;
    out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
    i += 2;
  }
  return true;
}

// What a request's Range asks of a file of `size` bytes: one range of bytes="first-last",
// "first-" or "-suffix". Several ranges, another unit or a malformed text get the whole file.
enum class RangeAsk { Whole, Part, Unsatisfiable };

// Eighteen digits at most keep the value below 10^18, so the sum cannot overflow a 64-bit size_t.
// `out` is left alone on false, and signs and spaces are refused.
bool readNumber(std::string_view s, size_t& out) {
  if (s.empty() || s.size() > 18) return false;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  out = v;
  return true;
}

// `first` and `last` are both inclusive and are set only for Part. For a file of 1000 bytes,
// "bytes=200-" gives 200 to 999, "bytes=900-2000" gives 900 to 999, "bytes=-300" gives 700 to 999,
// and "bytes=1000-" is Unsatisfiable.
RangeAsk readRange(std::string_view text, size_t size, size_t& first, size_t& last) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.substr(0, 6) != "bytes=" || text.find(',') != std::string_view::npos)
    return RangeAsk::Whole;
  text.remove_prefix(6);
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return RangeAsk::Whole;
  const std::string_view from = text.substr(0, dash);
  const std::string_view to = text.substr(dash + 1);
  // The suffix form counts from the end. A suffix longer than the file is cut to its size, so
  // "bytes=-5000" of 1000 bytes gives 0 to 999. The test for an empty file must come before `size
  // - 1`, which would wrap around.
  if (from.empty()) {
    size_t suffix = 0;
    if (!readNumber(to, suffix)) return RangeAsk::Whole;
    if (suffix == 0 || size == 0) return RangeAsk::Unsatisfiable;
    first = size - std::min(suffix, size);
    last = size - 1;
    return RangeAsk::Part;
  }
  size_t a = 0, b = 0;
  if (!readNumber(from, a)) return RangeAsk::Whole;
  // A last byte before the first, as in "bytes=5-2", counts as malformed and gets the whole file,
  // not a 416. This is decided before `a` is compared with the size.
  if (!to.empty() && (!readNumber(to, b) || b < a)) return RangeAsk::Whole;
  if (a >= size) return RangeAsk::Unsatisfiable;
  first = a;
  last = to.empty() ? size - 1 : std::min(b, size - 1);
  return RangeAsk::Part;
}

// HTTP dates are in GMT, hence gmtime_r, which also fills the caller's own struct and so can run
// on several threads. The day and month names come out in English under the C locale.
std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// The handlers' server. Its listening socket takes a long queue of connections from the
// gate, which hands on many whole requests at once.
class HandlerServer : public httplib::Server {
 public:
  // Calling listen() again on a socket that already listens changes the length of its queue. It
  // must come after the server is bound, because svr_sock_ is no valid socket before that.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

// The limit formPost puts on a body it collects. routes() gives the HTTP library twice as much, so
// a body slightly over the limit is answered by formPost's own 413.
constexpr size_t kMaxFormBody = 1024 * 1024;

}  // namespace

bool isLoopbackHost(const std::string& host) {
  return host.rfind("127.", 0) == 0 || host == "::1" || host == "localhost";
}

bool normalizePublicUrl(std::string& url, std::string& error) {
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = url.substr(8);
  } else {
    error = "--public-url must start with http:// or https://: " + url;
    return false;
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  if (!validHost(host) || !plainPathText(path)) {
    error = "--public-url needs a host[:port] and at most a plain path: " + url;
    return false;
  }
  url = url.substr(0, url.find("://") + 3) + rest;
  return true;
}

// Where two locks are held together, registrationMutex is taken before modelMutex, and modelMutex
// before feedMutex. Taking them the other way round anywhere could deadlock. Slow work such as
// hashing passwords, drawing pictures and computing an ETag is done with none of these held.
struct Service::Impl {
  // Must be declared before the members below: members are initialised in the order of their
  // declaration, and the clock, the throttles and the gate are built from it.
  ServiceOptions opts;
  ServiceClock clock;

  mutable std::shared_mutex modelMutex;
  ServiceModel model;
  bool loaded = false;
  bool modelInFolder = false;  // changes are written back to model.json

  std::unique_ptr<ContentStore> content;
  std::unique_ptr<RecordStore> records;

  // The feed's kept parts: each lesson's piece per account (valid while the lesson's
  // revision and the teachers stay), and whole answers under everything they depend on.
  struct Piece {
    uint64_t revision = 0;
    uint64_t teachers = 0;
    std::string xml;
  };
  uint64_t revisions = 0;        // under modelMutex
  uint64_t teachersVersion = 0;  // under modelMutex
  std::mutex feedMutex;
  // The outer key is the token name, the inner one the lesson's id. Pieces cannot be shared
  // between accounts, because the file addresses inside them carry tokens made with the account's
  // name.
  std::unordered_map<std::string, std::unordered_map<int, std::shared_ptr<const Piece>>> pieces;
  // The sum of the xml sizes of everything in `pieces`. Whoever replaces or drops a piece must
  // adjust it under feedMutex.
  size_t pieceBytes = 0;
  using Body = std::shared_ptr<const std::string>;
  std::list<std::pair<std::string, Body>> answers;  // the latest used first
  // Points at nodes of `answers`. List iterators stay valid while other nodes are moved or
  // removed, so an index entry has to go only together with its own node.
  std::unordered_map<std::string, std::list<std::pair<std::string, Body>>::iterator> answerIndex;
  size_t answerBytes = 0;
  static constexpr size_t kMostPieceBytes = 256u << 20;
  static constexpr size_t kMostAnswerBytes = 64u << 20;
  FileTokens tokens;
  std::string publicUrl;  // set by start()
  // Validators of the files for Range requests: one Last-Modified for all (when the data
  // was made), an ETag from each file's bytes, computed once.
  std::string lastModified;
  std::mutex etagMutex;
  std::map<std::string, std::string> etags;  // by the file's identity
  FaultPlan faults;

  std::mutex registrationMutex;
  std::map<std::string, std::string> registered;  // phone number -> password hash
  std::set<std::string> registering;              // phone numbers whose hash is being made
  // Password hashing takes ~100 ms and 64 MiB each: a few at once, outside every lock, and
  // registrations never take the turns of sign-ins.
  std::counting_semaphore<2> registrationHashes{2};
  // Apart from registrationHashes, so a burst of registrations cannot keep sign-ins waiting. At
  // most two of each kind are hashed at a time, four together.
  std::counting_semaphore<2> signInHashes{2};
  AttemptThrottle signInThrottle;        // failed sign-ins of an account from an address
  AttemptThrottle registrationThrottle;  // registrations from an address

  mutable std::mutex settingsMutex;
  std::string updateVersion;
  std::string updateUrl;
  // While this is not empty, registration() gives it as the answer to a register request that is
  // not cooling down, before it looks at the form.
  std::string forcedRegistrationAnswer;

  HandlerServer server;
  RequestGate gate;
  std::thread listenThread;
  std::thread prewarmThread;
  // Atomic because transfers and the prewarming read it without a lock. stop() sets it under
  // waitMutex all the same, so that pause() cannot miss the change between testing it and falling
  // asleep.
  std::atomic<bool> stopping{false};
  std::mutex waitMutex;
  std::condition_variable waitCv;
  int boundPort = -1;

  explicit Impl(ServiceOptions o)
      : opts(std::move(o)),
        clock(opts.now),
        signInThrottle(opts.signInThrottle),
        registrationThrottle(opts.registrationThrottle),
        updateVersion(opts.updateVersion),
        updateUrl(opts.updateUrl),
        gate(opts.gate) {}

  // hardware_concurrency() may return 0 when the number is unknown, and the clamp makes that 1.
  // The result sets both the size of the handler pool and the number of threads used for drawing.
  int threads() const {
    if (opts.renderThreads > 0) return opts.renderThreads;
    unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 8u));
  }

  // Sleeps unless the service stops first; false when it does.
  bool pause(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> lock(waitMutex);
    return !waitCv.wait_for(lock, ms, [this] { return stopping.load(); });
  }

  // The start of every address in an answer. Never the request's Host header: a cached
  // answer would carry a forged one to every later client.
  const std::string& base() const { return publicUrl; }

  // The name the tokens of an account's files are made with.
  std::string tokenName(const AccountInfo& a) const { return a.guest ? opts.guestUser : a.name; }

  // ---- data ----

  bool load(std::string& error) {
    // Lets start() call load() again after the caller has already done so. `loaded` is set as the
    // very last step, so a load that failed is tried afresh.
    if (loaded) return true;
    std::error_code ec;
    if (!std::filesystem::exists(opts.dataDir, ec)) {
      std::filesystem::create_directories(opts.dataDir, ec);
      if (ec) {
        error = "cannot create the data folder " + opts.dataDir.string() + ": " + ec.message();
        return false;
      }
      std::filesystem::permissions(opts.dataDir, std::filesystem::perms::owner_all, ec);
    }
    content = std::make_unique<ContentStore>(opts.dataDir / "cache");
    records = std::make_unique<RecordStore>(opts.dataDir);
    if (!tokens.open(opts.dataDir / "file-token.key", error)) return false;

    // The model is built in a local and moved into place at the end, so a file that cannot be
    // parsed leaves `model` as it was.
    ServiceModel m;
    if (!opts.fixture.empty()) {
      std::string text;
      if (!readFile(opts.fixture, text)) {
        error = "cannot read the fixture " + opts.fixture.string();
        return false;
      }
      std::string why;
      if (!m.fromJson(text, clock.now(), why)) {
        error = "fixture " + opts.fixture.string() + ": " + why;
        return false;
      }
    } else {
      const auto path = opts.dataDir / "model.json";
      std::string text;
      std::string why;
      // An existing model.json that does not parse stops the load and is not overwritten. Demo
      // data is made and written when resetDemo is set or when no file could be read.
      if (!opts.resetDemo && readFile(path, text)) {
        if (!m.fromJson(text, clock.now(), why)) {
          error = path.string() + ": " + why;
          return false;
        }
      } else {
        m = DemoData::make(clock.now());
        if (!writePrivateFile(path, m.toJson())) {
          error = "cannot write " + path.string();
          return false;
        }
      }
      // Set only on the branch without a fixture, so changes made while running on a fixture stay
      // in memory and the fixture file is not touched.
      modelInFolder = true;
    }
    // Lines without both texts are skipped. When a phone number appears twice, the later line
    // wins, as the map entry is overwritten in file order.
    for (const json& r : records->read("registrations.jsonl")) {
      if (r.contains("telphone") && r.contains("passwordHash") && r["telphone"].is_string() &&
          r["passwordHash"].is_string()) {
        registered[r["telphone"].get<std::string>()] = r["passwordHash"].get<std::string>();
      }
    }
    // Has to be read before `m` is moved from below. When the creation date does not parse, the
    // time of loading is used.
    lastModified = httpDate(parseDateText(m.created).value_or(clock.now()));
    {
      std::unique_lock<std::shared_mutex> lock(modelMutex);
      model = std::move(m);
    }
    loaded = true;
    return true;
  }

  // The caller holds modelMutex exclusively, which keeps both the model and the temporary file to
  // one writer. A failed write is reported on stderr and the change remains in memory.
  void saveModelLocked() {
    if (!modelInFolder) return;
    if (!writePrivateFile(opts.dataDir / "model.json", model.toJson())) {
      std::fprintf(stderr, "quorvia-service: cannot write model.json\n");
    }
  }

  // Marks a change of the account's lessons (and of `lesson`, when one changed or came),
  // so that no kept piece or answer of the old data is used again. Under modelMutex.
  void changedLocked(AccountInfo& a, LessonInfo* lesson) {
    // One counter serves all accounts and lessons, so no two changes share a number. Nothing is
    // removed from the caches here: old pieces fail the comparison of revisions, and old answers
    // lie under a key with the former account version, where nobody asks for them.
    const uint64_t revision = ++revisions;
    a.version = revision;
    if (lesson) lesson->revision = revision;
  }

  // The result points into `model`, so it may be used only while modelMutex is held, and may be
  // null. The guest is found by the configured name, whatever the account in the model is called.
  AccountInfo* accountLocked(const std::string& name) {
    if (name == opts.guestUser) return model.guestAccount();
    return model.account(name);
  }

  // ---- handlers ----

  using Clock = AttemptThrottle::Clock;

  // The client's address as the gate saw it.
  static std::string clientOf(const httplib::Request& req) {
    // Requests arrive over the gate's loopback connection, so remote_addr would be the same for
    // all clients, and the throttles would count them as one.
    std::string address = req.get_header_value("Quorvia-Client");
    return address.empty() ? req.remote_addr : address;
  }

  static void tooManyAttempts(httplib::Response& res, long long seconds) {
    res.status = 429;
    res.set_header("Retry-After", std::to_string(seconds));
    res.set_content("尝试次数过多，请稍后再试", kText);
  }

  // Tries the cheapest way first: a whole answer kept for the same request, then the pieces kept
  // for each lesson, and last the making of what is missing. A refusal is the plain text "-1" with
  // no reason given; the reason for an unreadable request goes to stderr only.
  void signIn(const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&res] { res.set_content("-1", kText); };
    if (!req.has_param("obj")) return refuse();
    std::string why;
    auto request = FeedBuilder::parseRequest(req.get_param_value("obj"), why);
    if (!request) {
      std::fprintf(stderr, "quorvia-service: sign-in refused: %s\n", why.c_str());
      return refuse();
    }
    // Guessing is limited per account and address: a cooling-down pair is refused before its
    // password is looked at.
    const std::string throttleKey = clientOf(req) + "\n" + request->name;
    if (const long long left = signInThrottle.coolDownLeft(throttleKey, Clock::now()))
      return tooManyAttempts(res, left);
    // For a wrong name or password. A request that cannot be read is refused above without
    // counting, since it has no account name to count against.
    auto refuseCounted = [&] {
      signInThrottle.count(throttleKey, Clock::now());
      refuse();
    };
    std::vector<FeedEntry> entries;
    std::vector<TeacherInfo> teachers;
    std::string tokenName = request->name;
    std::string answerKey;
    uint64_t teachersSeen = 0;
    bool known = false;
    {
      // The account, the teachers and the two versions are read under one lock, so they fit
      // together. The work after it runs unlocked; if the model changes meanwhile, the result is
      // stored under the older versions and later sign-ins pass it by.
      std::shared_lock<std::shared_mutex> lock(modelMutex);
      const AccountInfo* account = accountSigningIn(*request);
      if (account) {
        known = true;
        tokenName = this->tokenName(*account);
        const LocalTime now = clock.now();
        if (opts.feedCache) {
          answerKey = answerKeyOf(*account, *request, now);
          if (Body body = keptAnswer(answerKey)) {
            // A sign-in answered from the cache is a success too, and must wipe the earlier
            // failures like the longer way does.
            signInThrottle.clear(throttleKey);
            return sendBody(res, std::move(body));
          }
        }
        entries = FeedBuilder::plan(*account, *request, now);
        teachers = model.teachers;
        teachersSeen = teachersVersion;
      }
    }
    if (!known) {
      // Accounts made by registration sign in with the password they registered.
      std::string hash;
      {
        std::lock_guard<std::mutex> lock(registrationMutex);
        auto it = registered.find(request->name);
        if (it != registered.end()) hash = it->second;
      }
      // A wrong password for a demo or guest account ends here as well, because accountSigningIn
      // returns null for it just as for an unknown name. Both get the same answer and both count.
      if (hash.empty()) return refuseCounted();
      // The hash was copied out above, so waiting for a turn and the slow check hold no lock.
      // Further sign-ins of registered accounts queue at this line.
      signInHashes.acquire();
      const bool matches = Registration::verifyPassword(hash, request->password);
      signInHashes.release();
      if (!matches) return refuseCounted();
      // The model has no entry for a registered account, so its feed is planned from one without
      // lessons. `answerKey` stays empty on this way, and the answer is not kept.
      AccountInfo empty;
      empty.name = request->name;
      entries = FeedBuilder::plan(empty, *request, clock.now());
    }
    signInThrottle.clear(throttleKey);
    auto tokenFor = [this, &tokenName](const std::string& path) {
      return tokens.token(tokenName, path);
    };
    if (!opts.feedCache) {
      return sendBody(res, std::make_shared<const std::string>(FeedBuilder::build(
                               entries, teachers, base(), tokenFor, *content, threads())));
    }
    // The pieces kept for this account; the missing ones drawn (in parallel) and made.
    std::vector<std::shared_ptr<const Piece>> found(entries.size());
    // Points into `entries`, which must not grow or be reordered until the pieces are made.
    std::vector<const LessonInfo*> missing;
    {
      std::lock_guard<std::mutex> lock(feedMutex);
      auto& mine = pieces[tokenName];
      for (size_t i = 0; i < entries.size(); ++i) {
        // Such an entry has no piece of its own. Its place in `found` stays null, and the two
        // later walks over the entries pass over it in the same manner.
        if (entries[i].type == 3) continue;
        auto it = mine.find(entries[i].lesson.id);
        // Both versions must match, because a piece is written from the lesson and from the
        // teachers. A stale piece is simply treated as missing and replaced further down.
        if (it != mine.end() && it->second->revision == entries[i].lesson.revision &&
            it->second->teachers == teachersSeen)
          found[i] = it->second;
        else
          missing.push_back(&entries[i].lesson);
      }
    }
    if (!missing.empty()) {
      // Runs before the pieces are written, and outside feedMutex, so the drawing can use several
      // threads while other sign-ins go on reading the cache.
      FeedBuilder::prepare(missing, *content, threads());
      std::vector<std::shared_ptr<const Piece>> made;
      for (const LessonInfo* l : missing) {
        made.push_back(std::make_shared<const Piece>(
            Piece{l->revision, teachersSeen,
                  FeedBuilder::lessonPiece(*l, teachers, base(), tokenFor, *content)}));
      }
      std::lock_guard<std::mutex> lock(feedMutex);
      // The limit is tested before adding, so the total may pass it by one sign-in's pieces. Then
      // everything is dropped at once. The pieces this answer needs live on, as `found` and `made`
      // hold shared pointers to them.
      if (pieceBytes > kMostPieceBytes) {
        pieces.clear();
        pieceBytes = 0;
      }
      // Looked up anew: the lock was released since the first look, and the clear above would have
      // destroyed the account's map.
      auto& mine = pieces[tokenName];
      // `made` follows the order of `missing`, which was filled in the order of the entries, so
      // one running index pairs them again. With found = {kept, null, null}, made[0] goes to place
      // 1 and made[1] to place 2.
      size_t next = 0;
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type == 3 || found[i]) continue;
        found[i] = made[next++];
        auto& slot = mine[entries[i].lesson.id];
        // The slot may hold an outdated piece, or one that a parallel sign-in has just stored. Its
        // size comes off before the new one is added, which keeps pieceBytes exact.
        if (slot) pieceBytes -= slot->xml.size();
        slot = found[i];
        pieceBytes += slot->xml.size();
      }
    }
    // The callback ignores its argument and hands out the pieces in order, skipping nulls: for
    // {p0, null, p2} the first call gives p0 and the second p2. It relies on being asked once, in
    // order, for each entry that has a piece; one call too many would run past the end of `found`.
    size_t next = 0;
    auto body = std::make_shared<const std::string>(
        FeedBuilder::assemble(entries, [&](const FeedEntry&) -> const std::string& {
          while (!found[next]) ++next;
          return found[next++]->xml;
        }));
    if (!answerKey.empty()) keepAnswer(answerKey, body);
    sendBody(res, std::move(body));
  }

  // The demo, fixture or guest account whose name and password these are. Under modelMutex.
  const AccountInfo* accountSigningIn(const SignInRequest& request) {
    // The guest name leads to the guest account or to nothing; it is not looked up among the
    // others. The pointer returned is good only while the caller keeps the lock.
    if (request.name == opts.guestUser)
      return sameSecret(request.password, opts.guestPassword) ? model.guestAccount() : nullptr;
    const AccountInfo* a = model.account(request.name);
    return a && sameSecret(request.password, a->password) ? a : nullptr;
  }

  // A sign-in answered at the front door: an account whose password the service holds and an
  // answer kept for exactly this request. Anything else (a refusal, a cool-down, an account
  // made by registration, an answer to make) goes to the handlers.
  std::optional<GateAnswer> fastSignIn(const GateRequest& request) {
    // The target is compared as a whole, so an address with a query goes to the handlers, which
    // also take variables from there.
    if (!opts.feedCache || request.method != "POST" || request.target != "/consul/local/login" ||
        request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
      return std::nullopt;
    httplib::Params params;
    addFormVariables(request.body, params);
    auto obj = params.find("obj");
    if (obj == params.end()) return std::nullopt;
    std::string why;
    auto sign = FeedBuilder::parseRequest(obj->second, why);
    if (!sign) return std::nullopt;
    const std::string throttleKey = request.client + "\n" + sign->name;
    // This way counts no failures. It steps aside, and signIn() gives the refusal and counts it
    // once.
    if (signInThrottle.coolDownLeft(throttleKey, Clock::now()) > 0) return std::nullopt;
    Body body;
    {
      std::shared_lock<std::shared_mutex> lock(modelMutex);
      const AccountInfo* account = accountSigningIn(*sign);
      if (!account) return std::nullopt;
      // A look-up in memory only, so the gate's thread is not held up by drawing or hashing.
      // signIn() builds the same key with answerKeyOf and fills the cache for the next request.
      body = keptAnswer(answerKeyOf(*account, *sign, clock.now()));
    }
    if (!body) return std::nullopt;
    signInThrottle.clear(throttleKey);
    GateAnswer a;
    a.head = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + kXml +
             "\r\nContent-Length: " + std::to_string(body->size()) +
             "\r\nConnection: close\r\n\r\n";
    a.body = std::move(body);
    if (opts.logRequests) std::fprintf(stderr, "POST /consul/local/login 200\n");
    return a;
  }

  // What a whole answer depends on: the account and its data version, the teachers, the
  // counts, the known lessons, which of the lessons have begun, and the day.
  std::string answerKeyOf(const AccountInfo& account, const SignInRequest& request,
                          LocalTime now) const {
    // An account's start times do not change without a new version, so the number of lessons begun
    // tells which ones they are. With lessons at 9, 10 and 11 o'clock it is 2 at 10:30 and 3 after
    // 11, which gives a new key and so a new answer.
    size_t begun = 0;
    for (const auto& l : account.lessons) begun += l.start < now ? 1 : 0;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 16);
    for (const auto& k : request.known) {
      // The middle number keeps a lesson without a last update apart from one whose last update is
      // 0. The order of the known lessons counts: the same lessons in another order give another
      // key, which costs a new answer but not a wrong one.
      const long long values[3] = {k.id, k.lastUpdate ? 1 : 0, k.lastUpdate.value_or(0)};
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(values),
                                sizeof values);
    }
    unsigned char digest[16];
    crypto_generichash_final(&state, digest, sizeof digest);
    // 16 bytes make 32 hex digits, and sodium_bin2hex adds the closing zero.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    // The separators keep neighbouring numbers apart, so 1 and 23 do not read like 12 and 3.
    // `account` and teachersVersion are read here, so the caller must hold modelMutex, shared at
    // least.
    return tokenName(account) + '\n' + std::to_string(account.version) + ' ' +
           std::to_string(teachersVersion) + ' ' + std::to_string(request.lessonArrangementCount) +
           ' ' + std::to_string(request.lessonReviewCount) + ' ' + std::to_string(begun) + ' ' +
           std::to_string(localDayAt(now, 0, 0, 0)) + ' ' + hex;
  }

  Body keptAnswer(const std::string& key) {
    std::lock_guard<std::mutex> lock(feedMutex);
    auto it = answerIndex.find(key);
    if (it == answerIndex.end()) return nullptr;
    // Moves the answer to the front as the latest used, without copying it or spoiling its
    // iterator. Even a look-up changes the list, so a shared lock would not do here.
    answers.splice(answers.begin(), answers, it->second);
    return it->second->second;
  }

  void keepAnswer(const std::string& key, Body body) {
    std::lock_guard<std::mutex> lock(feedMutex);
    // Two sign-ins may have made the same answer at once; the first one stays. A body over 16 MiB,
    // a quarter of the limit, is not kept, as it would push out too many others.
    if (answerIndex.count(key) || body->size() > kMostAnswerBytes / 4) return;
    answers.emplace_front(key, std::move(body));
    answerIndex[key] = answers.begin();
    answerBytes += answers.front().second->size();
    // Drops the least recently used answers from the back. The new one is at the front and below
    // the limit by itself, so the loop ends before reaching it. Size and key must be read before
    // pop_back destroys them.
    while (answerBytes > kMostAnswerBytes) {
      answerBytes -= answers.back().second->size();
      answerIndex.erase(answers.back().first);
      answers.pop_back();
    }
  }

  // The answer's text, written from the kept copy without one of its own.
  static void sendBody(httplib::Response& res, Body body) {
    const size_t size = body->size();
    // The provider runs after the handler has returned. The lambda's own shared pointer keeps the
    // text alive until it is sent, even if the cache drops the answer meanwhile.
    res.set_content_provider(size, kXml,
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, length);
                             });
  }

  void update(const httplib::Request&, httplib::Response& res) {
    std::string version, url;
    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      version = updateVersion;
      url = updateUrl;
    }
    // With no address set, it is made from the version: version 1.2 gives
    // /download/quorvia-1.2.apk under the public URL.
    if (url.empty()) url = base() + "/download/quorvia-" + version + ".apk";
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child("update");
    root.append_child("version").append_child(pugi::node_pcdata).set_value(version.c_str());
    root.append_child("url").append_child(pugi::node_pcdata).set_value(url.c_str());
    std::ostringstream out;
    // Raw format writes no indentation or line breaks. The document has its own declaration node,
    // so pugixml does not put a second one in front.
    doc.save(out, "", pugi::format_raw);
    res.set_content(out.str(), kXml);
  }

  void usage(const httplib::Request& req, httplib::Response& res) {
    // Parsing without exceptions gives a discarded value for malformed text. That is no object, so
    // broken JSON, a missing parameter and a bare number all end in the 400 below.
    json record = json::parse(req.get_param_value("sendObject"), nullptr, false);
    if (!record.is_object()) {
      res.status = 400;
      res.set_content("sendObject must be a JSON object", kText);
      return;
    }
    json line = {{"time", formatDateText(clock.now())}, {"path", req.path}, {"record", record}};
    if (!records->append("usage.jsonl", line)) {
      res.status = 500;
      res.set_content("cannot keep the record", kText);
      return;
    }
    res.set_content("0", kText);
  }

  // The checks run in a fixed order: cool-down, forced answer, source of the form, validity,
  // counting, and whether the number is taken. The form's answers are "0" for done, "-1" for
  // taken, "-3" for a wrong source and "-5" for an invalid form or an unknown action.
  void registration(const httplib::Request& req, httplib::Response& res) {
    const std::string action = req.get_param_value("action");
    if (action == "sendCRM") {
      records->append("followups.jsonl",
                      {{"time", formatDateText(clock.now())}, {"action", "sendCRM"}});
      res.set_content("0", kText);
      return;
    }
    if (action != "register") {
      res.set_content("-5", kText);
      return;
    }
    // Registrations are limited per address: every well-formed one counts (each makes an
    // account or tells whether a phone number has one).
    const std::string address = clientOf(req);
    if (const long long left = registrationThrottle.coolDownLeft(address, Clock::now()))
      return tooManyAttempts(res, left);
    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      if (!forcedRegistrationAnswer.empty()) {
        res.set_content(forcedRegistrationAnswer, kText);
        return;
      }
    }
    // The registration page is reached only from the app's form.
    if (req.get_param_value("fromid") != "11" || req.get_param_value("projectid") != "18") {
      res.set_content("-3", kText);
      return;
    }
    RegistrationForm form{req.get_param_value("telphone"), req.get_param_value("password"),
                          req.get_param_value("email"), req.get_param_value("ename")};
    if (!Registration::valid(form)) {
      res.set_content("-5", kText);
      return;
    }
    registrationThrottle.count(address, Clock::now());
    {
      // Testing and reserving the number happen under one lock, so of two forms sent at the same
      // time just one gets through. The reservation in `registering` then covers the time of
      // hashing, when the lock is free again.
      std::lock_guard<std::mutex> lock(registrationMutex);
      bool taken = registered.count(form.telphone) > 0 || registering.count(form.telphone) > 0 ||
                   form.telphone == opts.guestUser;
      {
        std::shared_lock<std::shared_mutex> modelLock(modelMutex);
        taken = taken || model.account(form.telphone) != nullptr;
      }
      if (taken) {
        res.set_content("-1", kText);
        return;
      }
      registering.insert(form.telphone);  // a second form for the same phone answers -1
    }
    registrationHashes.acquire();
    auto hash = Registration::hashPassword(form.password, opts.pwhashOpsLimit, opts.pwhashMemLimit);
    registrationHashes.release();
    json line = {{"time", formatDateText(clock.now())},
                 {"telphone", form.telphone},
                 {"passwordHash", hash ? *hash : std::string()},
                 {"email", form.email},
                 {"ename", form.ename}};
    // The reservation is lifted before the failure test, so a number whose registration failed can
    // be tried again. The record goes to disk before it enters `registered`, so "0" is not
    // answered for an account that a restart would forget.
    std::lock_guard<std::mutex> lock(registrationMutex);
    registering.erase(form.telphone);
    if (!hash || !records->append("registrations.jsonl", line)) {
      res.status = 500;
      res.set_content("注册服务暂时不可用，请稍后再试。", kText);
      return;
    }
    registered[form.telphone] = *hash;
    res.set_content("0", kText);
  }

  // What a file address names, once the token of a courseware address is right.
  struct Resolved {
    // At most one of the three is set. They are copies, so the caller can go on drawing or sending
    // after resolve() has released the model.
    std::optional<DeckInfo> deck;
    std::optional<RecordingInfo> recording;
    std::optional<TeacherInfo> teacher;
    int page = 0;
    std::string identity;  // what the bytes are made from
    const char* type = "image/png";
    bool any() const { return deck || recording || teacher; }
  };

  Resolved resolve(const FileTarget& target) {
    Resolved r;
    std::shared_lock<std::shared_mutex> lock(modelMutex);
    // Courseware answers only under the token of an account that holds it.
    auto tokenOfOwner = [&](const std::vector<const AccountInfo*>& owners) {
      // A token is made for one name and one path, so a token of another file does not match here.
      // A deck or recording may belong to several accounts, and a token of any of them will do.
      const std::string path = target.tokenPath();
      for (const AccountInfo* a : owners) {
        if (tokens.matches(target.token, tokenName(*a), path)) return true;
      }
      return false;
    };
    switch (target.kind) {
      case FileTarget::Kind::Page:
        if (const DeckInfo* d = model.deck(target.id, target.name);
            d && target.page < d->pages() &&
            tokenOfOwner(model.deckOwners(target.id, target.name))) {
          r.deck = *d;
          r.page = target.page;
          // Title and theme are part of the identity, so a deck that changes under the same
          // address does not get the ETag of its former pictures.
          r.identity = "page\n" + target.tokenPath() + "\n" + d->title + "\n" + d->theme;
        }
        break;
      case FileTarget::Kind::Recording:
        if (const RecordingInfo* rec = model.recording(target.id, target.name);
            rec && tokenOfOwner(model.recordingOwners(target.id, target.name))) {
          r.recording = *rec;
          r.type = "audio/mpeg";
          r.identity = "recording\n" + target.tokenPath() + "\n" + rec->kind;
        }
        break;
      case FileTarget::Kind::Portrait:
        // No token is checked for portraits, in contrast to the two kinds above. A teacher without
        // a portrait counts as not found.
        if (const TeacherInfo* t = model.teacher(target.id); t && t->portrait) {
          r.teacher = *t;
          r.identity = "portrait\n" + std::to_string(t->id) + "\n" + t->name;
        }
        break;
    }
    return r;
  }

  // What a request for a file of `size` bytes gets: [begin, end) of it, with status 200 or
  // 206 (and its Content-Range); the whole file when an If-Range names another version (ETag,
  // or the Last-Modified date); 416 past the end.
  struct RangeOutcome {
    int status = 200;
    std::string contentRange;
    size_t begin = 0;
    size_t end = 0;
  };

  RangeOutcome rangeOf(const std::string* range, const std::string& ifRange, size_t size,
                       const std::string& etag) const {
    RangeOutcome o;
    o.end = size;
    if (!range) return o;
    // The comparison is by exact text, so a date written in another form counts as another
    // version. The outcome then stays at 200 with the whole file.
    if (!ifRange.empty() && ifRange != etag && ifRange != lastModified) return o;
    size_t first = 0, last = 0;
    switch (readRange(*range, size, first, last)) {
      case RangeAsk::Whole:
        break;
      case RangeAsk::Part:
        o.status = 206;
        o.contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                         std::to_string(size);
        o.begin = first;
        // `last` is inclusive and `end` is not. For "bytes=200-299" of 1000 bytes the header says
        // "bytes 200-299/1000", begin is 200 and end is 300.
        o.end = last + 1;
        break;
      case RangeAsk::Unsatisfiable:
        // `begin` and `end` still cover the whole file here, so callers must look at the status
        // before using them.
        o.status = 416;
        o.contentRange = "bytes */" + std::to_string(size);
        break;
    }
    return o;
  }

  // A file answered at the front door, without the handlers: a plain, whole transfer of a
  // file already in the cache folder, its ETag known, no fault in play. Anything else (a
  // file to make, an unknown address, faults, a throttle) goes to the handlers.
  std::optional<GateAnswer> fastFile(const GateRequest& request) {
    // A query may carry fault modes, so any target with one is left to file(). The same holds
    // while the fault plan has rules, as this way does not apply them.
    if (request.method != "GET" || opts.throttleKBps > 0 ||
        request.target.rfind("/files/", 0) != 0 || request.target.find('?') != std::string::npos ||
        !faults.empty())
      return std::nullopt;
    std::string path;
    if (!percentDecode(request.target, path)) return std::nullopt;
    auto target = FileAddress::parse(path);
    if (!target || !target->faults.empty()) return std::nullopt;
    Resolved found = resolve(*target);
    if (!found.any()) return std::nullopt;
    // Asks for files already in the folder, since making one would hold up the gate's thread. One
    // that is not there yet is left to file().
    std::optional<std::filesystem::path> file =
        found.deck        ? content->pageFile(*found.deck, found.page, false)
        : found.recording ? content->recordingFile(*found.recording, false)
                          : content->portraitFile(*found.teacher, false);
    if (!file) return std::nullopt;
    std::error_code ec;
    const size_t size = std::filesystem::file_size(*file, ec);
    if (ec) return std::nullopt;
    std::string etag;
    {
      std::lock_guard<std::mutex> lock(etagMutex);
      auto it = etags.find(found.identity + "\n" + std::to_string(size));
      // Computing an ETag means reading the whole file, which is too slow for this thread. The
      // first request therefore goes to the handlers, whose etagOf() stores it, and later ones are
      // answered here. The key must be built exactly as it is there.
      if (it == etags.end()) return std::nullopt;
      etag = it->second;
    }
    const RangeOutcome o =
        rangeOf(request.range.empty() ? nullptr : &request.range, request.ifRange, size, etag);
    GateAnswer a;
    const char* reason = o.status == 206   ? "Partial Content"
                         : o.status == 416 ? "Range Not Satisfiable"
                                           : "OK";
    a.head = "HTTP/1.1 " + std::to_string(o.status) + " " + reason +
             "\r\nAccept-Ranges: bytes\r\nETag: " + etag + "\r\nLast-Modified: " + lastModified +
             "\r\n";
    if (!o.contentRange.empty()) a.head += "Content-Range: " + o.contentRange + "\r\n";
    // The text travels inside `head` and filePath stays empty, so no bytes of the file follow.
    if (o.status == 416) {
      const std::string text = "the range lies beyond the end of the file";
      a.head += std::string("Content-Type: ") + kText +
                "\r\nContent-Length: " + std::to_string(text.size()) +
                "\r\nConnection: close\r\n\r\n" + text;
    } else {
      a.head += std::string("Content-Type: ") + found.type +
                "\r\nContent-Length: " + std::to_string(o.end - o.begin) +
                "\r\nConnection: close\r\n\r\n";
      a.filePath = file->string();
      a.offset = o.begin;
      a.length = o.end - o.begin;
    }
    if (opts.logRequests) std::fprintf(stderr, "GET %s %d\n", path.c_str(), o.status);
    return a;
  }

  // Serves both the /files/ and the /fault/ addresses. An address that cannot be read, an unknown
  // file and a wrong token all get the same 404, so the answer does not tell which it was.
  void file(const httplib::Request& req, httplib::Response& res) {
    auto target = FileAddress::parse(req.path);
    if (!target) {
      res.status = 404;
      res.set_content("no such file", kText);
      return;
    }
    Resolved found = resolve(*target);
    if (!found.any()) {
      res.status = 404;
      res.set_content("no such file", kText);
      return;
    }
    const std::optional<DeckInfo>& deck = found.deck;
    const std::optional<RecordingInfo>& recording = found.recording;
    const std::optional<TeacherInfo>& teacher = found.teacher;
    const std::string& identity = found.identity;
    const char* type = found.type;
    auto bytesOf = [&]() -> ContentStore::Bytes {
      if (deck) return content->page(*deck, target->page);
      if (recording) return content->recording(*recording);
      return content->portrait(*teacher);
    };

    // The plan is asked only after the address has been resolved, so a 404 from above leaves it
    // untouched. Modes from the address and the query are added to what the plan gives, and
    // numbers in the query are read last and win.
    Faults f = faults.take(req.path);
    std::vector<std::string> words = target->faults;
    if (req.has_param("fault")) {
      auto more = FileAddress::splitModes(req.get_param_value("fault"));
      words.insert(words.end(), more.begin(), more.end());
    }
    if (!f.add(words)) {
      res.status = 400;
      res.set_content("unknown fault mode", kText);
      return;
    }
    readFaultNumbers(req, f);
    if (f.notFound) {
      res.status = 404;
      res.set_content("no such file", kText);
      return;
    }
    if (f.error) {
      res.status = 500;
      res.set_content("the service failed on purpose", kText);
      return;
    }

    // A plain transfer at full speed goes out from the cache folder's file: the front door
    // sends it (sendfile) without the bytes passing through here.
    if (!f.noLength && !f.cut && !f.slow && !f.stall && opts.throttleKBps == 0) {
      std::optional<std::filesystem::path> path = deck ? content->pageFile(*deck, target->page)
                                                  : recording ? content->recordingFile(*recording)
                                                              : content->portraitFile(*teacher);
      std::error_code ec;
      const auto size = path ? std::filesystem::file_size(*path, ec) : 0;
      if (path && !ec) {
        // The lambda reads the file only if the ETag is not known yet; otherwise the bytes are not
        // loaded at all.
        const std::string etag = etagOf(identity, size, [&] {
          std::string data;
          return readFile(*path, data) ? std::make_shared<const std::string>(std::move(data))
                                       : nullptr;
        });
        size_t begin = 0, end = size;
        if (!answerRange(req, res, size, etag, begin, end)) return;
        // Start, length and path, separated by spaces. The path stands last because it may contain
        // spaces itself. For bytes 200 to 299 of a file the first two are "200 100".
        res.set_header("Quorvia-Send-File", std::to_string(begin) + " " +
                                                std::to_string(end - begin) + " " + path->string());
        res.set_header("Content-Type", type);
        return;
      }
    }
    // Reached with a fault or a throttle in play, and also when no file could be had from the
    // cache folder or its size could not be read.
    ContentStore::Bytes bytes = bytesOf();
    if (!bytes) {
      res.status = 500;
      res.set_content("the file could not be made", kText);
      return;
    }
    send(req, res, bytes, type, etagOf(identity, bytes->size(), [&] { return bytes; }), f);
  }

  // The ETag of a file: from its bytes, made once for what the file is made from.
  std::string etagOf(const std::string& identity, size_t size,
                     const std::function<ContentStore::Bytes()>& bytesOf) {
    // The size is part of the key, so bytes of another length under the same identity get an ETag
    // of their own.
    const std::string key = identity + "\n" + std::to_string(size);
    {
      std::lock_guard<std::mutex> lock(etagMutex);
      auto it = etags.find(key);
      if (it != etags.end()) return it->second;
    }
    // Runs outside the lock, as it may read a file. Two threads can both compute the same ETag;
    // emplace then keeps the first, and equal bytes give equal text. A failure returns early and
    // is not stored, so the next request tries again.
    ContentStore::Bytes bytes = bytesOf();
    if (!bytes) return "\"unknown\"";
    unsigned char hash[12];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes->data()),
                       bytes->size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    std::string etag = "\"" + std::string(hex) + "\"";
    std::lock_guard<std::mutex> lock(etagMutex);
    etags.emplace(key, etag);
    return etag;
  }

  // The validators, and the part a Range asks for: [begin, end) of the file's `size` bytes,
  // with 206 and Content-Range; the whole file when an If-Range names another version (ETag,
  // or the Last-Modified date). False when the answer is made here: 416 past the end.
  bool answerRange(const httplib::Request& req, httplib::Response& res, size_t size,
                   const std::string& etag, size_t& begin, size_t& end) {
    // Set before the range is judged, so a 416 carries the validators too.
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
    const std::string range = req.get_header_value("Quorvia-Range");
    const RangeOutcome o = rangeOf(req.has_header("Quorvia-Range") ? &range : nullptr,
                                   req.get_header_value("If-Range"), size, etag);
    if (!o.contentRange.empty()) res.set_header("Content-Range", o.contentRange);
    if (o.status == 416) {
      res.status = 416;
      res.set_content("the range lies beyond the end of the file", kText);
      return false;
    }
    if (o.status == 206) res.status = 206;
    begin = o.begin;
    end = o.end;
    return true;
  }

  // The bytes from memory, as the faults have them: without a length, cut, slowly, or with a
  // silence part-way.
  void send(const httplib::Request& req, httplib::Response& res, const ContentStore::Bytes& bytes,
            const char* type, const std::string& etag, const Faults& f) {
    const size_t size = bytes->size();
    size_t begin = 0, end = size;
    if (!answerRange(req, res, size, etag, begin, end)) return;
    int rate = opts.throttleKBps;
    // The fault's own rate comes first, then the service's throttle, then the default. With a
    // throttle of 50 and a slow fault without a number, the rate stays 50.
    if (f.slow) rate = f.rateKBps > 0 ? f.rateKBps : (rate > 0 ? rate : Faults::kSlowDefault);
    size_t cutAt = size;
    if (f.cut && size > 0) {
      // The cut lies at least one byte before the end, so something is always missing: for 1000
      // bytes the default is 500, and a cutAt of 5000 becomes 999.
      cutAt = f.cutAt >= 0 ? static_cast<size_t>(f.cutAt) : size / 2;
      if (cutAt >= size) cutAt = size - 1;
    }
    // Slow transfers go out in twentieths of a second's worth of bytes.
    const size_t step =
        rate > 0 ? std::max<size_t>(256, static_cast<size_t>(rate) * 1024 / 20) : 256 * 1024;
    // The pause fits the piece: at 100 KB/s a step is 5120 bytes and the delay 50 ms. At 1 KB/s
    // the least step of 256 bytes applies, and the delay grows to 250 ms, which keeps the rate.
    const auto delay = std::chrono::milliseconds(
        rate > 0 ? static_cast<long>(step * 1000 / (static_cast<size_t>(rate) * 1024)) : 0);
    // The silence: once, where the transfer reaches stallAt of the file (a range that starts
    // beyond it has none). The bytes before it are written first, so they reach the client.
    size_t stallAt = end;
    if (f.stall && size > 0) stallAt = f.stallAt >= 0 ? static_cast<size_t>(f.stallAt) : size / 2;
    const auto silence = std::chrono::seconds(f.stallSeconds);
    // Shared because the provider is copied into a std::function and called many times, while the
    // silence must happen once. It starts as true when the range begins beyond stallAt. Without a
    // stall, stallAt equals `end`, which is not passed.
    auto stalled = std::make_shared<std::atomic<bool>>(stallAt < begin);
    // Offsets are the answer's; the cut stays at its place in the file.
    auto writePiece = [this, bytes, begin, end, cutAt, step, delay, stallAt, silence, stalled](
                          size_t offset, size_t room, httplib::DataSink& sink) {
      const size_t at = begin + offset;
      // False ends the transfer there, and the connection with it. With a cut, the client has then
      // received fewer bytes than the length it was told.
      if (stopping || at >= cutAt || at >= end) return false;
      if (at >= stallAt && !stalled->exchange(true) && !pause(silence)) return false;
      size_t n = std::min({room, step, cutAt - at, end - at});
      // Ends this piece exactly at stallAt, so the next call starts there and falls silent.
      // Without it, a piece could jump over the place.
      if (at < stallAt) n = std::min(n, stallAt - at);
      if (delay.count() > 0 && !pause(delay)) return false;
      return sink.write(bytes->data() + at, n);
    };
    const size_t length = end - begin;
    if (f.noLength) {
      res.set_chunked_content_provider(
          type, [writePiece, length](size_t offset, httplib::DataSink& sink) {
            // A chunked answer has no length to stop at, so the end must be reported through
            // done(). A cut returns false from writePiece earlier, and the closing chunk is then
            // not sent.
            if (offset >= length) {
              sink.done();
              return true;
            }
            return writePiece(offset, length - offset, sink);
          });
    } else {
      res.set_content_provider(length, type,
                               [writePiece](size_t offset, size_t room, httplib::DataSink& sink) {
                                 return writePiece(offset, room, sink);
                               });
    }
  }

  void control(const httplib::Request& req, httplib::Response& res, const std::string& what);

  void routes();
  void prewarm();
};

void Service::Impl::control(const httplib::Request& req, httplib::Response& res,
                            const std::string& what) {
  auto answer = [&res](int status, const std::string& body) {
    res.status = status;
    res.set_content(body, kText);
  };
  if (what == "fault") {
    const std::string mode = req.get_param_value("mode");
    if (mode.empty() || mode == "none") {
      faults.clear();
      return answer(200, "0");
    }
    FaultPlan::Rule rule;
    rule.match = req.get_param_value("match");
    if (!rule.faults.add(FileAddress::splitModes(mode))) return answer(400, "unknown fault mode");
    readFaultNumbers(req, rule.faults);
    // Without a count the rule keeps its default. A count of zero, a negative or an unreadable one
    // becomes 1.
    if (req.has_param("count"))
      rule.remaining = std::max(1, toInt(req.get_param_value("count"), 1));
    faults.addRule(rule);
    return answer(200, "0");
  }
  if (what == "update") {
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (req.has_param("version")) updateVersion = req.get_param_value("version");
    if (req.has_param("url")) updateUrl = req.get_param_value("url");
    return answer(200, "0");
  }
  if (what == "registration") {
    std::lock_guard<std::mutex> lock(settingsMutex);
    // A missing or empty answer turns the forcing off again.
    forcedRegistrationAnswer = req.get_param_value("answer");
    return answer(200, "0");
  }
  if (what == "lesson") {
    const std::string action = req.get_param_value("action");
    const std::string user = req.get_param_value("user");
    const int id = toInt(req.get_param_value("id"), -1);
    // Exclusive from finding the account to saving, because `a` and `it` point into the model.
    std::unique_lock<std::shared_mutex> lock(modelMutex);
    AccountInfo* a = accountLocked(user);
    if (!a) return answer(404, "-1");
    if (action == "add") {
      std::string why;
      auto lesson = ServiceModel::lessonFromJson(req.get_param_value("lesson"), clock.now(),
                                                 model.teachers, why);
      if (!lesson) return answer(400, why);
      a->lessons.push_back(std::move(*lesson));
      ++teachersVersion;  // the lesson may have brought a teacher
      // The lesson is addressed after push_back, which may have moved the whole list. reindex()
      // follows the change and precedes the release of the lock, so other threads see the list and
      // the index in step.
      changedLocked(*a, &a->lessons.back());
      model.reindex();
      saveModelLocked();
      return answer(200, "0");
    }
    auto it = std::find_if(a->lessons.begin(), a->lessons.end(),
                           [id](const LessonInfo& l) { return l.id == id; });
    if (it == a->lessons.end()) return answer(404, "-1");
    if (action == "remove") {
      a->lessons.erase(it);
      changedLocked(*a, nullptr);
    } else if (action == "touch") {
      if (req.has_param("remark")) it->remark = req.get_param_value("remark");
      if (req.has_param("state")) it->state = toInt(req.get_param_value("state"), it->state);
      // The time rises by at least 2 even when the clock has not moved. With the clock at 100 and
      // a last update of 100 it becomes 102, and a second touch makes it 104, so each touch can be
      // told from the one before.
      it->lastUpdate = std::max(clock.now(), it->lastUpdate + 2);
      changedLocked(*a, &*it);
    } else {
      return answer(400, "action must be add, touch or remove");
    }
    model.reindex();
    saveModelLocked();
    return answer(200, "0");
  }
  answer(404, "no such control");
}

namespace {

// Form posts read their body here rather than in the HTTP library, whose own form reading
// stops at 8 KiB: a sign-in carries the device's known lessons, up to 198 of them.
httplib::Server::HandlerWithContentReader formPost(
    std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  // The handler is moved into the closure, which the server keeps and calls for each post. The
  // body is collected up to the limit first, and the handler runs only once it is complete.
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    std::string body;
    bool tooLarge = false;
    reader([&](const char* data, size_t length) {
      // Tested before appending, so the collected text does not outgrow the limit. Returning false
      // stops the reading, and the 413 follows below.
      if (body.size() + length > kMaxFormBody) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (tooLarge) {
      res.status = 413;
      res.set_content(
          "request body too large: at most " + std::to_string(kMaxFormBody) + " bytes\n", kText);
      return;
    }
    // The request is const, so the form's variables go into a copy. The handlers then find them
    // with get_param_value, just like those of a query. A body of another content type is read but
    // adds nothing.
    httplib::Request withForm = req;
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      addFormVariables(body, withForm.params);
    handler(withForm, res);
  };
}

}  // namespace

void Service::Impl::routes() {
  server.set_payload_max_length(2 * kMaxFormBody);
  // The answer's last small segment must not wait for the gate's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  server.new_task_queue = [this] {
    // The HTTP library takes ownership of the pool and deletes it. Its second number lies above
    // the most requests the gate hands on at once.
    return new WorkerPool(static_cast<size_t>(threads()), opts.gate.maxForwarding + 16);
  };
  if (opts.logRequests) {
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
  }
  server.Post("/consul/local/login",
              formPost([this](const httplib::Request& q, httplib::Response& r) { signIn(q, r); }));
  auto updateHandler = [this](const httplib::Request& q, httplib::Response& r) { update(q, r); };
  server.Post("/consul/local/updatexml", formPost(updateHandler));
  server.Get("/consul/local/updatexml", updateHandler);
  auto usageHandler = [this](const httplib::Request& q, httplib::Response& r) { usage(q, r); };
  server.Post("/phoneApp/recordLog", formPost(usageHandler));
  server.Post("/phoneApp/startLog", formPost(usageHandler));
  server.Post("/register/save", formPost([this](const httplib::Request& q, httplib::Response& r) {
                registration(q, r);
              }));
  auto fileHandler = [this](const httplib::Request& q, httplib::Response& r) { file(q, r); };
  server.Get(R"(/files/.*)", fileHandler);
  server.Get(R"(/fault/.*)", fileHandler);
  server.Get(R"(/download/.*)", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(
        "<!doctype html><meta charset=\"utf-8\"><title>岚栖语坊</title>"
        "<p>这是演示服务，没有可下载的安装包。</p>",
        "text/html; charset=utf-8");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("quorvia-service\n", kText);
  });
  if (opts.control) {
    // The pattern lists the names that reach control(), and its first group is passed on as
    // `what`. Without the option these addresses are not registered at all.
    server.Post(R"(/control/(fault|update|registration|lesson))",
                formPost([this](const httplib::Request& q, httplib::Response& r) {
                  control(q, r, q.matches[1].str());
                }));
  }
}

// Runs on its own thread while requests are already served, so a file asked for early may still
// have to be made by its handler. It checks `stopping` between steps, since stop() waits for it.
void Service::Impl::prewarm() {
  const auto began = std::chrono::steady_clock::now();
  std::vector<DeckInfo> decks;
  std::vector<TeacherInfo> teachers;
  std::vector<RecordingInfo> kinds;
  {
    // Only copying is done under the lock, so the slow drawing and sound making do not hold up
    // changes to the model.
    std::shared_lock<std::shared_mutex> lock(modelMutex);
    teachers = model.teachers;
    bool speech = false, music = false;
    for (const auto& a : model.accounts) {
      for (const auto& l : a.lessons) {
        if (l.course) decks.insert(decks.end(), l.course->decks.begin(), l.course->decks.end());
        // One recording of each kind is enough here, and whatever is not "music" counts as speech.
        // The flags keep a long list of lessons from asking for the same kind again.
        for (const auto& r : l.recordings) {
          if (r.kind == "music" && !music) {
            music = true;
            kinds.push_back(RecordingInfo{"prewarm", 0, "music", ""});
          } else if (r.kind != "music" && !speech) {
            speech = true;
            kinds.push_back(RecordingInfo{"prewarm", 0, "speech", ""});
          }
        }
      }
    }
  }
  for (const auto& r : kinds) {
    if (stopping) return;
    content->recording(r);
  }
  for (const auto& t : teachers) {
    if (stopping) return;
    if (t.portrait) content->portrait(t);
  }
  content->prepare(decks, threads(), [this] { return !stopping; });
  if (!stopping && opts.logRequests) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - began)
                        .count();
    std::fprintf(stderr, "quorvia-service: pictures and sounds ready after %lld ms\n",
                 static_cast<long long>(ms));
  }
}

Service::Service(ServiceOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The threads must be joined before Impl goes: they use its members, and destroying a std::thread
// that is still joinable ends the program.
Service::~Service() { stop(); }

bool Service::load(std::string& error) { return impl_->load(error); }

// The order matters. Routes, the direct answers and the public URL are set before the gate serves,
// because the threads that answer requests read them without a lock. A call while the service runs
// returns true and changes nothing.
bool Service::start(std::string& error) {
  Impl& s = *impl_;
  if (s.listenThread.joinable()) return true;
  if (!s.load(error)) return false;
  s.routes();
  // The handlers listen on a loopback port of their own; clients reach them through the gate.
  const int handlerPort = s.server.bind_to_any_port("127.0.0.1");
  if (handlerPort <= 0) {
    error = "cannot listen on 127.0.0.1 for the request handlers";
    return false;
  }
  s.server.widenBacklog();
  s.gate.answerDirectly([&s](const GateRequest& r) {
    std::optional<GateAnswer> a = s.fastFile(r);
    // When both decline, the empty result sends the request on to the handlers.
    return a ? a : s.fastSignIn(r);
  });
  s.publicUrl = s.opts.publicUrl;
  if (!s.publicUrl.empty()) {
    if (!normalizePublicUrl(s.publicUrl, error)) return false;
  } else if (!isLoopbackHost(s.opts.host)) {
    error = "--public-url is needed with --host " + s.opts.host +
            ": the addresses the service hands out must name it as its clients reach it";
    return false;
  }
  const bool tls = !s.opts.tlsCert.empty() || !s.opts.tlsKey.empty();
  if (tls) {
    if (s.opts.tlsCert.empty() || s.opts.tlsKey.empty()) {
      error = "TLS needs both a certificate and a key";
      return false;
    }
    if (!s.gate.useTls(s.opts.tlsCert, s.opts.tlsKey, error)) return false;
  }
  s.boundPort = s.gate.listen(s.opts.host, s.opts.port, error);
  if (s.boundPort <= 0) {
    s.boundPort = -1;
    if (error.empty())
      error = "cannot listen on " + s.opts.host + ":" + std::to_string(s.opts.port);
    return false;
  }
  if (s.publicUrl.empty()) {
    const std::string host =
        s.opts.host.find(':') != std::string::npos ? "[" + s.opts.host + "]" : s.opts.host;
    s.publicUrl = (tls ? "https://" : "http://") + host + ":" + std::to_string(s.boundPort);
  }
  s.stopping = false;
  // listen_after_bind() blocks until the server is stopped, hence a thread of its own.
  s.listenThread = std::thread([&s] { s.server.listen_after_bind(); });
  // A stop() that came before the listener runs would be lost and its join would hang.
  for (int i = 0; i < 5000 && !s.server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The listener already runs at this point, so a failure has to stop and join it. That also makes
  // listenThread unjoinable, and a later start() does not take the service for running.
  if (!s.gate.start(handlerPort, error)) {
    s.server.stop();
    s.listenThread.join();
    return false;
  }
  if (s.opts.prewarm) s.prewarmThread = std::thread([&s] { s.prewarm(); });
  return true;
}

// First wakes the transfers sleeping in pause(), then closes the gate so that no new requests
// come, then the handlers' server, and last waits for the prewarming. The joinable tests allow a
// second call, and a call without a start.
void Service::stop() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.waitMutex);
    s.stopping = true;
  }
  s.waitCv.notify_all();
  s.gate.stop();
  if (s.listenThread.joinable()) {
    s.server.stop();
    s.listenThread.join();
  }
  if (s.prewarmThread.joinable()) s.prewarmThread.join();
}

int Service::port() const { return impl_->boundPort; }

std::string Service::baseUrl() const { return impl_->publicUrl; }

// `path` comes without a leading slash, and the result has no host. The token fits only if
// `account` is the name resolve() checks with, which for the guest is the configured guest user.
std::string Service::filePath(const std::string& account, const std::string& path) const {
  return "/files/" + impl_->tokens.token(account, path) + "/" + path;
}

const ServiceOptions& Service::options() const { return impl_->opts; }

// Passwords are returned in plain text. The guest is skipped in the loop and added once under its
// configured name. Accounts made by registration are not listed, as only their hashes are kept.
std::vector<std::pair<std::string, std::string>> Service::accounts() const {
  std::shared_lock<std::shared_mutex> lock(impl_->modelMutex);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : impl_->model.accounts) {
    if (!a.guest) out.emplace_back(a.name, a.password);
  }
  out.emplace_back(impl_->opts.guestUser, impl_->opts.guestPassword);
  return out;
}

// Returns a full copy made under the lock, so the caller sees one consistent state and changes to
// it have no effect on the service.
ServiceModel Service::model() const {
  std::shared_lock<std::shared_mutex> lock(impl_->modelMutex);
  return impl_->model;
}

// Fields without a value stay as they are, but lastUpdate rises even when neither is given. False
// means an unknown account or lesson, with nothing changed or saved.
bool Service::touchLesson(const std::string& account, int lessonId,
                          std::optional<std::string> remark, std::optional<int> state) {
  Impl& s = *impl_;
  std::unique_lock<std::shared_mutex> lock(s.modelMutex);
  AccountInfo* a = s.accountLocked(account);
  if (!a) return false;
  for (auto& l : a->lessons) {
    if (l.id != lessonId) continue;
    if (remark) l.remark = *remark;
    if (state) l.state = *state;
    l.lastUpdate = std::max(s.clock.now(), l.lastUpdate + 2);
    s.changedLocked(*a, &l);
    s.saveModelLocked();
    return true;
  }
  return false;
}

bool Service::removeLesson(const std::string& account, int lessonId) {
  Impl& s = *impl_;
  std::unique_lock<std::shared_mutex> lock(s.modelMutex);
  AccountInfo* a = s.accountLocked(account);
  if (!a) return false;
  auto it = std::find_if(a->lessons.begin(), a->lessons.end(),
                         [lessonId](const LessonInfo& l) { return l.id == lessonId; });
  if (it == a->lessons.end()) return false;
  a->lessons.erase(it);
  // The erased lesson no longer exists, so null is passed; the new account version alone retires
  // the kept answers.
  s.changedLocked(*a, nullptr);
  s.model.reindex();
  s.saveModelLocked();
  return true;
}

bool Service::addLesson(const std::string& account, LessonInfo lesson) {
  Impl& s = *impl_;
  std::unique_lock<std::shared_mutex> lock(s.modelMutex);
  AccountInfo* a = s.accountLocked(account);
  if (!a) return false;
  // Zero counts as not set and becomes the current time; any other value from the caller is kept.
  if (lesson.lastUpdate == 0) lesson.lastUpdate = s.clock.now();
  a->lessons.push_back(std::move(lesson));
  s.changedLocked(*a, &a->lessons.back());
  s.model.reindex();
  s.saveModelLocked();
  return true;
}

// Both values change under one lock, so update() cannot pair a new version with an old address. An
// empty `url` makes it build the address from the version.
void Service::setUpdate(const std::string& version, const std::string& url) {
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  impl_->updateVersion = version;
  impl_->updateUrl = url;
}

void Service::addFaultRule(const FaultPlan::Rule& rule) { impl_->faults.addRule(rule); }

void Service::clearFaults() { impl_->faults.clear(); }

// Stays in force for all later register requests until it is called with empty text.
void Service::forceRegistrationAnswer(const std::string& answer) {
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  impl_->forcedRegistrationAnswer = answer;
}

}  // namespace quorvia::service
