#include "runtime/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "runtime/app/Application.h"

namespace rt {

namespace {

constexpr long kConnectTimeoutSeconds = 15;
// A transfer that moves less than this many bytes per second for the given
// time is stalled and fails.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 30;
// Downloads follow this many redirects; posts follow none (a redirect of a
// form post is a failed request, so a name and password never go to another
// address than the one configured).
constexpr long kMaxRedirects = 3;
// Answers kept in memory (sign-in, update, registration, portraits) larger
// than this are refused.
constexpr uint64_t kMaxBodyBytes = uint64_t{16} << 20;
// Files downloaded are at most this large, whatever their caller allows.
constexpr uint64_t kMaxFileBytes = uint64_t{2} << 30;
// How often, in bytes written, the storage's free space is looked at.
constexpr uint64_t kFreeSpaceCheckBytes = uint64_t{1} << 20;
// libcurl's receive buffer for downloads into files: the whole of their
// memory, and the size of each write.
constexpr long kFileBufferBytes = 256 * 1024;
// How long the committer waits for more files to share a folder sync.
constexpr int kGroupWaitMs = 4;
// The worker's longest wait when nothing happens.
constexpr int kIdleWaitMs = 1000;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that libcurl would refuse in an address (spaces, control and
// non-ASCII characters, as in file names from the service) are sent
// percent-encoded; everything else is passed on as it stands.
std::string wireUrl(const std::string& url) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What a transfer is, fixed when it is started.
struct Job {
  uint64_t id = 0;
  uint64_t lane = 0;
  bool isPost = false;
  int64_t timeoutMs = 0;  // whole deadline; 0: none of its own
  std::string url;
  std::string traceUrl;
  std::string postBody;  // libcurl reads it in place while the post runs
  std::optional<FileBelow> file;
  uint64_t maxBytes = 0;  // for files: the bound (never 0 here)
  uint64_t minFreeBytes = 0;
  bool resume = false;
  std::string caFile;
  // Set by the user-interface thread when the transfer is cancelled: a file
  // that became whole while the cancel was on its way to the worker is not
  // committed under its name.
  std::atomic<bool> cancelled{false};
  // Worker only: the part reached the end of the file (416 to its range), so
  // the file is fetched again whole, once.
  bool wholeAgain = false;
};

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// "bytes FIRST-LAST/TOTAL" of a 206 answer; TOTAL may be "*" (unset).
bool parseContentRange(const std::string& value, uint64_t* first, std::optional<uint64_t>* total) {
  unsigned long long a = 0, b = 0;
  int used = 0;
  if (std::sscanf(value.c_str(), "bytes %llu-%llu/%n", &a, &b, &used) < 2 || used == 0)
    return false;
  *first = a;
  unsigned long long t = 0;
  if (std::sscanf(value.c_str() + used, "%llu", &t) == 1) {
    *total = t;
  } else {
    total->reset();
  }
  return b >= a;
}

struct Command {
  std::shared_ptr<Job> start;  // set: start it; else cancel `id`
  uint64_t id = 0;
};

struct Report {
  enum class Kind { Progress, Complete, Error } kind = Kind::Progress;
  uint64_t id = 0;
  uint64_t loaded = 0;
  uint64_t total = 0;
  std::vector<uint8_t> body;
  std::string reason;
  int status = 0;  // of the answer; 0 when none arrived
};

// What the user-interface thread and the worker share, under one lock.
struct Mailbox {
  std::mutex mutex;
  std::vector<Command> commands;
  bool quit = false;
  std::vector<Report> reports;
  // Index in `reports` of a progress report not yet delivered, by transfer:
  // later progress updates it in place, so a frame sees one per transfer.
  std::unordered_map<uint64_t, size_t> progressAt;

  void progress(uint64_t id, uint64_t loaded, uint64_t total) {
    std::lock_guard lock(mutex);
    auto it = progressAt.find(id);
    if (it != progressAt.end()) {
      reports[it->second].loaded = loaded;
      reports[it->second].total = total;
      return;
    }
    progressAt.emplace(id, reports.size());
    reports.push_back({Report::Kind::Progress, id, loaded, total, {}, {}});
  }
  void end(Report report) {
    std::lock_guard lock(mutex);
    progressAt.erase(report.id);
    reports.push_back(std::move(report));
  }
};

// A transfer on the worker.
struct Running {
  std::shared_ptr<Job> job;
  Mailbox* mailbox = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::unique_ptr<AtomicFile> file;
  std::vector<uint8_t> body;
  uint64_t loaded = 0;  // of this answer's body
  uint64_t total = 0;   // announced, the part already there included
  // Bytes of the file that were there before this answer's body (a part
  // continued by a range).
  uint64_t offset = 0;
  // Sent "Range: bytes=<ranged>-".
  uint64_t ranged = 0;
  bool bodyStarted = false;
  bool tooLarge = false;
  bool storageFull = false;
  std::string writeError;
  uint64_t nextSpaceCheck = 0;
  // Headers of the latest answer (a redirect's are dropped at the next one).
  std::string etag, lastModified, contentRange;
  char error[CURL_ERROR_SIZE] = {};

  ~Running() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Running*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      t->etag.clear();
      t->lastModified.clear();
      t->contentRange.clear();
      return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view name = line.substr(0, colon);
    std::string value = trimmed(line.substr(colon + 1));
    if (sameName(name, "etag")) t->etag = value;
    if (sameName(name, "last-modified")) t->lastModified = value;
    if (sameName(name, "content-range")) t->contentRange = value;
    return n;
  }

  // Fails the file's transfer so that its partial file goes.
  bool refuse(std::string why) {
    writeError = std::move(why);
    if (file) file->discard();
    return false;
  }

  // The first bytes of a 2xx answer: where they go, and whether they may.
  bool startBody(long code) {
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    uint64_t announced = length > 0 ? static_cast<uint64_t>(length) : 0;
    if (!file) {
      total = announced;
      if (total > kMaxBodyBytes) {
        tooLarge = true;
        return false;
      }
      if (total > 0) body.reserve(total);
      return true;
    }
    std::string error;
    if (code == 206) {
      uint64_t first = 0;
      std::optional<uint64_t> whole;
      if (ranged == 0 || !parseContentRange(contentRange, &first, &whole) || first != ranged)
        return refuse("the service sent a range that was not asked for");
      offset = ranged;
      total = whole ? *whole : offset + announced;
    } else {
      // The whole file (a service without ranges, or the file changed):
      // whatever part was there goes.
      if (file->written() > 0 && !file->restart(&error)) return refuse(error);
      offset = 0;
      total = announced;
    }
    if (job->resume && code != 206) {
      // The version the part comes from; a weak ETag cannot guard a range.
      std::string version = !etag.empty() && !etag.starts_with("W/") ? etag : lastModified;
      if (!file->setValidator(version, &error)) return refuse(error);
      if (version.empty()) file->discard();  // nothing to continue it against
    }
    if (total > job->maxBytes) {
      tooLarge = true;
      return refuse("");
    }
    return true;
  }

  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Running*>(user);
    size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    // The body of an error answer is not wanted; reading it on keeps the
    // connection usable.
    if (code < 200 || code > 299) return n;
    if (!t->bodyStarted) {
      t->bodyStarted = true;
      if (!t->startBody(code)) return 0;
    }
    if (t->file) {
      if (t->offset + t->loaded + n > t->job->maxBytes) {
        t->tooLarge = true;
        t->refuse("");
        return 0;
      }
      if (t->loaded >= t->nextSpaceCheck) {
        t->nextSpaceCheck = t->loaded + kFreeSpaceCheckBytes;
        auto free = t->file->freeSpace();
        if (free && *free < t->job->minFreeBytes + n) {
          t->storageFull = true;
          t->refuse("");
          return 0;
        }
      }
      if (!t->file->write(data, n, &t->writeError)) {
        t->file->discard();
        return 0;
      }
    } else {
      if (t->body.size() + n > kMaxBodyBytes) {
        t->tooLarge = true;
        return 0;
      }
      t->body.insert(t->body.end(), data, data + n);
    }
    t->loaded += n;
    t->mailbox->progress(t->job->id, t->offset + t->loaded, t->total);
    return n;
  }
};

// Finishes file downloads on a thread of its own, in the order they ended:
// the syncs and renames there overlap the next transfers on the network, and
// files that end close together share their folder's sync.
class Committer {
 public:
  explicit Committer(Mailbox& mailbox) : mailbox_(mailbox) {
    thread_ = std::thread([this] { run(); });
  }
  // Files not committed yet are dropped, their temporary files removed.
  ~Committer() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  // `ok`: whole, to be committed; else it fails with `reason`.
  void push(std::unique_ptr<Running> t, bool ok, std::string reason) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back({std::move(t), ok, std::move(reason)});
    }
    cv_.notify_one();
  }

 private:
  struct Item {
    std::unique_ptr<Running> t;
    bool ok = false;
    std::string reason;
  };

  void run() {
    for (;;) {
      std::deque<Item> items;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return quit_ || !items_.empty(); });
        if (quit_) return;
        items.swap(items_);
      }
      // The disk starts on every file of the group before the first sync waits.
      for (auto& item : items) {
        if (item.ok) item.t->file->startWriteback();
      }
      // Files ending close together share one folder sync: a moment's wait
      // for the ones just behind (their writeback already under way).
      {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(kGroupWaitMs), [this] { return quit_; });
        if (quit_) return;
        for (auto& item : items_) {
          if (item.ok) item.t->file->startWriteback();
          items.push_back(std::move(item));
        }
        items_.clear();
      }
      std::vector<std::pair<uint64_t, uint64_t>> synced;
      for (auto& item : items) {
        if (!item.ok) continue;
        if (item.t->job->cancelled) {
          item.ok = false;
          item.reason = "cancelled";
          continue;
        }
        std::string error;
        if (!item.t->file->commit(&error, false)) {
          item.ok = false;
          item.reason = "cannot store " + item.t->job->file->relative + ": " + error;
          continue;
        }
        auto folder = item.t->file->folderId();
        if (std::find(synced.begin(), synced.end(), folder) == synced.end()) {
          synced.push_back(folder);
          item.t->file->syncFolder();
        }
      }
      for (auto& item : items) {
        const uint64_t id = item.t->job->id;
        const uint64_t loaded = item.t->offset + item.t->loaded;
        const uint64_t total = item.t->total;
        // The file is let go first (an uncommitted temporary file is removed or
        // kept for a resume here), so that whoever hears of the end may start
        // the same file again at once.
        item.t.reset();
        if (item.ok) {
          mailbox_.end({Report::Kind::Complete, id, loaded, total, {}, {}});
        } else {
          mailbox_.end({Report::Kind::Error, id, 0, 0, {}, std::move(item.reason)});
        }
      }
    }
  }

  Mailbox& mailbox_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> items_;
  bool quit_ = false;
  std::thread thread_;
};

