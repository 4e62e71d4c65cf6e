// The bytes behind the file addresses: drawn slides and portraits (cached in memory and in
// the data folder, drawn once however many threads ask), plain pages and recordings (made
// from their sizes on request). Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/Model.h"
#include "service/SlideArt.h"

namespace quorvia::service {

class ContentStore {
 public:
  using Bytes = std::shared_ptr<const std::string>;

  // `cacheDir` empty: memory only.
  explicit ContentStore(std::filesystem::path cacheDir);

  static SlideSpec slideOf(const DeckInfo& deck, int pageIndex);

  Bytes page(const DeckInfo& deck, int pageIndex);
  int64_t pageSize(const DeckInfo& deck, int pageIndex);
  Bytes portrait(const TeacherInfo& teacher);
  Bytes recording(const RecordingInfo& recording);

  // The same bytes as a file of the cache folder (made there when it is not yet), for
  // sending without reading them in; nothing without a cache folder or when it cannot be
  // written). With `make` false, only a file that is there already.
  std::optional<std::filesystem::path> pageFile(const DeckInfo& deck, int pageIndex,
                                                bool make = true);
  std::optional<std::filesystem::path> portraitFile(const TeacherInfo& teacher, bool make = true);
  std::optional<std::filesystem::path> recordingFile(const RecordingInfo& recording,
                                                     bool make = true);

  // Draws the slides among `decks` that are not drawn yet, on up to `threads` threads.
  // `keepGoing` is asked between pictures; returning false ends the work early.
  void prepare(
      const std::vector<DeckInfo>& decks, int threads,
      const std::function<bool()>& keepGoing = [] { return true; });

 private:
  struct Entry {
    bool ready = false;
    int64_t size = 0;
    Bytes bytes;  // kept unless the picture is on disk
  };

  // The cached item under `key`; `make` draws it when neither memory nor disk has it.
  // With `wantBytes` false only the size is guaranteed.
  Entry cached(const std::string& key, const std::string& extension,
               const std::function<std::string()>& make, bool wantBytes, bool keepInMemory);
  std::filesystem::path pathFor(const std::string& key, const std::string& extension) const;
  // The file of `rawKey`, written from `make` when it is missing.
  std::optional<std::filesystem::path> fileFor(const std::string& rawKey,
                                               const std::string& extension,
                                               const std::function<Bytes()>& make, bool mayMake);

  std::filesystem::path cacheDir_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::map<std::string, Entry> entries_;
};

}  // namespace quorvia::service
