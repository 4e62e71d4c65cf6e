#include "runtime/net/HttpClient.h"

#include <curl/curl.h>

#include <mutex>
#include <unordered_map>

#include "runtime/app/Application.h"

namespace rt {

namespace {

constexpr long kConnectTimeoutSeconds = 15;
// A transfer that moves less than this many bytes per second for the given
// time is stalled and fails.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 30;
constexpr long kMaxRedirects = 10;
// Answers are held in memory whole; anything larger than this is refused.
constexpr uint64_t kMaxBodyBytes = uint64_t{1} << 30;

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

}  // namespace

struct Transfer;

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> live;
  // Transfers that could not even be started; they fail at the next poll so
  // that no callback runs inside post() or download().
  std::vector<std::pair<std::shared_ptr<Transfer>, std::string>> stillborn;
  std::string caFile;
  bool polling = false;

  std::shared_ptr<HttpTransfer> start(const char* method, const std::string& url,
                                      std::string postBody, bool isPost, HttpCallbacks callbacks);
  void detach(Transfer& t);
};

struct Transfer final : HttpTransfer {
  HttpClient::Impl* owner = nullptr;  // null once off the multi handle
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string method;
  std::string traceUrl;
  std::string postBody;  // libcurl reads it in place while the post runs
  std::shared_ptr<HttpCallbacks> callbacks;
  std::vector<uint8_t> body;
  uint64_t total = 0;
  bool progressDue = false;
  bool tooLarge = false;
  bool done = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() override { release(); }

  void release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (headers) curl_slist_free_all(headers);
    headers = nullptr;
  }

  void cancel() override {
    if (done) return;
    done = true;
    callbacks.reset();
    // Last: detaching may drop the client's reference to this transfer.
    if (owner) owner->detach(*this);
  }

  bool finished() const override { return done; }

  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    // The body of an error answer is not wanted; reading it on keeps the
    // connection usable.
    if (code < 200 || code > 299) return n;
    if (t->body.size() + n > kMaxBodyBytes) {
      t->tooLarge = true;
      return 0;
    }
    if (t->body.empty()) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      t->total = length > 0 ? static_cast<uint64_t>(length) : 0;
      if (t->total > 0 && t->total <= kMaxBodyBytes) t->body.reserve(t->total);
    }
    t->body.insert(t->body.end(), data, data + n);
    t->progressDue = true;
    return n;
  }
};

void HttpClient::Impl::detach(Transfer& t) {
  CURL* easy = t.easy;
  t.owner = nullptr;
  curl_multi_remove_handle(multi, easy);
  t.release();
  live.erase(easy);  // may destroy t
}

