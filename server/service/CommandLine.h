// The command line of quorvia-service.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "service/Service.h"

namespace quorvia::service {

struct CommandLine {
  ServiceOptions options;
  bool listAccounts = false;
  bool controlAsked = false;  // --control or --no-control given
  bool help = false;

  // False (and `error`) for an unknown flag or a bad value.
  bool parse(const std::vector<std::string>& args, std::string& error);
  static std::string usage();
};

// The whole program: --accounts prints and returns; otherwise serves until SIGINT or
// SIGTERM. "listening on PORT" is the first line on `out`.
int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quorvia::service
