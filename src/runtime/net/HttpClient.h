#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/io/AtomicFile.h"

namespace rt {

// One form post or download under way, owned by whoever started it: dropping
// the handle cancels the transfer, and after cancel() or the drop no callback
// of it runs. A file download cancelled before it was whole leaves nothing
// under the file's name. A handle may outlive its client: cancel() is then a
// no-op.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  virtual void cancel() = 0;
  // True once the transfer is no longer under way: completed, failed or cancelled.
  virtual bool finished() const = 0;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpCallbacks {
  // Bytes received so far, and the announced total (0 when the answer has no
  // length). For a resumed file both count the part that was already there.
  std::function<void(uint64_t loaded, uint64_t total)> onProgress;
  // The whole answer, for a 2xx status; empty for a download into a file,
  // which is then in place under its name, whole and synced.
  std::function<void(std::vector<uint8_t> body)> onComplete;
  // A transport failure, a cut transfer, a non-2xx status or a file that could
  // not be written, with a short reason.
  std::function<void(std::string reason)> onError;
  // The HTTP status of the answer (0 when none arrived), just before
  // onComplete or onError of a transfer held in memory.
  std::function<void(int status)> onStatus;
};

struct DownloadOptions {
  // Set: the body is written on the HTTP worker, chunk by chunk, to a temporary
  // file beside this one (AtomicFile), renamed only when whole, so memory stays
  // bounded by a buffer whatever the size of the file.
  std::optional<FileBelow> file;
  // Transfers started on one lane (newLane()) run one after another in the
  // order they were started; the next one begins on the worker the moment the
  // one before it ends, without waiting for a frame. 0: no lane.
  uint64_t lane = 0;
  // The most bytes the file may hold; passing it fails the transfer and its
  // partial file goes. 0: no bound of the caller's; a file is at most 2 GB
  // in any case.
  uint64_t maxBytes = 0;
  // The transfer fails, and its partial file goes, once the free space of
  // the storage falls below this.
  uint64_t minFreeBytes = uint64_t{50} << 20;
  // A transfer that ends before the file is whole keeps what arrived (the
  // temporary file) when its answer named a version of the file (a strong
  // ETag, else Last-Modified), and the next download of the same file asks
  // only for the rest: a Range request guarded by If-Range with that version.
  // An answer of 200 instead of 206 (no ranges, or a changed file) starts the
  // file again from nothing. A cancelled transfer keeps its part too.
  bool resume = false;
};

// HTTP on libcurl's multi interface, run by a worker thread of its own
// (curl_multi_poll). Progress, completion and failure are delivered on the
// user-interface thread by poll(), once a frame, in the order they happened.
// No call blocks on the network or the disk. Callbacks may start new transfers
// or drop any transfer, their own included. Only http:// and https://
// addresses are fetched. Posts follow no redirect (a 3xx answer is a failure);
// downloads follow at most 3, and only to http:// or https://. An answer held
// in memory may be at most 16 MB.
class HttpClient {
 public:
  struct Impl;

  HttpClient();
  // Abandons every transfer still under way without calling back; temporary
  // files are removed.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Form-encoded POST (an empty field list posts an empty body).
  [[nodiscard]] std::unique_ptr<HttpTransfer> post(const std::string& url, const FormFields& fields,
                                                   HttpCallbacks callbacks);
  // The same with a whole deadline: a transfer not ended `timeoutMs` after
  // its start fails (beside the connect and low-speed limits of every transfer).
  [[nodiscard]] std::unique_ptr<HttpTransfer> post(const std::string& url, const FormFields& fields,
                                                   HttpCallbacks callbacks, int64_t timeoutMs);
  // GET of a whole resource, as bytes in memory or into a file.
  [[nodiscard]] std::unique_ptr<HttpTransfer> download(const std::string& url,
                                                       HttpCallbacks callbacks);
  [[nodiscard]] std::unique_ptr<HttpTransfer> download(const std::string& url,
                                                       DownloadOptions options,
                                                       HttpCallbacks callbacks);
  // A form post that nobody waits for: it runs to its end (a failure is
  // traced) unless the client goes first.
  void send(const std::string& url, const FormFields& fields);
  // A fresh lane for DownloadOptions::lane.
  uint64_t newLane();

  // While a batch is open, the starts and cancels given reach the worker
  // together when the last open batch ends: a stretch of them takes effect at
  // once, so a lane never begins a transfer that is cancelled a moment later
  // in the same stretch. Outside a batch each one goes at once. poll() holds
  // one while it delivers.
  class Batch {
   public:
    explicit Batch(std::weak_ptr<Impl> impl);
    ~Batch();
    Batch(Batch&& other) noexcept : impl_(std::move(other.impl_)) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    Batch& operator=(Batch&&) = delete;

   private:
    std::weak_ptr<Impl> impl_;
  };
  [[nodiscard]] Batch batch();

  // Delivers what the worker reported since the last call. A call made from
  // inside one of its own callbacks returns at once.
  void poll();
  // Number of transfers under way; the transfers waiting in a lane behind
  // another one count as one with it.
  size_t active() const;
  // Transfers whose end (completion or failure) the worker has reported and
  // the next poll() delivers: what the next frame takes, for a test that must
  // know it without running one.
  size_t endsWaiting() const;

  // Trusts the certificate authorities in this PEM file for https:// as well
  // as the system's (a service with its own authority); empty: the system's
  // alone again. Applies to transfers started afterwards.
  void setCaFile(std::string path);

  // The form encoding of the fields: name=value pairs joined by '&', each
  // name and value percent-encoded.
  static std::string encodeForm(const FormFields& fields);
  // The text with its %XX escapes decoded (libcurl's URL API, as a path);
  // unset when an escape stands for a control character (NUL, a line break).
  static std::optional<std::string> percentDecoded(const std::string& text);
  // The address without its user part, query and fragment, fit for a trace.
  static std::string traceableUrl(const std::string& url);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace rt
