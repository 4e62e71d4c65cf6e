/*
 * Makes slides, portraits and recordings on demand and keeps them under keys, in memory, in a
 * cache folder or both. page, pageSize, portrait and the loop inside recording go through cached,
 * which lets one thread make an item while others asking for the same key wait. The functions that
 * return a path look for a file in the folder and, if allowed, make it first. An empty cache
 * folder turns the disk side off: items then stay in memory and no paths are returned. prepare
 * fills the cache ahead of requests with several threads.
 */
#include "service/ContentStore.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "service/SoundArt.h"

namespace quorvia::service {
namespace {

// Raised whenever the drawings change, so that old cached pictures are not served.
constexpr const char* kArtVersion = "art-2";

// The result names the cache files, so a change here leaves the existing ones unfound. The
// multiplication wraps modulo 2^64, which is well defined for unsigned numbers.
uint64_t hash64(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool readWhole(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

// Written under a temporary name and renamed, so readers never see half a file.
bool writeWhole(const std::filesystem::path& path, const std::string& data) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  // Process and thread id keep two writers of the same item from sharing a temporary file. It lies
  // in the target's own folder, so the rename does not have to cross file systems.
  tmp += ".tmp" + std::to_string(::getpid()) + "-" +
         std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  // The stream was closed at the end of the block above, so its buffer has been written out before
  // the file gets its final name.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

ContentStore::ContentStore(std::filesystem::path cacheDir) : cacheDir_(std::move(cacheDir)) {}

SlideSpec ContentStore::slideOf(const DeckInfo& deck, int pageIndex) {
  return SlideSpec{deck.title, deck.theme, pageIndex, deck.pages()};
}

std::filesystem::path ContentStore::pathFor(const std::string& key,
                                            const std::string& extension) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash64(key)));
  return cacheDir_ / (std::string(name) + extension);
}

// An entry that is not ready marks an item in the making: the thread that set the mark does the
// work without the lock, and the others wait. For example, a first pageSize() with no file draws
// the slide, writes it and stores only its size; a later page() finds the entry ready but without
// bytes, and reads the file.
ContentStore::Entry ContentStore::cached(const std::string& rawKey, const std::string& extension,
                                         const std::function<std::string()>& make, bool wantBytes,
                                         bool keepInMemory) {
  const std::string key = std::string(kArtVersion) + "|" + rawKey;
  const bool onDisk = !cacheDir_.empty();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      auto it = entries_.find(key);
      if (it == entries_.end()) {
        entries_.emplace(key, Entry{});
        break;  // this thread makes it
      }
      if (!it->second.ready) {
        // After waking, the key is looked up again: the wake-up may have been for another key, as
        // all share one condition variable.
        ready_.wait(lock);
        continue;
      }
      Entry e = it->second;
      if (e.bytes || !wantBytes) return e;
      lock.unlock();
      std::string data;
      // A file whose length differs from the remembered size is not used, and the item is made
      // again.
      if (readWhole(pathFor(key, extension), data) && static_cast<int64_t>(data.size()) == e.size) {
        e.bytes = std::make_shared<const std::string>(std::move(data));
        return e;
      }
      // The cached file went away: make it again.
      lock.lock();
      // The lock was released for the read, so another thread may have claimed the entry
      // meanwhile. If so, it is no longer ready and the loop goes back to waiting.
      it = entries_.find(key);
      if (it != entries_.end() && it->second.ready) {
        it->second.ready = false;
        break;
      }
    }
  }
  Entry made;
  made.ready = true;
  std::string data;
  const std::filesystem::path file = onDisk ? pathFor(key, extension) : std::filesystem::path();
  std::error_code ec;
  const auto onDiskSize = onDisk ? std::filesystem::file_size(file, ec) : 0;
  Bytes bytes;
  if (onDisk && !ec && onDiskSize > 0 && !wantBytes && !keepInMemory) {
    // Only the size is wanted and the cached file has it.
    made.size = static_cast<int64_t>(onDiskSize);
  } else {
    // An empty file counts as missing. If the write below fails, the item is still returned from
    // memory.
    bool fromDisk = onDisk && !ec && onDiskSize > 0 && readWhole(file, data) && !data.empty();
    if (!fromDisk) {
      data = make();
      if (onDisk && !data.empty() && !writeWhole(file, data)) {
        std::fprintf(stderr, "quorvia-service: cannot write cache file %s\n", file.c_str());
      }
    }
    made.size = static_cast<int64_t>(data.size());
    bytes = std::make_shared<const std::string>(std::move(data));
    // Without a folder the map is the only place to keep the bytes. Otherwise they stay there only
    // on request, which keeps slides from filling memory.
    if (keepInMemory || !onDisk) made.bytes = bytes;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[key] = made;
  }
  ready_.notify_all();
  // Set after the entry was stored, so the caller gets the bytes even where the map keeps only the
  // size.
  made.bytes = bytes;
  return made;
}

ContentStore::Bytes ContentStore::page(const DeckInfo& deck, int pageIndex) {
  if (pageIndex < 0 || pageIndex >= deck.pages()) return nullptr;
  // Pages of a deck with given sizes are built anew on each call and bypass the cache.
  if (!deck.pageSizes.empty()) {
    return std::make_shared<const std::string>(
        SlideArt::plainPage(deck.pageSizes[static_cast<size_t>(pageIndex)], pageIndex));
  }
  SlideSpec spec = slideOf(deck, pageIndex);
  return cached(
             "slide|" + spec.key(), ".png", [spec] { return SlideArt::renderSlide(spec); }, true,
             false)
      .bytes;
}

