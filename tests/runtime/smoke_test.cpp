/*
 * Checks that a new harness has counted three frames after step(3).
 */
#include <gtest/gtest.h>

#include "runtime/testing/Harness.h"

TEST(Smoke, HarnessRuns) {
  rt::testing::Harness h;
  h.step(3);
  EXPECT_EQ(h.app().frameCount(), 3);
}
