// The handlers' thread pool: it grows while every thread is busy, up to its limit, and the
// threads beyond its few end once they have been idle for a while.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/WorkerPool.h"

namespace quorvia::service {
namespace {

TEST(WorkerPoolTest, GrowsToItsLimitWhileBusyAndShrinksBackWhenIdle) {
  WorkerPool pool(2, 6, std::chrono::milliseconds(100));
  EXPECT_EQ(pool.threads(), 2u);
  std::atomic<bool> release{false};
  std::atomic<int> running{0}, done{0};
  for (int i = 0; i < 10; ++i) {
    pool.enqueue([&] {
      ++running;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
  }
  for (int i = 0; i < 2000 && running < 6; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(running.load(), 6) << "six at once, the rest wait their turn";
  EXPECT_EQ(pool.threads(), 6u);
  release = true;
  for (int i = 0; i < 5000 && (done < 10 || pool.threads() > 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done.load(), 10);
  EXPECT_EQ(pool.threads(), 2u);
  // Still serving after the shrink.
  std::atomic<bool> ran{false};
  pool.enqueue([&] { ran = true; });
  for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quorvia::service
