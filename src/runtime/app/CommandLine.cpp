/*
 * Turns the program's arguments into settings and run options in two passes. CLI11 first runs the
 * options' checks and fills locals or members; only then is the settings file loaded and the
 * checked texts applied on top, so the command line wins. Later writes override earlier ones: the
 * loaded values, then --set, then the options that stand for one setting, then --screen. An empty
 * result means go on, while a number is the exit code with which to end: 0 after help, 2 after a
 * refusal.
 */
#include "runtime/app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <filesystem>
#include <limits>
#include <ostream>

#include "runtime/app/LocalDateTime.h"

namespace rt {

namespace {

namespace fs = std::filesystem;

// A check that takes what Settings::set would take for the setting `name`.
CLI::Validator settingValue(const char* name) {
  // CLI11 reads an empty string from a check as acceptance and any other as the message to show,
  // so the error text doubles as the result.
  return CLI::Validator(
      [name](std::string& value) {
        std::string error;
        return Settings::check(name, value, &error) ? std::string() : error;
      },
      "", name);
}

// A whole decimal number from `min` to `max`.
bool wholeNumber(const std::string& text, long min, long max, long* out) {
  const char* end = text.data() + text.size();
  // from_chars stops at the first character that does not belong to the number, so comparing ptr
  // with end refuses "12x"; a leading plus or space and a number too big for long fail through ec.
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return !text.empty() && ec == std::errc() && ptr == end && *out >= min && *out <= max;
}

// "WxH" with both sides whole numbers within the screen's limits.
bool screenSize(const std::string& text, int* width, int* height) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  // Parsed into locals first, so a refused text leaves the caller's size alone. "1280x800" splits
  // at the first x; in "1x2x3" the second part, "2x3", is not a number.
  if (!wholeNumber(text.substr(0, x), Settings::kMinScreenSide, Settings::kMaxScreenSide, &w) ||
      !wholeNumber(text.substr(x + 1), Settings::kMinScreenSide, Settings::kMaxScreenSide, &h)) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

std::optional<int> CommandLine::parse(int argc, const char* const* argv, Settings& settings,
                                      std::ostream& out, std::ostream& err) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args, settings, out, err);
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args, Settings& settings,
                                      std::ostream& out, std::ostream& err) {
  CLI::App app{"Quorvia, the student app of the tutoring service.", "quorvia"};
  app.get_formatter()->column_width(34);

  // How to run.
  auto* headlessFlag = app.add_flag("--headless", headless, "run without a window (tests, tours)");
  std::string framesText;
  app.add_option("--frames", framesText, "run N frames, then end (0 or more)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& v) {
            long n = 0;
            return wholeNumber(v, 0, std::numeric_limits<long>::max(), &n)
                       ? std::string()
                       : "wants a whole number of 0 or more, got " + v;
          },
          "", "frames"));
  app.add_option("--screenshot", screenshot, "write the last frame to PATH as PNG")
      ->type_name("PATH");
  app.add_option("--script", script, "run the script FILE (with --headless)")
      ->type_name("FILE")
      ->needs(headlessFlag);
  std::string nowText;
  app.add_option("--now", nowText, "start the clock at this local time (with --headless)")
      ->type_name("\"YYYY-MM-DD HH:MM:SS\"")
      ->needs(headlessFlag)
      ->check(CLI::Validator(
          [](std::string& v) {
            return LocalDateTime::fromDatabaseText(v) ? std::string()
                                                      : "wants \"YYYY-MM-DD HH:MM:SS\", got " + v;
          },
          "", "now"));
  app.add_flag("--frame-stats", frameStats, "print the frame costs at the end");
  app.add_flag("--draw-every-frame", drawEveryFrame,
               "in script mode, draw each changed frame as the window does (real frame costs)");

  // Settings: applied after the settings file and the environment.
  std::string configPath;
  app.add_option("--config", configPath, "settings file (JSON); else $QUORVIA_CONFIG")
      ->type_name("PATH")
      ->check(CLI::Validator(
          [](std::string& v) {
            // The error_code forms keep a path that cannot be examined from throwing out of the
            // check; it then counts as missing.
            std::error_code ec;
            if (fs::is_directory(v, ec)) return v + " is a folder, not a settings file";
            if (!fs::exists(v, ec)) return v + " does not exist";
            return std::string();
          },
          "", "config"));
  std::string documents;
  app.add_option("--documents", documents, "the documents folder (made when missing)")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& v) {
            std::error_code ec;
            if (fs::exists(v, ec) && !fs::is_directory(v, ec))
              return v + " is a file, not a folder";
            return std::string();
          },
          "", "documents"));
  std::string screen;
  app.add_option("--screen", screen,
                 "screen size in device pixels, sides " + std::to_string(Settings::kMinScreenSide) +
                     " to " + std::to_string(Settings::kMaxScreenSide))
      ->type_name("WxH")
      ->check(CLI::Validator(
          [](std::string& v) {
            int w = 0, h = 0;
            return screenSize(v, &w, &h)
                       ? std::string()
                       : "wants WxH with sides " + std::to_string(Settings::kMinScreenSide) +
                             " to " + std::to_string(Settings::kMaxScreenSide) + ", got " + v;
          },
          "", "screen"));
  // Options that stand for one setting each, in the setting's own terms.
  struct Named {
    const char* option;
    const char* setting;
    std::string value;
  };
  // The options below refer to these entries by index and CLI11 keeps references to their values
  // until parsing, so the order must stay and the list must not grow once they are bound.
  std::vector<Named> named = {
      {"--window-scale", "windowScale", {}},
      {"--frame-rate", "frameRate", {}},
      {"--network", "networkType", {}},
      {"--density", "density", {}},
  };
  app.add_option(named[0].option, named[0].value, "desktop window size factor (0.1 to 10)")
      ->type_name("F")
      ->check(settingValue(named[0].setting));
  app.add_option(named[1].option, named[1].value, "frames per second (1 to 240)")
      ->type_name("N")
      ->check(settingValue(named[1].setting));
  app.add_option(named[2].option, named[2].value, "force the network type")
      ->type_name("wifi|mobile|none|unsupported")
      ->check(CLI::Validator(
          [](std::string& v) {
            for (const char* type : {"wifi", "mobile", "none", "unsupported"}) {
              if (v == type) return std::string();
            }
            return "wants wifi, mobile, none or unsupported, got " + v;
          },
          "", "network"));
  app.add_option(named[3].option, named[3].value,
                 "device pixels per layout unit (0.75 to 4); else from the screen's width")
      ->type_name("F")
      ->check(settingValue(named[3].setting));
  bool fullscreen = false;
  app.add_flag("--fullscreen", fullscreen, "take the whole display (its size and density)");
  std::vector<std::string> sets;
  // Each --set takes a single value; without the limit a list option would also swallow the plain
  // words after it.
  app.add_option("--set", sets, "set any setting (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& v) {
            // Split at the first equals sign, here and when applied, so a value may hold more of
            // them: a=b=c names a with the value b=c.
            auto eq = v.find('=');
            if (eq == std::string::npos) return "wants NAME=VALUE, got " + v;
            std::string error;
            return Settings::check(v.substr(0, eq), v.substr(eq + 1), &error) ? std::string()
                                                                              : error;
          },
          "", "set"));

  auto refuse = [&](const std::string& message) {
    err << "quorvia: " << message << "\n" << app.help();
    return 2;
  };
  try {
    // CLI11's vector form of parse takes the arguments last first and consumes them, hence the
    // reversed copy.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to stay first or a help request
    // would end as a refusal.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  }

  std::string error;
  std::vector<std::string> warnings;
  // Loading has to come before the writes below, or file values would replace what the command
  // line asked for. Warnings are shown even when loading fails.
  bool loaded = settings.load(configPath, &warnings, &error);
  for (const auto& w : warnings) err << "quorvia: warning: " << w << "\n";
  if (!loaded) return refuse(error);
  for (const auto& s : sets) {
    auto eq = s.find('=');
    if (!settings.set(s.substr(0, eq), s.substr(eq + 1), &error)) return refuse(error);
  }
  // Runs after --set, so --set frameRate=30 with --frame-rate 60 ends at 60; an empty value means
  // the option was not given.
  for (const auto& n : named) {
    if (!n.value.empty() && !settings.set(n.setting, n.value, &error)) return refuse(error);
  }
  if (!screen.empty()) screenSize(screen, &settings.screenWidth, &settings.screenHeight);
  // The flag can only turn full screen on; without it the loaded value stands.
  if (fullscreen) settings.fullscreen = true;
  if (!documents.empty()) {
    std::error_code ec;
    fs::path absolute = fs::absolute(documents, ec);
    // Made absolute so a later change of the working directory does not move the folder; when that
    // fails, the text is used as given.
    settings.documentsDirectory = ec ? documents : absolute.lexically_normal().string();
  }
  if (!framesText.empty()) wholeNumber(framesText, 0, std::numeric_limits<long>::max(), &frames);
  // The option's check has already parsed this very text, so the optional holds a value.
  if (!nowText.empty()) nowEpochMs = LocalDateTime::fromDatabaseText(nowText)->toEpochMs();
  return std::nullopt;
}

}  // namespace rt
