// The request handlers' threads: a few always there, more made when every one is busy (up to
// a limit), so that requests waiting on slow work (password hashing, throttled files) never
// hold up the others. A thread beyond the few that has had nothing to do for a while ends.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvia::service {

class WorkerPool : public httplib::TaskQueue {
 public:
  WorkerPool(size_t least, size_t most,
             std::chrono::milliseconds idleLimit = std::chrono::seconds(10));
  ~WorkerPool() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

  size_t threads() const;

 private:
  void work(std::list<std::thread>::iterator self);
  void addThread();
  void joinRetired();

  const size_t least_;
  const size_t most_;
  const std::chrono::milliseconds idleLimit_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread> retired_;  // ended, to be joined
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quorvia::service
