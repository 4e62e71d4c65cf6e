#pragma once

#include <string>
#include <vector>

namespace rt {

// The one settings object. Read from built-in defaults, then a JSON file
// (--config PATH or $QUORVIA_CONFIG, else $XDG_CONFIG_HOME/quorvia/settings.json),
// then environment variables (QUORVIA_<NAME>, e.g. QUORVIA_SERVICEBASEURL), then
// the command line (CommandLine).
struct Settings {
  // Service addresses (the built-in ones point at the reference service).
  std::string serviceBaseUrl = "http://127.0.0.1:8765";
  std::string startLogUrl = "http://127.0.0.1:8765/phoneApp/recordLog";
  std::string registrationUrl = "http://127.0.0.1:8765/register";
  // The shared guest account.
  std::string guestUserName = "guest";
  std::string guestPassword = "guest2026";
  // Support contacts shown in the settings view.
  std::string supportPhoneNumber = "400-820-1234";
  std::string supportEmailAddress = "support@quorvia.example";

  // Where the user's documents live; the app's storage folder is below it.
  std::string documentsDirectory;  // empty: $HOME/Documents
  // Folder for device-private files (the device key); never the documents folder.
  std::string configDirectory;  // empty: $XDG_CONFIG_HOME/quorvia

  int screenWidth = 640;
  int screenHeight = 1136;
  double windowScale = 0.6;  // desktop window only; never changes the app's pixels
  int frameRate = 24;
  // Device pixels per layout unit: 0 picks max(1, the screen's shorter side /
  // 640) times the student's display size; 0.75 to 4 sets it outright.
  double density = 0;
  // Take the whole display (its size replaces the screen size).
  bool fullscreen = false;
  // Frames composed from layers, redrawing only what changed (off: every
  // changed frame rasterised whole).
  bool composeLayers = true;

  // Font file standing in for the app's typeface; empty: found through fontconfig.
  std::string fontFile;
  // "wifi", "mobile", "none" or "unsupported" to force the network answer; empty: real.
  std::string networkType;
  // A PEM file of certificate authorities trusted for https:// besides the
  // system's (a service with an authority of its own); empty: the system's only.
  std::string caFile;

  // Path of the JSON file that was read, if any.
  std::string configPath;

  // The smallest and largest screen side, in device pixels.
  static constexpr int kMinScreenSide = 240;
  static constexpr int kMaxScreenSide = 8192;

  // Reads the settings file and then the environment. `explicitPath` is the
  // file named on the command line; empty: $QUORVIA_CONFIG, else the default
  // path. A named file that is missing or is a folder is an error; the default
  // path may be missing (the defaults hold). Nothing in the file or the
  // environment stops the start: a file that is not a JSON object is kept
  // aside (the default file moved, a named one copied) and leaves every default, a value of the
  // wrong type or out of range leaves that one default; each adds a line to `warnings`.
  bool load(const std::string& explicitPath, std::vector<std::string>* warnings,
            std::string* error);
  // Applies one JSON document of settings read from `source`. False when it
  // is not a JSON object (nothing applied); every value refused adds a warning.
  bool applyJson(const std::string& text, const std::string& source,
                 std::vector<std::string>* warnings);
  // Applies one named setting given as text: a number must be the whole text
  // and within the setting's range. False with `error` set, the setting unchanged.
  bool set(const std::string& name, const std::string& value, std::string* error);
  // Whether `set(name, value)` would take the value; `error` says why not.
  static bool check(const std::string& name, const std::string& value, std::string* error);

  std::string resolvedDocumentsDirectory() const;
  std::string resolvedConfigDirectory() const;
};

}  // namespace rt
