#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/event/Connection.h"
#include "runtime/io/AtomicFile.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {

class Activity;
class Resource;
class Image;
class Teacher;

// The download manager: a queue of courseware items worked through one item at
// a time (a deck page by page), and the watch on the active network that queues
// the pending courseware when Wi-Fi comes up. Whoever shows an item hears of
// its changes through the signals below (the courseware controller passes
// them on to the views).
//
// Load states: NotLoaded not queued, Waiting, Loading (never stored), Stopped
// (stopped or failed; stored only after a failure), Loaded.
class DownLoadControl {
 public:
  // Detects the network and starts watching it. Dropping the manager abandons
  // the running transfer and ends the watch.
  explicit DownLoadControl(Activity& activity);
  ~DownLoadControl();
  DownLoadControl(const DownLoadControl&) = delete;
  DownLoadControl& operator=(const DownLoadControl&) = delete;

  // Queues the item (load state 1, stored) and starts the queue when it is idle.
  // The item being downloaded is left alone, and an item already waiting in the
  // queue is not added a second time.
  void addResource(const std::shared_ptr<Resource>& resource);
  // Stops and unqueues the item; its load state becomes 3 in the record only.
  void deleteResource(const std::shared_ptr<Resource>& resource);
  // Abandons the current transfer (after a log-out) and goes on with the queue,
  // whose items are then dropped because nobody is signed in.
  void stopDownLoad();
  // Wi-Fi came up: queues the prepare list, then whatever the upcoming lessons
  // still miss (recordings, then the decks of their courses).
  void wifiOpen();
  // The network changed: follows the active interface, and calls wifiOpen when
  // Wi-Fi has become active.
  void networkInfoNetworkChange();

  // Path below the documents directory where the file of an address is stored:
  // the storage folder, then the address without its "http://" or "https://",
  // its empty and "." segments dropped. Unset for other addresses and for any
  // whose path would leave the storage folder (".." segments, also
  // percent-encoded, backslashes, absolute paths, NUL) or lie in the database
  // folder (any letter case), also once decoded.
  static std::optional<std::string> storagePath(const std::string& url);
  // The same file as a path below the storage folder, for writing and removing
  // it without following links (rt::AtomicFile, rt::Files::removeBelow).
  static std::optional<rt::FileBelow> storageFile(const std::string& url);
  // Fetches and stores a teacher's portrait unless it is stored already or
  // there is none. Runs outside the download queue, whatever the network; on
  // success the record's flag is set, here and in teacherTable, and
  // portraitLoaded tells of it.
  void loadPortrait(const std::shared_ptr<Teacher>& teacher);
  // Path of the portrait below the documents directory: the storage folder,
  // then the address without its scheme and slashes ("" when it has none).
  static std::string portraitPath(const Teacher& teacher);

  // Writes a downloaded file at the storage path of the address. The file
  // appears under its name only whole. False, with a trace, when the address
  // has no safe storage path or the file cannot be written.
  static bool storeFile(const std::string& url, const std::vector<uint8_t>& bytes);
  // Whether every file of the item is already in storage: the recording, or
  // each page of a deck (one page at least). A file appears under its name
  // only whole, so one that is there is complete.
  static bool isOnDisk(const Resource& resource);
  // The most bytes a downloaded file may hold, for the size the feed
  // announced (in kilobytes): four times that and a megabyte; 0 (no bound of
  // its own) when none was announced.
  static uint64_t fileBound(int announcedKilobytes);
  // Removes the partial files (of transfers cut by a crash or a stop) that no
  // file address of the database claims any more; those of known addresses
  // stay, to be continued. Called after a sign-in's import.
  static void removeUnclaimedPartials();
  // Removes what a cut transfer of the address left (its partial file and
  // that file's version), as the deletion of the item's files does.
  static void removePartial(const std::string& url);

