/*
 * Writes a file so that its final name shows either the old content or the complete new one. Data
 * goes to a temporary file in the same folder, and commit() syncs it, closes it and renames it
 * over the target. The folder is held open as a descriptor and later steps name entries relative
 * to it, so they stay in that folder even if its path changes. A resumable file can outlive its
 * object together with a small validator file, and a later resume() continues at its end. A
 * process-wide registry lets one object at a time write a given temporary file.
 */
#include "runtime/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace rt {

namespace {

// Shared by the whole process. While false, commit(), folder syncs and early writeback skip their
// disk flushes, but the rename still happens.
std::atomic<bool> g_durable{true};

// The temporary files this process is writing, by folder and name. A second
// writer of the same file fails instead of replacing the first one's
// temporary file, whose rename would then publish a part of the second one.
std::mutex g_writingMutex;
// A key enters in open() and leaves in the destructor, so the claim lasts as long as the object,
// even after commit().
std::set<std::string> g_writing;
// How much is written before its writeback is started.
constexpr uint64_t kWritebackBytes = 4 << 20;

// Reads errno, so call it before any other system call can overwrite the value.
std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Keeps empty parts so that plainSegment can reject them: "a//b" gives "a", "", "b", and "a/"
// gives "a", "". The result has at least one element even for empty input, which makes
// parts.back() in openParent valid.
std::vector<std::string> segments(const std::string& relative) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    out.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// An embedded NUL is refused because c_str() would end there and the system would see a shorter
// name than the one checked.
bool plainSegment(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('\0') == std::string::npos &&
         s.find('\\') == std::string::npos;
}

// Why a component could not be opened as a folder: a link or another kind of
// file is named as such, so that a planted link shows in the trace.
std::string notAFolder(int parent, const std::string& segment) {
  struct stat st {};
  // Looks at the entry itself, not at a link's target, or a link to a folder would pass as a
  // folder here. A real folder falls through to the errno text.
  if (::fstatat(parent, segment.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link on the way: " + segment;
    if (!S_ISDIR(st.st_mode)) return "not a folder: " + segment;
  }
  return reason(segment);
}

void syncFolderFd(int fd) {
  if (g_durable.load(std::memory_order_relaxed)) ::fsync(fd);
}

}  // namespace

void AtomicFile::setDurable(bool durable) { g_durable = durable; }
bool AtomicFile::durable() { return g_durable; }

// Walks down one component at a time and returns a descriptor that the caller must close, or -1.
// For "a/b/c" it opens a, then b, returns b's descriptor and sets name to "c"; the last part
// itself is neither opened nor checked on disk.
int AtomicFile::openParent(const FileBelow& target, bool make, std::string* name,
                           std::string* error) {
  if (target.folder.empty() || target.folder[0] != '/') {
    setError(error, "not an absolute folder: " + target.folder);
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> parts = segments(target.relative);
  for (const auto& s : parts) {
    if (!plainSegment(s)) {
      setError(error, "not a normalised path below the folder: " + target.relative);
      errno = EINVAL;
      return -1;
    }
  }
  // An error here is not reported on its own, since the open below fails and gives the reason.
  if (make) {
    std::error_code ec;
    std::filesystem::create_directories(target.folder, ec);
  }
  // The folder itself is trusted as it stands (it may be reached through a link).
  int fd = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, reason(target.folder));
    return -1;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& s = parts[i];
    // O_NOFOLLOW covers just the last component of a path, so opening each level separately is
    // what refuses a link anywhere below the folder.
    int next = ::openat(fd, s.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
      if (::mkdirat(fd, s.c_str(), 0755) == 0) {
        syncFolderFd(fd);  // the new folder's entry survives a power cut too
      } else if (errno != EEXIST) {
        setError(error, reason(s));
        ::close(fd);
        return -1;
      }
      next = ::openat(fd, s.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      setError(error, notAFolder(fd, s));
      ::close(fd);
      return -1;
    }
    ::close(fd);
    fd = next;
  }
  if (name) *name = parts.back();
  return fd;
}

std::unique_ptr<AtomicFile> AtomicFile::create(const FileBelow& target, std::string* error) {
  return open(target, false, error);
}

std::unique_ptr<AtomicFile> AtomicFile::resume(const FileBelow& target, std::string* error) {
  return open(target, true, error);
}

namespace {

// Device and inode identify the folder, so two different paths to it give the same key.
std::string registryKey(std::pair<uint64_t, uint64_t> folder, const std::string& temporary) {
  return std::to_string(folder.first) + ":" + std::to_string(folder.second) + "/" + temporary;
}

// A small file below the folder fd read whole, without following a link.
std::string readSmall(int folder, const std::string& name) {
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[1024];
  // At most 1024 bytes are returned; a missing, unreadable or empty file all give an empty string.
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::open(const FileBelow& target, bool resume,
                                             std::string* error) {
  std::unique_ptr<AtomicFile> file(new AtomicFile());
  file->folder_ = openParent(target, true, &file->name_, error);
  if (file->folder_ < 0) return nullptr;
  file->temporary_ = file->name_ + TemporarySuffix;
  const char* tmp = file->temporary_.c_str();
  std::string key = registryKey(file->folderId(), file->temporary_);
  {
    std::lock_guard lock(g_writingMutex);
    if (!g_writing.insert(key).second) {
      setError(error, "the file is being written by another transfer: " + file->name_);
      file->temporary_.clear();  // not ours: never removed
      return nullptr;
    }
  }
  // Set only once the claim succeeded. The destructor erases this key, so a refused second writer
  // must not carry it, or it would release the first writer's claim.
  file->writingKey_ = std::move(key);
  if (resume) {
    file->fd_ = ::openat(file->folder_, tmp, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat st {};
    // The seek also places the offset at the end, so the next write appends to what an earlier run
    // left.
    if (file->fd_ >= 0 && ::fstat(file->fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        ::lseek(file->fd_, 0, SEEK_END) == st.st_size) {
      file->written_ = file->flushed_ = static_cast<uint64_t>(st.st_size);
      if (file->written_ > 0)
        file->validator_ = readSmall(file->folder_, file->name_ + ValidatorSuffix);
      file->keep_ = file->keepable_ = true;
      return file;
    }
    // Not a plain file we may continue (a link fails O_NOFOLLOW): as below.
    if (file->fd_ >= 0) ::close(file->fd_);
    file->fd_ = -1;
    if (errno != ELOOP) errno = EEXIST;
  }
  // The first attempt may meet a leftover file and unlink it, and the second then creates a fresh
  // one. O_EXCL ensures that the opened file is newly made.
  for (int attempt = 0; attempt < 2; ++attempt) {
    file->fd_ =
        ::openat(file->folder_, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file->fd_ >= 0) {
      file->keep_ = file->keepable_ = resume;
      return file;
    }
    if (errno != EEXIST) break;
    // A plain file left by an earlier run that was cut off (nobody here writes
    // it) is replaced; a link or anything else at the temporary name fails.
    struct stat st {};
    if (::fstatat(file->folder_, tmp, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      setError(error, "the temporary name is taken by a link or a folder: " + file->temporary_);
      file->temporary_.clear();  // not ours: never removed
      return nullptr;
    }
    ::unlinkat(file->folder_, tmp, 0);
  }
  setError(error, reason(file->temporary_));
  file->temporary_.clear();
  return nullptr;
}

// Expects the path of the temporary file, not the final one, because that is the name in the
// registry. Creates no folders, and a folder that cannot be opened counts as not being written.
bool AtomicFile::beingWritten(const FileBelow& temporary) {
  std::string name;
  int folder = openParent(temporary, false, &name, nullptr);
  if (folder < 0) return false;
  struct stat st {};
  bool found = false;
  if (::fstat(folder, &st) == 0) {
    std::string key =
        registryKey({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}, name);
    std::lock_guard lock(g_writingMutex);
    found = g_writing.count(key) > 0;
  }
  ::close(folder);
  return found;
}

// The tag file sits beside the target and an empty validator removes it. An unchanged value
// returns early without touching the disk.
bool AtomicFile::setValidator(const std::string& validator, std::string* error) {
  if (validator == validator_) return true;
  validator_ = validator;
  const std::string tag = name_ + ValidatorSuffix;
  if (validator.empty()) {
    ::unlinkat(folder_, tag.c_str(), 0);
    return true;
  }
  // Replaced whole through a temporary name, never written through a link.
  const std::string next = tag + ".new";
  ::unlinkat(folder_, next.c_str(), 0);
  int fd =
      ::openat(folder_, next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    setError(error, reason(next));
    return false;
  }
  bool ok =
      ::write(fd, validator.data(), validator.size()) == static_cast<ssize_t>(validator.size());
  ::close(fd);
  if (!ok || ::renameat(folder_, next.c_str(), folder_, tag.c_str()) != 0) {
    setError(error, reason(tag));
    ::unlinkat(folder_, next.c_str(), 0);
    return false;
  }
  return true;
}

bool AtomicFile::restart(std::string* error) {
  if (fd_ < 0) {
    setError(error, "the file is closed");
    return false;
  }
  // Truncating does not move the offset; without the seek the next write would leave a gap of
  // zeros at the start.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    setError(error, reason(name_));
    return false;
  }
  // Both counters go back together, since write() subtracts flushed_ from written_ and both are
  // unsigned.
  written_ = flushed_ = 0;
  return setValidator({}, error);
}

std::optional<uint64_t> AtomicFile::freeSpace() const {
  struct statvfs vfs {};
  if (fd_ < 0 || ::fstatvfs(fd_, &vfs) != 0) return std::nullopt;
  // Counts the blocks available to unprivileged users: 1000 blocks of 4096 bytes give 4096000. The
  // cast comes first so that the product is computed in 64 bits.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// The registry key is released last. Were it released before the unlink, a new writer could claim
// the name and have its fresh temporary file deleted here.
AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !keep_ && folder_ >= 0 && !temporary_.empty()) {
    ::unlinkat(folder_, temporary_.c_str(), 0);
    if (keepable_) ::unlinkat(folder_, (name_ + ValidatorSuffix).c_str(), 0);
  }
  if (folder_ >= 0) ::close(folder_);
  if (!writingKey_.empty()) {
    std::lock_guard lock(g_writingMutex);
    g_writing.erase(writingKey_);
  }
}

bool AtomicFile::write(const void* data, size_t size, std::string* error) {
  if (fd_ < 0) {
    setError(error, "the file is closed");
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  // The system may accept only part of the data, so the loop goes on from where it stopped and
  // retries after a signal.
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      setError(error, reason(name_));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  written_ += size;
  // With writes of 3 MiB, the first leaves 3 MiB pending and the second makes 6 MiB, which passes
  // the 4 MiB limit and starts writeback for all 6.
  if (written_ - flushed_ >= kWritebackBytes) startWriteback();
  return true;
}

// Starts writing dirty pages without waiting for them to finish, which leaves less for the fsync
// in commit(). It gives no durability by itself.
void AtomicFile::startWriteback() {
#ifdef __linux__
  if (!g_durable || fd_ < 0 || written_ == flushed_) return;
  ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                    SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
#endif
}

bool AtomicFile::commit(std::string* error, bool syncFolder) {
  if (fd_ < 0 || committed_) {
    setError(error, "the file is closed");
    return false;
  }
  // Must come before the rename, or a power cut could leave the final name pointing at data that
  // never reached the disk.
  if (g_durable && ::fsync(fd_) != 0) {
    setError(error, reason(name_));
    return false;
  }
  int fd = fd_;
  // Cleared before closing so that the destructor cannot close the same descriptor again. From
  // here on a failed commit cannot be repeated on this object.
  fd_ = -1;
  if (::close(fd) != 0) {
    setError(error, reason(name_));
    return false;
  }
  // renameat replaces whatever entry has the final name (a link included)
  // without following it.
  if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    setError(error, reason(name_));
    return false;
  }
  committed_ = true;
  // Removed only after the rename; if that fails, the validator stays beside the partial file.
  if (keepable_) ::unlinkat(folder_, (name_ + ValidatorSuffix).c_str(), 0);
  // The rename survives a power cut for certain only once the folder is synced; passing false
  // leaves that to a later syncFolder() call.
  if (syncFolder) this->syncFolder();
  return true;
}

void AtomicFile::syncFolder() {
  if (folder_ >= 0) syncFolderFd(folder_);
}

std::pair<uint64_t, uint64_t> AtomicFile::folderId() const {
  struct stat st {};
  // {0, 0} stands for a folder that is not open or cannot be queried.
  if (folder_ < 0 || ::fstat(folder_, &st) != 0) return {0, 0};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace rt
