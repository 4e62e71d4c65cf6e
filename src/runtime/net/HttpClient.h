#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {

class Clock;

// One form post or download under way. Cancelling it means no callback is
// called any more; dropping the handle does not cancel it. A handle may outlive
// its client: cancel() is then a no-op.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  virtual void cancel() = 0;
  // True once the transfer is no longer under way: completed, failed or cancelled.
  virtual bool finished() const = 0;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpCallbacks {
  // Bytes received so far, and the announced total (0 when the answer has no length).
  std::function<void(uint64_t loaded, uint64_t total)> onProgress;
  // The whole answer, for a 2xx status.
  std::function<void(std::vector<uint8_t> body)> onComplete;
  // A transport failure, a cut transfer or a non-2xx status, with a short reason.
  std::function<void(std::string reason)> onError;
};

// HTTP on libcurl's multi interface, driven from the frame loop: poll() does
// the non-blocking work and calls the callbacks on the user-interface thread.
// Callbacks may start new transfers or cancel any transfer, their own included.
// Only http:// and https:// addresses are fetched (also when redirected).
class HttpClient {
 public:
  HttpClient();
  // Abandons every transfer still under way without calling back.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Form-encoded POST (an empty field list posts an empty body).
  std::shared_ptr<HttpTransfer> post(const std::string& url, const FormFields& fields,
                                     HttpCallbacks callbacks);
  // GET of a whole resource as bytes.
  std::shared_ptr<HttpTransfer> download(const std::string& url, HttpCallbacks callbacks);

  // Non-blocking: advances every transfer and delivers finished ones. A call
  // made from inside one of its own callbacks returns at once.
  void poll();
  // Number of transfers still under way.
  size_t active() const;

  // Trusts the certificate authorities in this PEM file for https:// instead
  // of the system's store (a service with its own authority); empty: the
  // system's store again. Applies to transfers started afterwards.
  void setCaFile(std::string path);

  // The form encoding of the fields: name=value pairs joined by '&', each
  // name and value percent-encoded.
  static std::string encodeForm(const FormFields& fields);
  // The address without its user part, query and fragment, fit for a trace.
  static std::string traceableUrl(const std::string& url);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