// The worker thread: owns the multi handle and every running transfer.
class Worker {
 public:
  explicit Worker(Mailbox& mailbox) : mailbox_(mailbox), committer_(mailbox) {
    multi_ = curl_multi_init();
    if (multi_) thread_ = std::thread([this] { run(); });
  }
  ~Worker() {
    {
      std::lock_guard lock(mailbox_.mutex);
      mailbox_.quit = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    for (auto& [id, t] : running_) curl_multi_remove_handle(multi_, t->easy);
    running_.clear();  // temporary files are removed
    if (multi_) curl_multi_cleanup(multi_);
  }
  bool ok() const { return multi_ != nullptr; }
  void wake() {
    if (multi_) curl_multi_wakeup(multi_);
  }

 private:
  void run() {
    for (;;) {
      std::vector<Command> commands;
      {
        std::lock_guard lock(mailbox_.mutex);
        if (mailbox_.quit) return;
        commands.swap(mailbox_.commands);
      }
      started_ = false;
      for (auto& c : commands) {
        if (c.start) {
          queue(std::move(c.start));
        } else {
          cancel(c.id);
        }
      }
      int still = 0;
      curl_multi_perform(multi_, &still);
      int left = 0;
      std::vector<std::pair<CURL*, CURLcode>> done;
      while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg == CURLMSG_DONE) done.emplace_back(m->easy_handle, m->data.result);
      }
      for (auto [easy, result] : done) finish(easy, result);
      // Transfers that just began (the next one of a lane) send their requests
      // at once instead of after the wait.
      if (started_) continue;
      curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
  }

