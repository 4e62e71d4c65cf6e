#include "runtime/app/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rt {

namespace {

struct Field {
  const char* name;
  std::string Settings::*text = nullptr;
  int Settings::*integer = nullptr;
  double Settings::*real = nullptr;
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
    {"screenWidth", nullptr, &Settings::screenWidth},
    {"screenHeight", nullptr, &Settings::screenHeight},
    {"windowScale", nullptr, nullptr, &Settings::windowScale},
    {"frameRate", nullptr, &Settings::frameRate},
    {"fontFile", &Settings::fontFile},
    {"networkType", &Settings::networkType},
    {"caFile", &Settings::caFile},
};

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

}  // namespace

bool Settings::set(const std::string& name, const std::string& value, std::string* error) {
  for (const auto& f : kFields) {
    if (name != f.name) continue;
    try {
      if (f.text) this->*f.text = value;
      if (f.integer) this->*f.integer = std::stoi(value);
      if (f.real) this->*f.real = std::stod(value);
    } catch (const std::exception&) {
      if (error) *error = "setting " + name + ": not a number: " + value;
      return false;
    }
    return true;
  }
  if (error) *error = "unknown setting " + name;
  return false;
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

bool Settings::load(const std::vector<std::string>& args, std::vector<std::string>* rest,
                    std::string* error) {
  // The config path may come from the command line, so look for it first.
  std::string path;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--config") path = args[i + 1];
  }
  bool explicitPath = !path.empty();
  if (!explicitPath) path = env("QUORVIA_CONFIG");
  if (path.empty()) path = defaultConfigRoot() + "/quorvia/settings.json";
  std::ifstream in(path);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    if (!applyJson(ss.str(), error)) {
      if (error) *error = path + ": " + *error;
      return false;
    }
    configPath = path;
  } else if (explicitPath) {
    if (error) *error = "cannot read settings file " + path;
    return false;
  }

  for (const auto& f : kFields) {
    std::string v = env(("QUORVIA_" + upper(f.name)).c_str());
    if (!v.empty() && !set(f.name, v, error)) return false;
  }

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        if (error) *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--config") {
      if (!next(&v)) return false;
    } else if (a == "--documents") {
      if (!next(&documentsDirectory)) return false;
    } else if (a == "--screen") {
      if (!next(&v)) return false;
      int w = 0, h = 0;
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        if (error) *error = "--screen wants WxH, got " + v;
        return false;
      }
      screenWidth = w;
      screenHeight = h;
    } else if (a == "--window-scale") {
      if (!next(&v) || !set("windowScale", v, error)) return false;
    } else if (a == "--frame-rate") {
      if (!next(&v) || !set("frameRate", v, error)) return false;
    } else if (a == "--network") {
      if (!next(&networkType)) return false;
    } else if (a == "--set") {
      // --set name=value for any setting
      if (!next(&v)) return false;
      auto eq = v.find('=');
      if (eq == std::string::npos || !set(v.substr(0, eq), v.substr(eq + 1), error)) {
        if (error && error->empty()) *error = "--set wants name=value";
        return false;
      }
    } else if (rest) {
      rest->push_back(a);
    }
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
