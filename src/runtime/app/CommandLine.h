#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/Settings.h"

namespace rt {

// The program's command line: the options that fill the settings (after the
// settings file and the environment) and the ones that say how to run.
// Every value is checked before anything starts: a number is the whole
// argument and within its range, a folder is a folder, a named file exists.
struct CommandLine {
  bool headless = false;
  // Frames to run, then end; -1: until the window closes.
  long frames = -1;
  std::string screenshot;
  std::string script;
  // Start time of the headless clock ("YYYY-MM-DD HH:MM:SS", local).
  std::optional<int64_t> nowEpochMs;
  bool frameStats = false;
  // Script mode draws each changed frame as the window does.
  bool drawEveryFrame = false;

  // Reads argv (program name first) into `settings` and this object. Returns
  // nothing when the program should go on, else its exit status: 0 after
  // --help (the usage on `out`), 2 after a refusal (a one-line message and
  // the usage on `err`).
  std::optional<int> parse(int argc, const char* const* argv, Settings& settings, std::ostream& out,
                           std::ostream& err);
  std::optional<int> parse(const std::vector<std::string>& args, Settings& settings,
                           std::ostream& out, std::ostream& err);
};

}  // namespace rt