  void queue(std::shared_ptr<Job> job) {
    if (job->lane != 0) {
      auto& waiting = lanes_[job->lane];
      if (!waiting.empty() || laneBusy_.count(job->lane)) {
        waiting.push_back(std::move(job));
        return;
      }
    }
    begin(std::move(job));
  }

  void nextInLane(uint64_t lane) {
    if (lane == 0) return;
    laneBusy_.erase(lane);
    auto it = lanes_.find(lane);
    while (it != lanes_.end() && !it->second.empty() && !laneBusy_.count(lane)) {
      auto job = std::move(it->second.front());
      it->second.pop_front();
      begin(std::move(job));
    }
    if (it != lanes_.end() && it->second.empty()) lanes_.erase(it);
  }

  void fail(const Job& job, std::string reason) {
    mailbox_.end({Report::Kind::Error, job.id, 0, 0, {}, std::move(reason)});
  }

  // Starts the transfer; one that cannot start fails at once (its lane goes on).
  void begin(std::shared_ptr<Job> job) {
    started_ = true;
    auto t = std::make_unique<Running>();
    t->job = job;
    t->mailbox = &mailbox_;
    if (job->file) {
      std::string error;
      t->file = job->resume ? AtomicFile::resume(*job->file, &error)
                            : AtomicFile::create(*job->file, &error);
      // A part without a version to continue it against starts again, and so
      // does one that the service found to reach past the file's end.
      if (t->file && t->file->written() > 0 && (t->file->validator().empty() || job->wholeAgain) &&
          !t->file->restart(&error))
        t->file.reset();
      if (!t->file) {
        fail(*job, "cannot store " + job->file->relative + ": " + error);
        nextInLane(job->lane);
        return;
      }
      t->ranged = t->file->written();
    }
    t->easy = curl_easy_init();
    if (!t->easy) {
      t.reset();  // its file first, as at every end
      fail(*job, "could not start the transfer");
      nextInLane(job->lane);
      return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, job->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, job->isPost ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    if (job->timeoutMs > 0)
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(job->timeoutMs));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvia");
    // The file's authorities join the system's: libcurl keeps its folder of
    // hashed certificates (CAPATH) beside the bundle named here.
    if (!job->caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, job->caFile.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Running::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Running::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (t->file) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kFileBufferBytes);
    if (t->ranged > 0) {
      // The rest of the part, if the file is still the version it came from;
      // else the service answers with the whole file (200).
      t->headers = curl_slist_append(t->headers,
                                     ("Range: bytes=" + std::to_string(t->ranged) + "-").c_str());
      t->headers = curl_slist_append(t->headers, ("If-Range: " + t->file->validator()).c_str());
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    if (job->isPost) {
      // No "Expect: 100-continue" round trip before the form.
      t->headers = curl_slist_append(nullptr, "Expect:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(job->postBody.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, job->postBody.c_str());
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    CURLMcode rc = curl_multi_add_handle(multi_, e);
    if (rc != CURLM_OK) {
      t.reset();
      fail(*job, curl_multi_strerror(rc));
      nextInLane(job->lane);
      return;
    }
    if (job->lane != 0) laneBusy_.insert(job->lane);
    byEasy_.emplace(e, job->id);
    running_.emplace(job->id, std::move(t));
  }

  void cancel(uint64_t id) {
    auto it = running_.find(id);
    if (it == running_.end()) {
      // Waiting in a lane: it never starts.
      for (auto& [lane, waiting] : lanes_) {
        std::erase_if(waiting, [id](const std::shared_ptr<Job>& j) { return j->id == id; });
      }
      return;
    }
    uint64_t lane = it->second->job->lane;
    curl_multi_remove_handle(multi_, it->second->easy);
    byEasy_.erase(it->second->easy);
    running_.erase(it);  // its temporary file goes with it
    nextInLane(lane);
  }

  void finish(CURL* easy, CURLcode result) {
    auto byEasy = byEasy_.find(easy);
    if (byEasy == byEasy_.end()) return;
    auto it = running_.find(byEasy->second);
    byEasy_.erase(byEasy);
    if (it == running_.end()) return;
    std::unique_ptr<Running> t = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_, easy);

    std::string reason;
    bool ok = false;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (result == CURLE_OK && code == 416 && t->file && t->ranged > 0 && !t->job->wholeAgain &&
        !t->job->cancelled) {
      // The part is as long as the file or longer (a transfer whose last bytes
      // came in as it was stopped): nothing is left to ask for, and a part
      // that may not be the file is never committed, so the file comes again
      // from its first byte.
      std::shared_ptr<Job> job = t->job;
      job->wholeAgain = true;
      t.reset();  // the part stays for begin() to start again
      begin(std::move(job));
      return;
    }
    if (result == CURLE_OK) {
      ok = code >= 200 && code <= 299;
      if (!ok) {
        reason = "HTTP status " + std::to_string(code);
        // Gone, or the part does not fit the file: nothing to continue.
        if (t->file && (code == 404 || code == 410 || code == 416)) t->file->discard();
      } else if (t->file && t->total > 0 && t->offset + t->loaded != t->total) {
        // Whole only with every byte the answer announced.
        ok = false;
        reason = "connection cut before the whole answer arrived";
      }
    } else if (result == CURLE_PARTIAL_FILE) {
      reason = "connection cut before the whole answer arrived";
    } else if (result == CURLE_WRITE_ERROR && t->tooLarge) {
      reason = t->file ? "the file is larger than its bound" : "answer too large";
    } else if (result == CURLE_WRITE_ERROR && t->storageFull) {
      reason = "the storage is nearly full (under " + std::to_string(t->job->minFreeBytes >> 20) +
               " MB free)";
    } else if (result == CURLE_WRITE_ERROR && !t->writeError.empty() && !t->job->file) {
      reason = t->writeError;
    } else if (result == CURLE_WRITE_ERROR && !t->writeError.empty()) {
      reason = "cannot store " + t->job->file->relative + ": " + t->writeError;
    } else {
      reason = t->error[0] ? t->error : curl_easy_strerror(result);
    }
    uint64_t id = t->job->id;
    uint64_t lane = t->job->lane;
    if (t->file) {
      // A file appears under its name only whole and synced, before anyone
      // hears of it; its end is reported in turn with the files before it.
      curl_easy_cleanup(t->easy);
      t->easy = nullptr;
      committer_.push(std::move(t), ok, std::move(reason));
    } else if (ok) {
      mailbox_.end({Report::Kind::Complete,
                    id,
                    t->offset + t->loaded,
                    t->total,
                    std::move(t->body),
                    {},
                    static_cast<int>(code)});
    } else {
      mailbox_.end({Report::Kind::Error, id, 0, 0, {}, std::move(reason), static_cast<int>(code)});
    }
    t.reset();
    nextInLane(lane);
  }

  Mailbox& mailbox_;
  Committer committer_;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::unordered_map<uint64_t, std::unique_ptr<Running>> running_;
  std::unordered_map<CURL*, uint64_t> byEasy_;
  std::unordered_map<uint64_t, std::deque<std::shared_ptr<Job>>> lanes_;
  std::unordered_set<uint64_t> laneBusy_;
  bool started_ = false;
};

// A transfer as the user-interface thread sees it.
struct Live {
  uint64_t id = 0;
  uint64_t lane = 0;
  std::string what;  // method and traceable address
  std::shared_ptr<HttpCallbacks> callbacks;
  std::shared_ptr<Job> job;
  bool done = false;
};

}  // namespace

struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
  Mailbox mailbox;
  std::unique_ptr<Worker> worker;
  std::unordered_map<uint64_t, std::shared_ptr<Live>> live;
  // Posts nobody waits for, until they end: their failures are traced.
  std::unordered_map<uint64_t, std::string> forgotten;
  // Commands not yet handed to the worker (while a batch is open).
  std::vector<Command> outbox;
  int batches = 0;
  std::string caFile;
  uint64_t nextId = 1;
  uint64_t nextLane = 1;
  bool polling = false;

