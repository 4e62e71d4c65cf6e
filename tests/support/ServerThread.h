#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace quorvia::testsupport {

// Runs a cpp-httplib server on 127.0.0.1, on a free port, in a thread of the test.
class ServerThread {
 public:
  ServerThread() = default;
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;
  ~ServerThread() { stop(); }

  // Binds and listens; returns the port (<= 0 when binding failed) once the
  // listener runs, because a stop() that came before would be lost and the
  // join would hang.
  int start(httplib::Server& server) {
    server_ = &server;
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return port;
    thread_ = std::thread([&server] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
  }

  void stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

 private:
  httplib::Server* server_ = nullptr;
  std::thread thread_;
};

}  // namespace quorvia::testsupport
