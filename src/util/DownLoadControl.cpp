#include "util/DownLoadControl.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "object/Activity.h"
#include "object/NetworkTypeManager.h"
#include "object/ResourceTypeManager.h"
#include "object/activity/Teacher.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"
#include "util/DataBaseControl.h"

namespace quorvia {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The first active interface named "wifi" or "mobile", in the platform's order.
NetworkTypeManager activeNetwork(const rt::NetworkInfo& network) {
  for (const auto& i : network.interfaces()) {
    if (!i.active) continue;
    std::string name = lower(i.name);
    if (name == "wifi") return NetworkTypeManager::Wifi;
    if (name == "mobile") return NetworkTypeManager::Mobile;
  }
  return NetworkTypeManager::Unknown;
}

bool contains(const std::vector<std::shared_ptr<Resource>>& list,
              const std::shared_ptr<Resource>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void erase(std::vector<std::shared_ptr<Resource>>& list, const std::shared_ptr<Resource>& item) {
  std::erase(list, item);
}

}  // namespace

DownLoadControl::DownLoadControl(Activity& activity_) : activity(activity_) { detectNetwork(); }

// The transfers and the network watch are owned: dropping them with the
// manager cancels them, and none of their callbacks runs afterwards.
DownLoadControl::~DownLoadControl() = default;

void DownLoadControl::detectNetwork() {
  if (!rt::Application::exists()) return;
  auto& network = rt::Application::current().network();
  if (!network.isSupported()) {
    // Without interface information the network is taken as mobile and never watched.
    activity.networkType = NetworkTypeManager::Mobile;
    return;
  }
  NetworkTypeManager found = activeNetwork(network);
  if (found != NetworkTypeManager::Unknown) activity.networkType = found;
  wifiActive_ = found == NetworkTypeManager::Wifi;
  networkWatch_ = network.onChange([this] { networkInfoNetworkChange(); });
}

void DownLoadControl::networkInfoNetworkChange() {
  if (!rt::Application::exists()) return;
  NetworkTypeManager found = activeNetwork(rt::Application::current().network());
  bool wasWifi = wifiActive_;
  wifiActive_ = found == NetworkTypeManager::Wifi;
  if (found == NetworkTypeManager::Unknown) return;  // nothing active: the last known network stays
  activity.networkType = found;
  if (wifiActive_ && !wasWifi) wifiOpen();
}

namespace {

// The address's path below the storage folder, normalised; nullopt for other
// schemes and for any path that would leave the storage folder or reach the
// database folder, however often a server or a later reader decodes it.
std::optional<std::string> storageRelative(const std::string& url) {
  std::string rest;
  std::string scheme = lower(url.substr(0, std::min<size_t>(url.size(), 8)));
  if (scheme.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (scheme.rfind("https://", 0) == 0) {
    rest = url.substr(8);
  } else {
    return std::nullopt;
  }
  const std::string fileName = DataBaseControl::fileName;
  const std::string databaseFolder = lower(fileName.substr(0, fileName.find('/')));
  std::string text = rest;
  for (int round = 0; round <= 4; ++round) {
    auto normal = rt::Files::normalise(text);
    if (!normal) return std::nullopt;
    // Compared without letter case: phone storage often ignores it.
    if (lower(normal->substr(0, normal->find('/'))) == databaseFolder) return std::nullopt;
    auto decoded = rt::HttpClient::percentDecoded(text);
    if (!decoded) return std::nullopt;  // an escaped control character
    if (*decoded == text) break;
    text = std::move(*decoded);
  }
  return rt::Files::normalise(rest);
}

}  // namespace

std::optional<std::string> DownLoadControl::storagePath(const std::string& url) {
  auto relative = storageRelative(url);
  if (!relative) return std::nullopt;
  return StorageFolder + *relative;
}

std::optional<rt::FileBelow> DownLoadControl::storageFile(const std::string& url) {
  auto relative = storageRelative(url);
  if (!relative || !rt::Application::exists()) return std::nullopt;
  std::string folder =
      rt::Application::current().files().documentsDirectory() + "/" + StorageFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return rt::FileBelow{folder, *relative};
}

std::string DownLoadControl::portraitPath(const Teacher& teacher) {
  // The address without its scheme: a folder named after the host, then the path.
  return storagePath(teacher.iconUrl).value_or(std::string());
}

void DownLoadControl::loadPortrait(const std::shared_ptr<Teacher>& teacher) {
  if (!teacher || teacher->isLoadComplete || teacher->iconUrl.empty()) return;
  // One fetch per record at a time.
  if (teacher->transfer && !teacher->transfer->finished()) return;
  if (!rt::Application::exists()) return;
  const std::string url = teacher->iconUrl;
  auto file = storageFile(url);
  if (!file) {
    // Never requested: its file would land outside the storage folder or in the database's.
    rt::trace("portrait: " + rt::HttpClient::traceableUrl(url) +
              " has no storage path inside the storage folder");
    return;
  }
  const int teacherId = teacher->id;
  Teacher* record = teacher.get();
  rt::HttpCallbacks callbacks;
  // The record owns the transfer, so the callbacks never outlive it; the
  // manager may be gone by then.
  callbacks.onComplete = [record, teacherId,
                          self = std::weak_ptr<DownLoadControl*>(self_)](std::vector<uint8_t>) {
    record->isLoadComplete = true;
    DataBaseControl::getInstance().updateTeacherLoadComplete(teacherId);
    if (auto manager = self.lock()) (*manager)->portraitLoaded.emit(*record);
  };
  callbacks.onError = [url](std::string reason) {
    rt::trace("portrait: " + rt::HttpClient::traceableUrl(url) + ": " + reason);
  };
  teacher->transfer =
      rt::Application::current().http().download(url, {.file = *file}, std::move(callbacks));
}

void DownLoadControl::removeUnclaimedPartials() {
  if (!rt::Application::exists()) return;
  std::unordered_set<std::string> claimed;
  DataBaseControl::getInstance().selectFileUrls([&claimed](const SqlResult& result) {
    for (const auto& row : result.data) {
      if (auto relative = storageRelative(row.getText("url"))) claimed.insert(*relative);
    }
  });
  std::string folder =
      rt::Application::current().files().documentsDirectory() + "/" + StorageFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string fileName = DataBaseControl::fileName;
  const std::string databaseFolder = lower(fileName.substr(0, fileName.find('/') + 1));
  for (const auto& relative : rt::Files::partialFilesBelow(folder)) {
    if (lower(relative).rfind(databaseFolder, 0) == 0) continue;
    std::string target = relative;
    for (const char* suffix : {rt::AtomicFile::ValidatorSuffix, rt::AtomicFile::TemporarySuffix}) {
      if (target.ends_with(suffix)) {
        target.resize(target.size() - std::string(suffix).size());
        break;
      }
    }
    // A file whose own name ends so, or the part of a known address, stays.
    if (claimed.count(relative) || claimed.count(target)) continue;
    std::string error;
    if (rt::Files::removeBelow({folder, relative}, &error)) {
      rt::trace("download: removed " + relative + ", a partial file no item claims");
    } else {
      rt::trace("download: cannot remove " + relative + ": " + error);
    }
  }
}

void DownLoadControl::removePartial(const std::string& url) {
  auto target = storageFile(url);
  if (!target) return;
  // A transfer still under way owns them.
  if (rt::AtomicFile::beingWritten(
          {target->folder, target->relative + rt::AtomicFile::TemporarySuffix}))
    return;
  for (const char* suffix : {rt::AtomicFile::TemporarySuffix, rt::AtomicFile::ValidatorSuffix})
    rt::Files::removeBelow({target->folder, target->relative + suffix});
}

bool DownLoadControl::storeFile(const std::string& url, const std::vector<uint8_t>& bytes) {
  auto target = storageFile(url);
  if (!target) {
    rt::trace("download: " + rt::HttpClient::traceableUrl(url) +
              " has no storage path inside the storage folder; not written");
    return false;
  }
  std::string error;
  if (!rt::Files::writeBelow(*target, bytes.data(), bytes.size(), &error)) {
    rt::trace("download: cannot store " + target->relative + ": " + error);
    return false;
  }
  return true;
}

bool DownLoadControl::isOnDisk(const Resource& resource) {
  if (!rt::Application::exists()) return false;
  const rt::Files& files = rt::Application::current().files();
  auto present = [&](const std::string& url) {
    auto path = storagePath(url);
    auto size = path ? files.size(*path) : std::nullopt;
    return size && *size > 0;
  };
  if (resource.type == ResourceTypeManager::Audio) return resource.url && present(*resource.url);
  if (!resource.images || resource.images->empty()) return false;
  for (const auto& page : *resource.images) {
    if (!page || !present(page->url)) return false;
  }
  return true;
}

void DownLoadControl::updateDataBaseState(const std::shared_ptr<Resource>& resource) {
  if (rt::Application::exists())
    resource->dateDate = rt::Application::current().clock().localTime();
  DataBaseControl::getInstance().updateResourceLoadState(resource->name, resource->loadState);
}

namespace {

// The starts and cancels of one operation reach the HTTP worker together.
std::optional<rt::HttpClient::Batch> httpBatch() {
  if (!rt::Application::exists()) return std::nullopt;
  return rt::Application::current().http().batch();
}

}  // namespace

void DownLoadControl::addResource(const std::shared_ptr<Resource>& resource) {
  if (!resource) return;
  // Offline nothing can come: the item stays as it is.
  if (activity.offline) {
    rt::trace("download: offline, " + resource->name + " is not queued");
    activity.needsService.emit();
    return;
  }
  auto batch = httpBatch();
  // Queueing the item that is downloading again would only mark it as waiting.
  if (resource == nowResource) return;
  resource->loadState = LoadState::Waiting;
  updateDataBaseState(resource);
  itemChanged.emit(*resource);
  if (!contains(proLoads, resource)) proLoads.push_back(resource);
  if (!isLoading) {
    startLoad();
  } else {
    fillAhead();
  }
}

void DownLoadControl::deleteResource(const std::shared_ptr<Resource>& resource) {
  if (!resource) return;
  auto batch = httpBatch();
  resource->loadState = LoadState::Stopped;  // a stop by the user is not stored
  itemChanged.emit(*resource);
  if (!isLoading) return;
  if (resource == nowResource) {
    abandonCurrent();
    return;
  }
  auto at = std::find(proLoads.begin(), proLoads.end(), resource);
  if (at == proLoads.end()) return;
  auto index = static_cast<size_t>(at - proLoads.begin());
  proLoads.erase(at);
  if (index < ahead_.size()) ahead_.erase(ahead_.begin() + static_cast<std::ptrdiff_t>(index));
  fillAhead();
}

void DownLoadControl::stopDownLoad() {
  if (!isLoading || !nowResource) return;
  auto batch = httpBatch();
  abandonCurrent();
}

void DownLoadControl::abandonCurrent() {
  if (auto item = nowResource) {
    item->waitingForNetwork = false;
    itemChanged.emit(*item);
  }
  current_.reset();
  nowResource.reset();
  nowImage.reset();
  nowImagePoint = 0;
  loadNextResource();
}

void DownLoadControl::wifiOpen() {
  // Offline use queues nothing; the sign-in that ends it loads the lists again.
  if (activity.offline) return;
  auto batch = httpBatch();
  // Work on copies: an item may finish (and move between lists) while queueing.
  auto prepare = activity.prepareResources;
  for (const auto& item : prepare) addResource(item);
  auto lessons = activity.arrangementLessons;
  bool added = false;
  auto queueMissing = [this, &added](const std::shared_ptr<Resource>& item) {
    if (!item || item->loadState == LoadState::Loaded) return;
    if (contains(activity.prepareResources, item)) return;
    activity.prepareResources.push_back(item);
    added = true;
    addResource(item);
  };
  for (const auto& lesson : lessons) {
    if (!lesson) continue;
    auto recordings = lesson->resources;
    for (const auto& item : recordings) queueMissing(item);
    if (lesson->course) {
      auto decks = lesson->course->resources;
      for (const auto& item : decks) queueMissing(item);
    }
  }
  if (added) listsChanged.emit();
}

void DownLoadControl::startLoad() { loadNextResource(); }

void DownLoadControl::loadNextResource() {
  for (;;) {
    current_.reset();
    if (proLoads.empty()) {
      isLoading = false;
      ahead_.clear();
      stallWatch_.disconnect();
      return;
    }
    isLoading = true;
    auto item = proLoads.front();
    proLoads.erase(proLoads.begin());
    std::unique_ptr<Fetch> fetch;
    if (!ahead_.empty()) {
      fetch = std::move(ahead_.front());
      ahead_.pop_front();
    }
    nowResource = item;
    if (item->loadState != LoadState::Waiting || !activity.isLogined) {
      // Stopped meanwhile, queued twice, or nobody signed in: dropped as it is,
      // and whatever was fetched ahead for it is cancelled.
      nowResource.reset();
      continue;
    }
    item->loadState = LoadState::Loading;  // not stored: the database keeps 1
    item->progress = 0;
    item->waitingForNetwork = false;
    itemChanged.emit(*item);
    watchForStall();
    nowImagePoint = 0;
    nowImage.reset();
    current_ = fetch ? std::move(fetch) : request(item);
    fillAhead();
    bool ended = item->type == ResourceTypeManager::Audio ? loadAudio() : loadPdf();
    if (!ended) return;
  }
}

std::unique_ptr<DownLoadControl::Fetch> DownLoadControl::request(
    const std::shared_ptr<Resource>& item) {
  auto fetch = std::make_unique<Fetch>();
  fetch->item = item;
  std::vector<std::string> urls;
  std::vector<int> sizes;  // announced, in kilobytes
  if (item->type == ResourceTypeManager::Audio) {
    urls.push_back(item->url.value_or(""));
    sizes.push_back(item->size);
  } else if (item->images) {
    for (const auto& page : *item->images) {
      urls.push_back(page ? page->url : std::string());
      sizes.push_back(page ? page->size : 0);
    }
  }
  fetch->arrived.assign(urls.size(), false);
  if (!rt::Application::exists()) {
    if (!urls.empty()) {
      fetch->failedAt = 0;
      fetch->failure = "no application is running";
    }
    return fetch;
  }
  auto& http = rt::Application::current().http();
  if (lane_ == 0) lane_ = http.newLane();
  Fetch* f = fetch.get();  // owns the transfers, so it outlives their callbacks
  for (size_t i = 0; i < urls.size(); ++i) {
    auto file = storageFile(urls[i]);
    if (!file) {
      // Never requested, and nothing after it: the item fails when it gets there.
      f->failedAt = i;
      f->failure = "the address has no storage path inside the storage folder";
      break;
    }
    rt::HttpCallbacks callbacks;
    callbacks.onProgress = [this, f, i](uint64_t loaded, uint64_t total) {
      fileProgress(f, i, loaded, total);
    };
    callbacks.onComplete = [this, f, i](std::vector<uint8_t>) { fileArrived(f, i); };
    callbacks.onError = [this, f, i](std::string reason) { fileFailed(f, i, reason); };
    // A cut file is continued at the next attempt.
    rt::DownloadOptions options{.file = *file, .lane = lane_, .resume = true};
    options.maxBytes = fileBound(sizes[i]);
    f->transfers.push_back(http.download(urls[i], std::move(options), std::move(callbacks)));
  }
  return fetch;
}

uint64_t DownLoadControl::fileBound(int announcedKilobytes) {
  // Announced sizes are rough: a file may be up to four times as large, and
  // a megabyte more; without an announced size only the HTTP layer's own
  // bound holds.
  if (announcedKilobytes <= 0) return 0;
  return 4 * uint64_t(announcedKilobytes) * 1024 + (uint64_t{1} << 20);
}

void DownLoadControl::fillAhead() {
  // Enough files ahead that the lane never waits for a frame; more would only
  // hold transfers that a stop or a log-out cancels again.
  constexpr size_t kFilesAhead = 64;
  size_t files = 0;
  for (const auto& f : ahead_) files += f->arrived.size();
  while (ahead_.size() < proLoads.size() && files < kFilesAhead) {
    const auto& item = proLoads[ahead_.size()];
    if (item->loadState != LoadState::Waiting || !activity.isLogined) break;
    ahead_.push_back(request(item));
    files += ahead_.back()->arrived.size();
  }
}

void DownLoadControl::watchForStall() {
  if (!rt::Application::exists()) return;
  lastBytes_ = std::chrono::steady_clock::now();
  if (stallWatch_.connected()) return;
  // Looked at on the application's timer, measured in real time.
  stallWatch_ = rt::Application::current().clock().setInterval(500, [this] {
    if (!nowResource || nowResource->loadState != LoadState::Loading) return;
    auto silent = std::chrono::steady_clock::now() - lastBytes_;
    if (silent < std::chrono::milliseconds(stallMs) || nowResource->waitingForNetwork) return;
    nowResource->waitingForNetwork = true;
    itemChanged.emit(*nowResource);
  });
}

void DownLoadControl::bytesArrived() {
  lastBytes_ = std::chrono::steady_clock::now();
  if (nowResource && nowResource->waitingForNetwork) {
    nowResource->waitingForNetwork = false;
    itemChanged.emit(*nowResource);
  }
}

void DownLoadControl::fileArrived(Fetch* fetch, size_t index) {
  fetch->arrived[index] = true;
  if (fetch != current_.get()) return;  // an item further on: taken when it comes up
  bytesArrived();
  bool ended = nowResource->type == ResourceTypeManager::Audio ? loadAudio() : loadPdf();
  if (ended) loadNextResource();
}

void DownLoadControl::fileFailed(Fetch* fetch, size_t index, const std::string& reason) {
  if (index < fetch->failedAt) {
    fetch->failedAt = index;
    fetch->failure = reason;
  }
  if (fetch != current_.get()) return;
  bool ended = nowResource->type == ResourceTypeManager::Audio ? loadAudio() : loadPdf();
  if (ended) loadNextResource();
}

void DownLoadControl::fileProgress(Fetch* fetch, size_t index, uint64_t loaded, uint64_t total) {
  if (fetch != current_.get()) return;
  bytesArrived();
  if (nowResource->type == ResourceTypeManager::Audio) {
    soundProgress(loaded, total);
  } else if (index == static_cast<size_t>(nowImagePoint)) {
    pdfProgress(loaded, total);
  }
}

bool DownLoadControl::loadAudio() {
  if (!current_ || current_->arrived.empty()) {
    audioLoaderIoError("the recording has no address");
    return true;
  }
  if (current_->arrived[0]) {
    audioLoaderComplete();
    return true;
  }
  if (current_->failedAt == 0) {
    audioLoaderIoError(current_->failure);
    return true;
  }
  return false;
}

void DownLoadControl::soundProgress(uint64_t loaded, uint64_t total) {
  if (!nowResource) return;
  const int progress =
      total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(loaded, total) * 100 / total);
  if (progress == nowResource->progress) return;
  nowResource->progress = progress;
  itemChanged.emit(*nowResource);
}

void DownLoadControl::audioLoaderComplete() { finishCurrent(); }

void DownLoadControl::audioLoaderIoError(const std::string& reason) { failCurrent(reason); }

bool DownLoadControl::loadPdf() {
  if (loadNextImage()) {
    if (static_cast<size_t>(nowImagePoint) < current_->failedAt) return false;
    imageLoaderIoError(current_->failure);
    return true;
  }
  imageLoaderComplete();
  return true;
}

bool DownLoadControl::loadNextImage() {
  if (!nowResource || !current_) return false;
  const auto& pages = nowResource->images;
  size_t count = std::min(pages ? pages->size() : 0, current_->arrived.size());
  // Pages are taken in page order: one that arrived early waits for those before it.
  while (static_cast<size_t>(nowImagePoint) < count &&
         current_->arrived[static_cast<size_t>(nowImagePoint)]) {
    if (auto page = (*pages)[static_cast<size_t>(nowImagePoint)]) page->isLoadComplete = true;
    ++nowImagePoint;
    pdfProgress(0, 0);
  }
  if (static_cast<size_t>(nowImagePoint) >= count) {
    nowImage.reset();
    return false;
  }
  nowImage = (*pages)[static_cast<size_t>(nowImagePoint)];
  return true;
}

void DownLoadControl::pdfProgress(uint64_t loaded, uint64_t total) {
  if (!nowResource || !nowResource->images || nowResource->images->empty()) return;
  uint64_t pages = nowResource->images->size();
  uint64_t index = static_cast<uint64_t>(nowImagePoint);
  uint64_t percent = 0;
  if (total == 0) {
    percent = index * 100 / pages;
  } else {
    percent = (index * total + std::min(loaded, total)) * 100 / (pages * total);
  }
  const int progress = static_cast<int>(std::min<uint64_t>(percent, 100));
  if (progress == nowResource->progress) return;
  nowResource->progress = progress;
  itemChanged.emit(*nowResource);
}

void DownLoadControl::imageLoaderComplete() { finishCurrent(); }

void DownLoadControl::imageLoaderIoError(const std::string& reason) {
  nowImagePoint = 0;
  failCurrent(reason);
}

void DownLoadControl::finishCurrent() {
  auto item = nowResource;
  if (!item) return;
  item->waitingForNetwork = false;
  item->loadState = LoadState::Loaded;
  item->progress = 100;
  updateDataBaseState(item);
  erase(activity.prepareResources, item);
  erase(activity.localResources, item);
  activity.localResources.insert(activity.localResources.begin(), item);
  nowResource.reset();
  nowImage.reset();
  nowImagePoint = 0;
  itemChanged.emit(*item);
  listsChanged.emit();
}

void DownLoadControl::failCurrent(const std::string& reason) {
  auto item = nowResource;
  if (!item) return;
  item->waitingForNetwork = false;
  rt::trace("download: " + item->name + " failed: " + reason);
  item->loadState = LoadState::Stopped;
  updateDataBaseState(item);
  nowResource.reset();
  nowImage.reset();
  nowImagePoint = 0;
  itemChanged.emit(*item);
}

}  // namespace quorvia