  void flush() {
    if (batches > 0 || outbox.empty() || !worker) return;
    {
      std::lock_guard lock(mailbox.mutex);
      for (auto& c : outbox) mailbox.commands.push_back(std::move(c));
    }
    outbox.clear();
    worker->wake();
  }

  std::shared_ptr<Job> makeJob(const std::string& url, bool isPost, std::string postBody,
                               DownloadOptions options) {
    auto job = std::make_shared<Job>();
    job->id = nextId++;
    job->lane = options.lane;
    job->isPost = isPost;
    job->url = wireUrl(url);
    job->traceUrl = traceableUrl(url);
    job->postBody = std::move(postBody);
    job->file = std::move(options.file);
    job->maxBytes =
        options.maxBytes == 0 ? kMaxFileBytes : std::min(options.maxBytes, kMaxFileBytes);
    job->minFreeBytes = options.minFreeBytes;
    job->resume = options.resume && job->file.has_value();
    job->caFile = caFile;
    return job;
  }

  std::unique_ptr<HttpTransfer> start(std::shared_ptr<Job> job, HttpCallbacks callbacks);
  void cancel(uint64_t id) {
    live.erase(id);
    outbox.push_back({nullptr, id});
    flush();
  }
};

namespace {

class Handle final : public HttpTransfer {
 public:
  Handle(std::weak_ptr<HttpClient::Impl> owner, std::shared_ptr<Live> live)
      : owner_(std::move(owner)), live_(std::move(live)) {}
  ~Handle() override { cancel(); }

