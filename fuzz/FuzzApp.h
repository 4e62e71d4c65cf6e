#pragma once

// The headless application that the fuzz targets run in: a temporary
// documents folder, no network, service addresses that answer nothing, and
// the app's traces silenced (libFuzzer and the sanitizers write on their own).
#include <iostream>
#include <memory>
#include <string>

#include "runtime/testing/Harness.h"

namespace quorvia::fuzz {

inline rt::testing::Harness& app() {
  static std::unique_ptr<rt::testing::Harness> harness = [] {
    std::cerr.setstate(std::ios::badbit);
    rt::testing::HarnessOptions options;
    options.networkType = "none";
    // Port 9 (discard) on the loopback: requests fail at once.
    for (const char* name : {"serviceBaseUrl", "startLogUrl", "registrationUrl"})
      options.settings.emplace_back(name, "http://127.0.0.1:9");
    auto h = std::make_unique<rt::testing::Harness>(options);
    return h;
  }();
  return *harness;
}

// The account the fuzzed feeds are stored for.
inline const char* const owner = "fuzz";

}  // namespace quorvia::fuzz
