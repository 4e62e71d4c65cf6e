// The service's front door. It accepts the connections, reads each request whole (head and
// body) within a deadline and size limits, and only then hands it to the request handlers on
// a loopback connection of their own, piping the answer back. A client that sends slowly, or
// never finishes, is cut off here and never holds a handler thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvia::service {

struct GateLimits {
  size_t maxHead = 64 * 1024;                 // request line and headers
  size_t maxBody = 1024 * 1024;               // form bodies: sign-ins with many known lessons
  std::chrono::milliseconds deadline{10000};  // from the first byte to the whole request
  std::chrono::milliseconds idle{10000};      // a connection that sends nothing at all
  size_t maxConnections = 4096;  // open client connections; later ones wait in the backlog
  size_t maxForwarding = 256;    // requests handed on at once; the rest wait in turn
  size_t maxBuffered = 128 * 1024 * 1024;  // request bytes held for all clients together
  size_t loops = 0;  // event loops (threads) sharing the clients; 0: a quarter of the cores, 1-4
};

// A request as the gate reads it, for answers it can give itself.
struct GateRequest {
  std::string method;
  std::string target;  // as sent: path and query, percent-encoded
  std::string range;   // the Range header, if any
  std::string ifRange;
  std::string contentType;
  std::string client;  // the client's address
  std::string body;    // of a small POST
};

// An answer the gate sends without the handlers: `head` (status line, headers and the blank
// line; with a small body after it, if any), then `length` bytes of the file at `filePath`
// from `offset`.
struct GateAnswer {
  std::string head;
  std::string filePath;
  uint64_t offset = 0;
  uint64_t length = 0;
  std::shared_ptr<const std::string> body;  // sent after `head`, without a copy
};

class RequestGate {
 public:
  explicit RequestGate(GateLimits limits = {});
  ~RequestGate();
  RequestGate(const RequestGate&) = delete;
  RequestGate& operator=(const RequestGate&) = delete;

  // Listens on host:port (port 0: any free port). Returns the port, or -1 with `error` set.
  int listen(const std::string& host, int port, std::string& error);
  // Clients speak TLS with this certificate (PEM, the chain after it) and private key (PEM).
  // Before start(); false and `error` when they cannot be read or do not belong together.
  bool useTls(const std::string& certFile, const std::string& keyFile, std::string& error);
  // Requests without a body, and small posts, are offered here first, on the gate's own thread (so
  // it must be quick and never wait); nothing: the handlers answer. Before start().
  void answerDirectly(std::function<std::optional<GateAnswer>(const GateRequest&)> answer);
  // Serves on a thread of its own, handing whole requests to 127.0.0.1:backendPort.
  bool start(int backendPort, std::string& error);
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvia::service
