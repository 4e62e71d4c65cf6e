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

  std::filesystem::path cacheDir_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::map<std::string, Entry> entries_;
};

}  // namespace quorvia::service
