#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ServerThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvia::testing {

// How the file server hands out one file.
struct ServedFile {
  enum class Mode {
    Whole,     // with its length
    NoLength,  // chunked, no total announced
    Cut,       // announces the whole length, sends a part, then closes
    Missing,   // 404
  };
  std::string body;
  Mode mode = Mode::Whole;
  size_t chunk = 64 * 1024;
  int delayMs = 0;    // before each chunk
  bool hold = false;  // after the first chunk, waits until release() (at most a minute)
  // Sent as the ETag; a request for a range is then answered with it (206).
  std::string etag;
};

// Bytes that differ from file to file.
inline std::string patterned(size_t n, uint32_t seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// A cpp-httplib server on 127.0.0.1 (free port, own thread) serving files by
// path, recording the order of requests and how many ran at once.
class FileServer {
 public:
  FileServer() {
    http_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ServedFile file;
      {
        std::lock_guard lock(mutex_);
        log_.push_back(req.path);
        ranges_.push_back(req.get_header_value("Range"));
        auto it = files_.find(req.path);
        if (it == files_.end() || it->second.mode == ServedFile::Mode::Missing) {
          res.status = 404;
          res.set_content("missing", "text/plain");
          return;
        }
        file = it->second;
        maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
      }
      // Ranges only for a file that names its version.
      if (file.etag.empty()) {
        const_cast<httplib::Request&>(req).ranges.clear();
      } else {
        res.set_header("ETag", file.etag);
      }
      auto body = std::make_shared<std::string>(std::move(file.body));
      auto done = [this](bool) {
        std::lock_guard lock(mutex_);
        --inFlight_;
      };
      auto wait = [this, file](size_t offset, httplib::DataSink& sink) {
        if (file.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(file.delayMs));
        if (file.hold && offset > 0) {
          auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!released_ && sink.is_writable() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        return sink.is_writable();
      };
      if (file.mode == ServedFile::Mode::NoLength) {
        res.set_chunked_content_provider(
            "application/octet-stream",
            [body, file, wait](size_t offset, httplib::DataSink& sink) {
              if (offset >= body->size()) {
                sink.done();
                return true;
              }
              if (!wait(offset, sink)) return false;
              size_t n = std::min(file.chunk, body->size() - offset);
              return sink.write(body->data() + offset, n);
            },
            done);
        return;
      }
      bool cut = file.mode == ServedFile::Mode::Cut;
      res.set_content_provider(
          body->size(), "application/octet-stream",
          [body, file, wait, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            if (cut && offset >= body->size() / 2) return false;
            if (!wait(offset, sink)) return false;
            size_t n = std::min(file.chunk, length);
            if (cut) n = std::min(n, body->size() / 2 - offset);
            return sink.write(body->data() + offset, n);
          },
          done);
    });
    port_ = thread_.start(http_);
    EXPECT_GT(port_, 0);
  }
  ~FileServer() {
    release();
    thread_.stop();
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Serves `file` at `path` and returns its address.
  std::string put(const std::string& path, ServedFile file) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(file);
    return url(path);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Where the app stores the file of `path`, below the documents directory.
  std::string storedAt(const std::string& path) const {
    return "Quorvia/127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  size_t requests() { return log().size(); }
  // The Range header of each request, in order ("" for none).
  std::vector<std::string> ranges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }
  int maxInFlight() {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
  }
  void release() { released_ = true; }
  // Files with `hold` wait again after their first chunk.
  void holdAgain() { released_ = false; }

 private:
  httplib::Server http_;
  std::mutex mutex_;
  std::map<std::string, ServedFile> files_;
  std::vector<std::string> log_;
  std::vector<std::string> ranges_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  std::atomic<bool> released_{false};
  int port_ = 0;
  quorvia::testsupport::ServerThread thread_;
};

}  // namespace quorvia::testing