  void cancel() override {
    if (live_->done) return;
    live_->done = true;
    live_->callbacks.reset();
    if (live_->job) live_->job->cancelled = true;
    if (auto owner = owner_.lock()) owner->cancel(live_->id);
  }
  bool finished() const override { return live_->done; }

 private:
  std::weak_ptr<HttpClient::Impl> owner_;
  std::shared_ptr<Live> live_;
};

}  // namespace

std::unique_ptr<HttpTransfer> HttpClient::Impl::start(std::shared_ptr<Job> job,
                                                      HttpCallbacks callbacks) {
  auto record = std::make_shared<Live>();
  record->id = job->id;
  record->lane = job->lane;
  record->what = std::string(job->isPost ? "POST " : "GET ") + job->traceUrl;
  record->callbacks = std::make_shared<HttpCallbacks>(std::move(callbacks));
  record->job = job;
  live.emplace(job->id, record);
  if (worker && worker->ok()) {
    outbox.push_back({std::move(job), 0});
    flush();
  } else {
    // Fails at the next poll, never inside the call that started it.
    mailbox.end({Report::Kind::Error, job->id, 0, 0, {}, "could not set up libcurl"});
  }
  return std::make_unique<Handle>(weak_from_this(), record);
}

HttpClient::HttpClient() : impl_(std::make_shared<Impl>()) {
  initCurlOnce();
  impl_->worker = std::make_unique<Worker>(impl_->mailbox);
  if (!impl_->worker->ok()) trace("http: could not set up libcurl");
}