  // An item's loadState, progress or waitingForNetwork changed.
  rt::Signal<const Resource&> itemChanged;
  // An item joined or left the prepare list or the local list.
  rt::Signal<> listsChanged;
  // A teacher's portrait is stored (isLoadComplete is set).
  rt::Signal<const Teacher&> portraitLoaded;

  // The queue, first in first out.
  std::vector<std::shared_ptr<Resource>> proLoads;
  // The item being downloaded, the page being downloaded, and the index of that
  // page in the current deck (0 between decks).
  std::shared_ptr<Resource> nowResource;
  std::shared_ptr<Image> nowImage;
  int nowImagePoint = 0;
  // The queue is being worked through.
  bool isLoading = false;

  // How long a transfer may receive nothing before its row says it waits for
  // the network.
  // Measured in real time, as the transport's own limits are: the network
  // does not follow the application's clock (a headless run's clock races
  // ahead of it). Tests shorten it.
  static inline int64_t stallMs = 10000;

 private:
  // An item handed to the HTTP layer: one transfer per file (a recording's
  // one, a deck's pages in page order) on the manager's lane, which runs them
  // one after another, and what has arrived of them. Dropping it cancels them.
  struct Fetch {
    std::shared_ptr<Resource> item;
    std::vector<std::unique_ptr<rt::HttpTransfer>> transfers;
    std::vector<bool> arrived;   // per file
    size_t failedAt = SIZE_MAX;  // the first file that failed or has no safe path
    std::string failure;
  };

  void detectNetwork();
  void startLoad();
  // Takes the next item off the queue and works on it; items that end at once
  // (dropped, a deck without pages, a failure known beforehand) are handled in
  // its loop.
  void loadNextResource();
  // The current item, a recording or a deck, under way: what has arrived is
  // taken in order; true when the item has thereby ended.
  bool loadAudio();
  bool loadPdf();
  // Advances over the pages of the current deck that are stored, in page
  // order; false when the deck has no page left.
  bool loadNextImage();
  void soundProgress(uint64_t loaded, uint64_t total);
  void pdfProgress(uint64_t loaded, uint64_t total);
  void audioLoaderComplete();
  void audioLoaderIoError(const std::string& reason);
  void imageLoaderComplete();
  void imageLoaderIoError(const std::string& reason);
  void updateDataBaseState(const std::shared_ptr<Resource>& resource);
  // The current item is stored whole: state 9, to the front of the local list.
  void finishCurrent();
  // The current item failed: state 3 (stored).
  void failCurrent(const std::string& reason);
  // Leaves the current item where it is (its transfers cancelled) and goes on.
  void abandonCurrent();

  // Hands the item's files to the HTTP layer.
  std::unique_ptr<Fetch> request(const std::shared_ptr<Resource>& item);
  // Hands the items that come next in the queue to the HTTP layer ahead of
  // time, so that they flow without a frame between them.
  void fillAhead();
  void fileArrived(Fetch* fetch, size_t index);
  void fileFailed(Fetch* fetch, size_t index, const std::string& reason);
  void fileProgress(Fetch* fetch, size_t index, uint64_t loaded, uint64_t total);

  // The current item has received nothing for stallMs: waitingForNetwork.
  void watchForStall();
  void bytesArrived();

  Activity& activity;
  // Held by the portrait transfers' callbacks, which the teacher records own
  // and which may outlive the manager.
  std::shared_ptr<DownLoadControl*> self_ = std::make_shared<DownLoadControl*>(this);
  rt::Connection networkWatch_;
  rt::Connection stallWatch_;
  std::chrono::steady_clock::time_point lastBytes_;
  // Wi-Fi was active at the last look at the interfaces.
  bool wifiActive_ = false;
  // The transfers of the current item, and of the items after it in the queue
  // (ahead_[i] belongs to proLoads[i]).
  std::unique_ptr<Fetch> current_;
  std::deque<std::unique_ptr<Fetch>> ahead_;
  uint64_t lane_ = 0;
};

}  // namespace quorvia