std::shared_ptr<HttpTransfer> HttpClient::Impl::start(const char* method, const std::string& url,
                                                      std::string postBody, bool isPost,
                                                      HttpCallbacks callbacks) {
  auto t = std::make_shared<Transfer>();
  t->method = method;
  t->traceUrl = traceableUrl(url);
  t->postBody = std::move(postBody);
  t->callbacks = std::make_shared<HttpCallbacks>(std::move(callbacks));
  t->easy = curl_easy_init();
  if (!t->easy) {
    stillborn.emplace_back(t, "could not start the transfer");
    return t;
  }
  CURL* e = t->easy;
  std::string address = wireUrl(url);
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvia");
  if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  if (isPost) {
    // No "Expect: 100-continue" round trip before the form.
    t->headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  CURLMcode rc = curl_multi_add_handle(multi, e);
  if (rc != CURLM_OK) {
    t->release();
    stillborn.emplace_back(t, curl_multi_strerror(rc));
    return t;
  }
  t->owner = this;
  live.emplace(e, t);
  return t;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  initCurlOnce();
  impl_->multi = curl_multi_init();
  if (!impl_->multi) trace("http: could not set up libcurl");
}

HttpClient::~HttpClient() {
  for (auto& [easy, t] : impl_->live) {
    t->done = true;
    t->callbacks.reset();
    t->owner = nullptr;
    curl_multi_remove_handle(impl_->multi, easy);
    t->release();
  }
  impl_->live.clear();
  for (auto& entry : impl_->stillborn) {
    entry.first->done = true;
    entry.first->callbacks.reset();
  }
  impl_->stillborn.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<HttpTransfer> HttpClient::post(const std::string& url, const FormFields& fields,
                                               HttpCallbacks callbacks) {
  return impl_->start("POST", url, encodeForm(fields), true, std::move(callbacks));
}

std::shared_ptr<HttpTransfer> HttpClient::download(const std::string& url,
                                                   HttpCallbacks callbacks) {
  return impl_->start("GET", url, {}, false, std::move(callbacks));
}

void HttpClient::setCaFile(std::string path) { impl_->caFile = std::move(path); }

size_t HttpClient::active() const { return impl_->live.size() + impl_->stillborn.size(); }

void HttpClient::poll() {
  Impl& im = *impl_;
  if (im.polling || !im.multi || (im.live.empty() && im.stillborn.empty())) return;
  im.polling = true;

  struct Outcome {
    std::shared_ptr<Transfer> transfer;
    bool ok = false;
    std::string reason;
  };
  std::vector<Outcome> ended;
  for (auto& [t, reason] : im.stillborn) ended.push_back({t, false, reason});
  im.stillborn.clear();

  int running = 0;
  CURLMcode rc = curl_multi_perform(im.multi, &running);
  if (rc != CURLM_OK) trace(std::string("http: ") + curl_multi_strerror(rc));

  // Collect every finished transfer first and take it off the multi handle,
  // so that the callbacks below may freely start or cancel transfers.
  std::vector<std::pair<CURL*, CURLcode>> messages;
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(im.multi, &left)) {
    if (m->msg == CURLMSG_DONE) messages.emplace_back(m->easy_handle, m->data.result);
  }
  for (auto [easy, result] : messages) {
    auto it = im.live.find(easy);
    if (it == im.live.end()) continue;
    Outcome o{it->second};
    if (result == CURLE_OK) {
      long code = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      o.ok = code >= 200 && code <= 299;
      if (!o.ok) o.reason = "HTTP status " + std::to_string(code);
    } else if (result == CURLE_PARTIAL_FILE) {
      o.reason = "connection cut before the whole answer arrived";
    } else if (result == CURLE_WRITE_ERROR && o.transfer->tooLarge) {
      o.reason = "answer too large";
    } else {
      o.reason = o.transfer->error[0] ? o.transfer->error : curl_easy_strerror(result);
    }
    im.detach(*o.transfer);
    ended.push_back(std::move(o));
  }

  // Progress of everything that received data, finished transfers included,
  // before their completion.
  std::vector<std::shared_ptr<Transfer>> progressing;
  for (auto& [easy, t] : im.live) {
    if (t->progressDue) progressing.push_back(t);
  }
  for (auto& o : ended) {
    if (o.transfer->progressDue) progressing.push_back(o.transfer);
  }
  for (auto& t : progressing) {
    if (t->done || !t->progressDue) continue;
    t->progressDue = false;
    auto cb = t->callbacks;  // kept alive even if the callback cancels
    if (cb && cb->onProgress) cb->onProgress(t->body.size(), t->total);
  }

  for (auto& o : ended) {
    Transfer& t = *o.transfer;
    if (t.done) continue;  // cancelled by an earlier callback
    t.done = true;
    auto cb = std::move(t.callbacks);
    if (o.ok) {
      if (cb && cb->onComplete) cb->onComplete(std::move(t.body));
    } else {
      trace("http: " + t.method + " " + t.traceUrl + " failed: " + o.reason);
      if (cb && cb->onError) cb->onError(o.reason);
    }
    t.body = {};
  }

  // Transfers that the callbacks just started (the next page of a deck) send
  // their requests now instead of a frame later.
  if (!ended.empty() && !im.live.empty()) {
    rc = curl_multi_perform(im.multi, &running);
    if (rc != CURLM_OK) trace(std::string("http: ") + curl_multi_strerror(rc));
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