HttpClient::~HttpClient() {
  for (auto& [id, record] : impl_->live) {
    record->done = true;
    record->callbacks.reset();
  }
  impl_->live.clear();
  impl_->worker.reset();  // joins the worker; temporary files are removed
}

std::unique_ptr<HttpTransfer> HttpClient::post(const std::string& url, const FormFields& fields,
                                               HttpCallbacks callbacks) {
  return impl_->start(impl_->makeJob(url, true, encodeForm(fields), {}), std::move(callbacks));
}

std::unique_ptr<HttpTransfer> HttpClient::post(const std::string& url, const FormFields& fields,
                                               HttpCallbacks callbacks, int64_t timeoutMs) {
  auto job = impl_->makeJob(url, true, encodeForm(fields), {});
  job->timeoutMs = timeoutMs;
  return impl_->start(std::move(job), std::move(callbacks));
}

std::unique_ptr<HttpTransfer> HttpClient::download(const std::string& url,
                                                   HttpCallbacks callbacks) {
  return download(url, {}, std::move(callbacks));
}

std::unique_ptr<HttpTransfer> HttpClient::download(const std::string& url, DownloadOptions options,
                                                   HttpCallbacks callbacks) {
  return impl_->start(impl_->makeJob(url, false, {}, std::move(options)), std::move(callbacks));
}

void HttpClient::send(const std::string& url, const FormFields& fields) {
  auto job = impl_->makeJob(url, true, encodeForm(fields), {});
  impl_->forgotten.emplace(job->id, "POST " + job->traceUrl);
  if (impl_->worker && impl_->worker->ok()) {
    impl_->outbox.push_back({std::move(job), 0});
    impl_->flush();
  } else {
    impl_->mailbox.end({Report::Kind::Error, job->id, 0, 0, {}, "could not set up libcurl"});
  }
}

uint64_t HttpClient::newLane() { return impl_->nextLane++; }

