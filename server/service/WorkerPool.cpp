#include "service/WorkerPool.h"

#include <malloc.h>

namespace quorvia::service {

WorkerPool::WorkerPool(size_t least, size_t most, std::chrono::milliseconds idleLimit)
    : least_(least), most_(std::max(least, most)), idleLimit_(idleLimit) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < least; ++i) addThread();
}

WorkerPool::~WorkerPool() { shutdown(); }

// With the lock held.
void WorkerPool::addThread() {
  threads_.emplace_back();
  auto self = std::prev(threads_.end());
  *self = std::thread([this, self] { work(self); });
}

void WorkerPool::enqueue(std::function<void()> fn) {
  std::vector<std::thread> retired;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(fn));
    if (idle_ < jobs_.size() && threads_.size() < most_) addThread();
    retired.swap(retired_);
  }
  cv_.notify_one();
  for (auto& t : retired) t.join();
}

void WorkerPool::shutdown() {
  std::list<std::thread> threads;
  std::vector<std::thread> retired;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
    retired.swap(retired_);
  }
  cv_.notify_all();
  for (auto& t : threads) t.join();
  for (auto& t : retired) t.join();
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

void WorkerPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken =
        cv_.wait_for(lock, idleLimit_, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (!woken) {
      if (threads_.size() <= least_) continue;
      // Idle too long: this thread ends, and once the pool is back to its few the memory
      // the busy threads held goes back to the system.
      retired_.push_back(std::move(*self));
      threads_.erase(self);
      const bool last = threads_.size() == least_;
      lock.unlock();
      if (last) malloc_trim(0);
      return;
    }
    // Jobs left at a stop still run: each one owns a connection it must close.
    if (jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace quorvia::service
