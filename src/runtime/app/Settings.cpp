#include "runtime/app/Settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rt {

namespace {

// One setting: its name, the member it fills and, for numbers, the range it
// accepts (inclusive).
struct Field {
  const char* name;
  std::string Settings::*text = nullptr;
  int Settings::*integer = nullptr;
  double Settings::*real = nullptr;
  double min = 0;
  double max = 0;
};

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
    {"fontFile", &Settings::fontFile},
    {"networkType", &Settings::networkType},
    {"caFile", &Settings::caFile},
};

const Field* findField(const std::string& name) {
  for (const auto& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string defaultConfigRoot() {
  std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = env("HOME");
  return (home.empty() ? std::string(".") : home) + "/.config";
}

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
  double v = 0;
  if (f.integer) {
    if (!parseWhole(value, integer)) return fail("not a whole number: " + value);
    v = *integer;
  } else {
    if (!parseWhole(value, real) || !std::isfinite(*real)) return fail("not a number: " + value);
    v = *real;
  }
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
  if (!parseValue(*f, value, &integer, &real, error)) return false;
  if (f->text) this->*f->text = value;
  if (f->integer) this->*f->integer = integer;
  if (f->real) this->*f->real = real;
  return true;
}

bool Settings::applyJson(const std::string& text, std::string* error) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "settings file is not a JSON object";
    return false;
  }
  for (const auto& f : kFields) {
    auto it = doc.find(f.name);
    if (it == doc.end()) continue;
    if (f.text && it->is_string()) this->*f.text = it->get<std::string>();
    if (f.integer && it->is_number()) this->*f.integer = it->get<int>();
    if (f.real && it->is_number()) this->*f.real = it->get<double>();
  }
  return true;
}

bool Settings::load(const std::string& explicitPath, std::string* error) {
  std::string path = explicitPath;
  if (path.empty()) path = env("QUORVIA_CONFIG");
  bool named = !path.empty();
  if (!named) path = defaultConfigRoot() + "/quorvia/settings.json";
  std::error_code ec;
  if (named && std::filesystem::is_directory(path, ec)) {
    if (error) *error = "settings file " + path + " is a folder";
    return false;
  }
  std::ifstream in(path);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    if (!applyJson(ss.str(), error)) {
      if (error) *error = path + ": " + *error;
      return false;
    }
    configPath = path;
  } else if (named) {
    if (error) *error = "cannot read settings file " + path;
    return false;
  }

  for (const auto& f : kFields) {
    std::string v = env(("QUORVIA_" + upper(f.name)).c_str());
    if (!v.empty() && !set(f.name, v, error)) return false;
  }
  if (frameRate <= 0) frameRate = 24;
  if (windowScale <= 0) windowScale = 1;
  return true;
}

std::string Settings::resolvedDocumentsDirectory() const {
  if (!documentsDirectory.empty()) return documentsDirectory;
  std::string home = env("HOME");
  return (home.empty() ? std::string(".") : home) + "/Documents";
}

std::string Settings::resolvedConfigDirectory() const {
  if (!configDirectory.empty()) return configDirectory;
  return defaultConfigRoot() + "/quorvia";
}

}  // namespace rt
