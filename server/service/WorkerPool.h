// The request handlers' threads: a few always there, more made when every one is busy (up to
// a limit), so that requests waiting on slow work (password hashing, throttled files) never
// hold up the others.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvia::service {

class WorkerPool : public httplib::TaskQueue {
 public:
  WorkerPool(size_t least, size_t most);
  ~WorkerPool() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void work();

  const size_t most_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quorvia::service
