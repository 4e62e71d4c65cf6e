/*
 * Fills the settings through one table that ties each name to a member and its accepted range.
 * Loading reads a JSON file first and the environment second, so the environment wins. Both paths
 * end in set, which parses a value completely before storing it, and check runs the same parse
 * without storing. A bad value costs only a warning and leaves its member as it was, while a named
 * file that is missing, a folder or unreadable makes load fail.
 */
#include "runtime/app/Settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/io/Files.h"

namespace rt {

namespace {

// One setting: its name, the member it fills and, for numbers, the range it
// accepts (inclusive).
struct Field {
  const char* name;
  // Each table row sets exactly one of the four member pointers. The one that is not null decides
  // how the value is parsed and stored.
  std::string Settings::*text = nullptr;
  int Settings::*integer = nullptr;
  double Settings::*real = nullptr;
  double min = 0;
  double max = 0;
  // A number that may also be 0 ("chosen by the app") besides its range.
  bool zeroMeansAuto = false;
  bool Settings::*flag = nullptr;
};

// The initializers are positional, so a row needs nullptr for the pointers before its own. A row
// added here is at once accepted from the settings file and the environment.
const Field kFields[] = {
    {"serviceBaseUrl", &Settings::serviceBaseUrl},
    {"startLogUrl", &Settings::startLogUrl},
    {"registrationUrl", &Settings::registrationUrl},
    {"guestUserName", &Settings::guestUserName},
    {"guestPassword", &Settings::guestPassword},
    {"supportPhoneNumber", &Settings::supportPhoneNumber},
    {"supportEmailAddress", &Settings::supportEmailAddress},
    {"documentsDirectory", &Settings::documentsDirectory},
    {"configDirectory", &Settings::configDirectory},
    {"screenWidth", nullptr, &Settings::screenWidth, nullptr, Settings::kMinScreenSide,
     Settings::kMaxScreenSide},
    {"screenHeight", nullptr, &Settings::screenHeight, nullptr, Settings::kMinScreenSide,
     Settings::kMaxScreenSide},
    {"windowScale", nullptr, nullptr, &Settings::windowScale, 0.1, 10},
    {"frameRate", nullptr, &Settings::frameRate, nullptr, 1, 240},
    {"density", nullptr, nullptr, &Settings::density, 0.75, 4, true},
    {"fullscreen", nullptr, nullptr, nullptr, 0, 0, false, &Settings::fullscreen},
    {"composeLayers", nullptr, nullptr, nullptr, 0, 0, false, &Settings::composeLayers},
    {"fontFile", &Settings::fontFile},
    {"networkType", &Settings::networkType},
    {"caFile", &Settings::caFile},
};

// The match is exact, including case. The result points into the static table and stays valid.
const Field* findField(const std::string& name) {
  for (const auto& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// An unset variable and an empty one look the same to callers: both count as not given.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast to unsigned char.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string defaultConfigRoot() {
  std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = env("HOME");
  return (home.empty() ? std::string(".") : home) + "/.config";
}

// The stream leaves out trailing zeros, so messages say "1 to 240" where std::to_string would
// write "1.000000 to 240.000000".
std::string rangeText(double v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// The number the whole of `text` spells (decimal), if it does.
template <typename T>
bool parseWhole(const std::string& text, T* out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars ignores the locale and takes no leading space or plus sign. It stops at the first
  // character that does not fit, so "60fps", or "12.5" for an int, ends before `end` and is
  // refused.
  auto [ptr, ec] = std::from_chars(begin, end, *out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Parses `value` for `f` into the two outputs; false with `error` set.
bool parseValue(const Field& f, const std::string& value, int* integer, double* real,
                std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string("setting ") + f.name + ": " + why;
    return false;
  };
  if (f.text) return true;
  // Only checks the word; set turns it into a bool later.
  if (f.flag) {
    if (value == "true" || value == "1" || value == "false" || value == "0") return true;
    return fail("wants true or false, got " + value);
  }
  double v = 0;
  if (f.integer) {
    if (!parseWhole(value, integer)) return fail("not a whole number: " + value);
    v = *integer;
  } else {
    // from_chars also accepts "inf" and "nan". A NaN would slip through the range test below,
    // where both comparisons are false for it.
    if (!parseWhole(value, real) || !std::isfinite(*real)) return fail("not a number: " + value);
    v = *real;
  }
  // Must come before the range test: density takes 0 or 0.75 to 4, so 0 passes here and 0.5 fails
  // below.
  if (f.zeroMeansAuto && v == 0) return true;
  if (v < f.min || v > f.max) {
    return fail(value + " is outside " + rangeText(f.min) + " to " + rangeText(f.max));
  }
  return true;
}

}  // namespace

bool Settings::check(const std::string& name, const std::string& value, std::string* error) {
  const Field* f = findField(name);
  if (!f) {
    if (error) *error = "unknown setting " + name;
    return false;
  }
  int integer = 0;
  double real = 0;
  return parseValue(*f, value, &integer, &real, error);
}

bool Settings::set(const std::string& name, const std::string& value, std::string* error) {
  const Field* f = findField(name);
  if (!f) {
    if (error) *error = "unknown setting " + name;
    return false;
  }
  int integer = 0;
  double real = 0;
  // Nothing is stored until the value has passed, so a refusal leaves the earlier value in place.
  if (!parseValue(*f, value, &integer, &real, error)) return false;
  if (f->text) this->*f->text = value;
  if (f->integer) this->*f->integer = integer;
  if (f->real) this->*f->real = real;
  // parseValue has let through only four words, so whatever is not "true" or "1" here is "false"
  // or "0".
  if (f->flag) this->*f->flag = value == "true" || value == "1";
  return true;
}

bool Settings::applyJson(const std::string& text, const std::string& source,
                         std::vector<std::string>* warnings) {
  auto warn = [&](const std::string& line) {
    if (warnings) warnings->push_back(source + ": " + line);
  };
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ...",
    // also "[json.exception.out_of_range.406] number overflow parsing ..."
    std::string what = e.what();
    auto close = what.find("] ");
    warn((close == std::string::npos ? what : what.substr(close + 2)) +
         "; every setting keeps its default");
    return false;
  }
  if (!doc.is_object()) {
    warn(std::string("not a JSON object but ") + doc.type_name() +
         "; every setting keeps its default");
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const Field* f = findField(it.key());
    if (!f) {
      warn("unknown setting \"" + it.key() + "\" ignored");
      continue;
    }
    std::string value;
    std::string error;
    // The JSON type must fit before the value becomes text for set. A quoted "60" is refused for
    // frameRate, and so is 60.0, which dumps with its point and is not a whole number.
    if (f->text ? it->is_string() : f->flag ? it->is_boolean() : it->is_number()) {
      value = f->text ? it->get<std::string>() : it->dump();
      if (set(f->name, value, &error)) continue;
    } else {
      error = std::string("setting ") + f->name + ": wants " +
              (f->text   ? "text"
               : f->flag ? "true or false"
                         : "a number") +
              ", got " + it->dump();
    }
    warn(error + "; the default holds");
  }
  // True even when single settings were refused with a warning; false is kept for text that is no
  // JSON object, the case in which load sets the file aside.
  return true;
}

bool Settings::load(const std::string& explicitPath, std::vector<std::string>* warnings,
                    std::string* error) {
  std::string path = explicitPath;
  bool fromEnvironment = false;
  if (path.empty()) {
    path = env("QUORVIA_CONFIG");
    fromEnvironment = !path.empty();
  }
  // Remembers whether somebody chose the file. A chosen file must exist and open, while a default
  // file that cannot be opened is passed over silently.
  bool named = !path.empty();
  if (!named) path = defaultConfigRoot() + "/quorvia/settings.json";
  std::error_code ec;
  const std::string what = fromEnvironment ? "QUORVIA_CONFIG names " : "settings file ";
  if (named && std::filesystem::is_directory(path, ec)) {
    if (error) *error = what + path + ", a folder, not a settings file";
    return false;
  }
  if (named && !std::filesystem::exists(path, ec)) {
    if (error) *error = what + path + ", which does not exist";
    return false;
  }
  std::ifstream in(path);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    // Recorded once the file opens, even if its contents are refused next.
    configPath = path;
    // Unusable contents do not fail the load: the settings keep their values and the environment
    // is still applied.
    if (!applyJson(ss.str(), path, warnings)) {
      std::string why;
      // The default file is moved out of the way; a file named by the command
      // line or the environment stays where it was named (the next start
      // would refuse a missing one), a copy is kept aside.
      auto aside = Files::moveAside(path, &why, named);
      if (warnings) {
        warnings->push_back(aside ? path + ": kept aside as " + *aside
                                  : path + ": cannot be kept aside: " + why);
      }
    }
  } else if (named) {
    if (error) *error = "cannot read settings file " + path + ": " + std::strerror(errno);
    return false;
  }

  for (const auto& f : kFields) {
    // The name is upper-cased without separators, so frameRate is looked up with the ending
    // FRAMERATE.
    std::string name = "QUORVIA_" + upper(f.name);
    std::string v = env(name.c_str());
    std::string why;
    // set must stand before the test of `warnings`, or a null list would keep the environment from
    // being applied. An empty variable is skipped, so it cannot clear a text setting.
    if (!v.empty() && !set(f.name, v, &why) && warnings) {
      warnings->push_back(name + ": " + why + "; ignored");
    }
  }
  return true;
}

std::string Settings::resolvedDocumentsDirectory() const {
  if (!documentsDirectory.empty()) return documentsDirectory;
  std::string home = env("HOME");
  return (home.empty() ? std::string(".") : home) + "/Documents";
}

// Shares its default root with the settings file, but setting configDirectory does not change
// where load looks for that file.
std::string Settings::resolvedConfigDirectory() const {
  if (!configDirectory.empty()) return configDirectory;
  return defaultConfigRoot() + "/quorvia";
}

}  // namespace rt
