#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/io/AtomicFile.h"

namespace rt {

// Files below the user's documents directory. Relative paths are resolved
// below it; a path that would leave it is refused.
class Files {
 public:
  explicit Files(std::string documentsDirectory);

  const std::string& documentsDirectory() const { return root_; }

  // Absolute path of a relative one, or nullopt if it would leave the documents
  // directory (.., absolute paths, backslashes, NUL).
  std::optional<std::string> resolve(const std::string& relative) const;
  static bool isSafeRelative(const std::string& relative);

  bool exists(const std::string& relative) const;
  // Whole-file read; nullopt when missing or unreadable.
  std::optional<std::vector<uint8_t>> read(const std::string& relative) const;
  std::optional<std::string> readText(const std::string& relative) const;
  // Whole-file write, creating missing folders. The file appears whole or not
  // at all: the bytes go to a temporary file beside it that is then renamed.
  bool write(const std::string& relative, const std::vector<uint8_t>& bytes,
             std::string* error = nullptr) const;
  bool write(const std::string& relative, const std::string& text,
             std::string* error = nullptr) const;
  bool remove(const std::string& relative) const;
  bool makeDirectories(const std::string& relative) const;
  std::optional<uint64_t> size(const std::string& relative) const;

  // The path with its empty and "." segments dropped; nullopt when it is
  // absolute, names no file, or holds "..", a backslash or NUL.
  static std::optional<std::string> normalise(const std::string& relative);

  // Whole-file write below a trusted folder without following links on the way
  // (AtomicFile): whole or not at all, synced to the disk.
  static bool writeBelow(const FileBelow& target, const uint8_t* data, size_t size,
                         std::string* error = nullptr);
  // Removes the file below a trusted folder without following links on the
  // way; a link at the name itself is removed, never what it points to.
  // True when the file is gone (also when it was not there); false, with a
  // reason, for a link on the way, a folder at the name or a refusal.
  static bool removeBelow(const FileBelow& target, std::string* error = nullptr);

  // The temporary files of writes that never ended (AtomicFile: their name
  // ends in ".part", or ".part.tag" for a part's version) below a trusted
  // folder, as paths relative to it; links are neither followed nor listed,
  // nor the temporary files this process is writing.
  static std::vector<std::string> partialFilesBelow(const std::string& folder);

  // The same operations on absolute paths, for the runtime's own files. Writes
  // are atomic and synced to the disk (file, then folder) before they return.
  static bool writeAbsolute(const std::string& path, const uint8_t* data, size_t size,
                            std::string* error, unsigned mode = 0644);
  static std::optional<std::vector<uint8_t>> readAbsolute(const std::string& path);
  // Moves a broken file out of the way, beside itself: its name plus
  // ".corrupt-" and the local time (YYYYMMDD-HHMMSS, a counter when that name
  // is taken). With `copy` the file stays and a copy goes aside. The new path
  // on success; nullopt with the system's reason.
  static std::optional<std::string> moveAside(const std::string& path, std::string* error,
                                              bool copy = false);

 private:
  std::string root_;
};

}  // namespace rt
