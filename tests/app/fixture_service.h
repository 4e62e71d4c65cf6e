#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "service/Service.h"

namespace quorvia::testing {

// The reference service of a test on 127.0.0.1: DIR/fixture.json as its
// accounts, DIR/data as its folder, its clock at `nowMs`, on `port` (0: a free
// one). Callers may change more options before starting it.
inline service::ServiceOptions fixtureServiceOptions(const std::string& dir, int64_t nowMs,
                                                     int port = 0) {
  service::ServiceOptions o;
  o.port = port;
  o.dataDir = dir + "/data";
  o.fixture = dir + "/fixture.json";
  o.prewarm = false;
  o.renderThreads = 1;
  o.now = static_cast<std::time_t>(nowMs / 1000);
  return o;
}

// Starts the service into `service`; a service that does not start fails the test.
inline void startFixtureService(std::unique_ptr<service::Service>& service,
                                const service::ServiceOptions& o) {
  service = std::make_unique<service::Service>(o);
  std::string err;
  ASSERT_TRUE(service->start(err)) << err;
}

}  // namespace quorvia::testing