int64_t ContentStore::pageSize(const DeckInfo& deck, int pageIndex) {
  if (pageIndex < 0 || pageIndex >= deck.pages()) return 0;
  if (!deck.pageSizes.empty()) return deck.pageSizes[static_cast<size_t>(pageIndex)];
  SlideSpec spec = slideOf(deck, pageIndex);
  return cached(
             "slide|" + spec.key(), ".png", [spec] { return SlideArt::renderSlide(spec); }, false,
             false)
      .size;
}

ContentStore::Bytes ContentStore::portrait(const TeacherInfo& teacher) {
  const int id = teacher.id;
  const std::string name = teacher.name;
  return cached(
             "portrait|" + std::to_string(id) + "|" + name, ".png",
             [id, name] { return SlideArt::renderPortrait(id, name); }, true, true)
      .bytes;
}

ContentStore::Bytes ContentStore::recording(const RecordingInfo& recording) {
  // Any kind other than "music" becomes "speech", so at most two loops are cached; the full
  // recording is assembled from one on every call.
  const std::string kind = recording.kind == "music" ? "music" : "speech";
  Bytes loop =
      cached(
          "loop|" + kind, ".mp3", [kind] { return SoundArt::encodeLoop(kind); }, true, true)
          .bytes;
  return std::make_shared<const std::string>(
      SoundArt::assemble(loop ? *loop : std::string(), recording.size, recording.name));
}

std::optional<std::filesystem::path> ContentStore::fileFor(const std::string& rawKey,
                                                           const std::string& extension,
                                                           const std::function<Bytes()>& make,
                                                           bool mayMake) {
  if (cacheDir_.empty()) return std::nullopt;
  const std::filesystem::path file = pathFor(std::string(kArtVersion) + "|" + rawKey, extension);
  std::error_code ec;
  // On failure file_size returns the largest value of its type, which is above 0, so the error
  // code has to be checked as well.
  if (std::filesystem::file_size(file, ec) > 0 && !ec) return file;
  // With mayMake false this only tells whether the file is already there.
  if (!mayMake) return std::nullopt;
  Bytes bytes = make();
  if (!bytes || bytes->empty() || !writeWhole(file, *bytes)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> ContentStore::pageFile(const DeckInfo& deck, int pageIndex,
                                                            bool make) {
  if (pageIndex < 0 || pageIndex >= deck.pages()) return std::nullopt;
  if (!deck.pageSizes.empty()) {
    const int64_t size = deck.pageSizes[static_cast<size_t>(pageIndex)];
    return fileFor(
        "plain|" + std::to_string(size) + "|" + std::to_string(pageIndex), ".png",
        [&] { return page(deck, pageIndex); }, make);
  }
  // Drawn slides are kept in the cache folder under their own key.
  if (make && !page(deck, pageIndex)) return std::nullopt;
  // page() above wrote the file through cached(), so this key has to match the one used there,
  // prefix included.
  const std::filesystem::path file =
      pathFor(std::string(kArtVersion) + "|slide|" + slideOf(deck, pageIndex).key(), ".png");
  std::error_code ec;
  if (cacheDir_.empty() || std::filesystem::file_size(file, ec) == 0 || ec) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> ContentStore::portraitFile(const TeacherInfo& teacher,
                                                                bool make) {
  return fileFor(
      "portrait-file|" + std::to_string(teacher.id) + "|" + teacher.name, ".png",
      [&] { return portrait(teacher); }, make);
}

std::optional<std::filesystem::path> ContentStore::recordingFile(const RecordingInfo& recording,
                                                                 bool make) {
  return fileFor(
      "recording|" + recording.name + "|" + std::to_string(recording.size) + "|" +
          (recording.kind == "music" ? "music" : "speech"),
      ".mp3", [&] { return this->recording(recording); }, make);
}

void ContentStore::prepare(const std::vector<DeckInfo>& decks, int threads,
                           const std::function<bool()>& keepGoing) {
  std::vector<std::pair<const DeckInfo*, int>> work;
  std::set<std::string> seen;
  for (const auto& d : decks) {
    if (!d.pageSizes.empty()) continue;
    for (int i = 0; i < d.pageCount; ++i) {
      // Slides with the same key share one cache file and are queued once. The queue points into
      // `decks`, which is fine because all threads are joined before the return.
      if (seen.insert(slideOf(d, i).key()).second) work.emplace_back(&d, i);
    }
  }
  if (work.empty()) return;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // next++ gives each index to one worker only, and keepGoing is asked before every page, so a
    // stop takes effect after the page in hand.
    for (size_t i = next++; i < work.size() && keepGoing(); i = next++) {
      // Only the size is asked for, but a slide without a cached file is drawn and stored on the
      // way.
      pageSize(*work[i].first, work[i].second);
    }
  };
  const size_t n = std::min<size_t>(work.size(), static_cast<size_t>(threads < 1 ? 1 : threads));
  std::vector<std::thread> pool;
  for (size_t i = 1; i < n; ++i) pool.emplace_back(worker);
  // The calling thread works too: with 4 threads and 2 slides, n is 2 and one extra thread is
  // started.
  worker();
  for (auto& t : pool) t.join();
}

}  // namespace quorvia::service