HttpClient::Batch::Batch(std::weak_ptr<Impl> impl) : impl_(std::move(impl)) {
  if (auto im = impl_.lock()) ++im->batches;
}

HttpClient::Batch::~Batch() {
  if (auto im = impl_.lock()) {
    --im->batches;
    im->flush();
  }
}

HttpClient::Batch HttpClient::batch() { return Batch(impl_); }

void HttpClient::setCaFile(std::string path) { impl_->caFile = std::move(path); }

size_t HttpClient::active() const {
  size_t n = impl_->forgotten.size();
  std::unordered_set<uint64_t> lanes;
  for (const auto& [id, record] : impl_->live) {
    if (record->lane == 0) {
      ++n;
    } else {
      lanes.insert(record->lane);
    }
  }
  return n + lanes.size();
}

size_t HttpClient::endsWaiting() const {
  std::lock_guard lock(impl_->mailbox.mutex);
  return static_cast<size_t>(
      std::count_if(impl_->mailbox.reports.begin(), impl_->mailbox.reports.end(),
                    [](const Report& r) { return r.kind != Report::Kind::Progress; }));
}

void HttpClient::poll() {
  Impl& im = *impl_;
  if (im.polling) return;
  im.polling = true;
  im.flush();
  Batch delivering(impl_);  // what the callbacks start and cancel goes at once, afterwards
  std::vector<Report> reports;
  {
    std::lock_guard lock(im.mailbox.mutex);
    reports.swap(im.mailbox.reports);
    im.mailbox.progressAt.clear();
  }
  for (auto& r : reports) {
    std::string what;
    if (r.kind != Report::Kind::Progress) {
      if (auto f = im.forgotten.find(r.id); f != im.forgotten.end()) {
        what = f->second;
        im.forgotten.erase(f);
      }
    }
    auto it = im.live.find(r.id);
    std::shared_ptr<Live> record = it == im.live.end() ? nullptr : it->second;
    if (record && record->done) record = nullptr;
    if (record) what = record->what;
    if (r.kind == Report::Kind::Error && !what.empty())
      trace("http: " + what + " failed: " + r.reason);
    if (!record) continue;  // cancelled, or nobody waits
    if (r.kind == Report::Kind::Progress) {
      auto cb = record->callbacks;  // kept alive even if the callback drops the handle
      if (cb && cb->onProgress) cb->onProgress(r.loaded, r.total);
      continue;
    }
    record->done = true;
    im.live.erase(r.id);
    auto cb = std::move(record->callbacks);
    if (!cb) continue;
    if (cb->onStatus) cb->onStatus(r.status);
    if (r.kind == Report::Kind::Complete) {
      if (cb->onComplete) cb->onComplete(std::move(r.body));
    } else if (cb->onError) {
      cb->onError(r.reason);
    }
  }
  im.polling = false;
}

std::string HttpClient::encodeForm(const FormFields& fields) {
  initCurlOnce();
  std::string out;
  auto append = [&out](const std::string& s) {
    char* escaped = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    if (escaped) {
      out += escaped;
      curl_free(escaped);
    }
  };
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append(name);
    out += '=';
    append(value);
  }
  return out;
}

std::optional<std::string> HttpClient::percentDecoded(const std::string& text) {
  initCurlOnce();
  if (text.find('%') == std::string::npos) return text;
  CURLU* handle = curl_url();
  if (!handle) return std::nullopt;
  std::optional<std::string> out;
  char* decoded = nullptr;
  // Set as it stands and read back decoded; libcurl refuses control
  // characters in what it decodes.
  if (curl_url_set(handle, CURLUPART_PATH, text.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_PATH, &decoded, CURLU_URLDECODE) == CURLUE_OK && decoded) {
    out = std::string(decoded);
  }
  curl_free(decoded);
  curl_url_cleanup(handle);
  return out;
}

std::string HttpClient::traceableUrl(const std::string& url) {
  std::string rest = url.substr(0, url.find_first_of("?#"));
  size_t scheme = rest.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = rest.find('/', hostStart);
  size_t at = rest.rfind('@', hostEnd == std::string::npos ? rest.size() : hostEnd);
  if (at != std::string::npos && at >= hostStart) rest.erase(hostStart, at + 1 - hostStart);
  return rest;
}

}  // namespace rt
