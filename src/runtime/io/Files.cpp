/*
 * Reads, writes, moves and removes whole files, either at absolute paths, below one root folder,
 * or below a folder named in a FileBelow. Root-based members pass their argument through
 * resolve(), which checks the text of the path and prefixes the root, and the reads and writes
 * among them then hand over to the static absolute-path functions. The FileBelow functions go
 * through AtomicFile instead, which opens the folders one by one. Both kinds of write fill a
 * temporary file first and rename it last, and AtomicFile::durable() decides whether they sync.
 * Failures come back as false or nullopt, with a reason where the caller passed a string for it.
 */
#include "runtime/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace rt {

namespace fs = std::filesystem;

// Trailing slashes go because resolve() adds its own; a root of "/" alone is kept.
Files::Files(std::string documentsDirectory) : root_(std::move(documentsDirectory)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Only a whole ".." segment is refused: "a/../b" fails while "a..b" passes. Empty and "." segments
// pass too, since nothing is rewritten here; normalise() does that.
bool Files::isSafeRelative(const std::string& relative) {
  if (relative.empty() || relative[0] == '/') return false;
  if (relative.find('\\') != std::string::npos) return false;
  if (relative.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string seg = relative.substr(start, end - start);
    if (seg == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> Files::resolve(const std::string& relative) const {
  if (!isSafeRelative(relative)) return std::nullopt;
  return root_ + "/" + relative;
}

bool Files::exists(const std::string& relative) const {
  auto p = resolve(relative);
  std::error_code ec;
  return p && fs::exists(*p, ec);
}

// The new name stays in the same folder, so the rename never has to cross file systems.
std::optional<std::string> Files::moveAside(const std::string& path, std::string* error,
                                            bool copy) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 15 characters and its terminator, well within the buffer.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = path + ".corrupt-" + stamp;
  std::string target = base;
  std::error_code ec;
  // symlink_status looks at the name itself, so a dangling link counts as taken too; rename would
  // otherwise replace it. The names tried are the base, then base-2, base-3 and so on.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = base + "-" + std::to_string(n);
  }
  if (copy) {
    fs::copy_file(path, target, ec);
    if (ec) {
      if (error) *error = "copy " + path + " to " + target + ": " + ec.message();
      return std::nullopt;
    }
    return target;
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    if (error) *error = "rename " + path + " to " + target + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return target;
}

// An empty file gives an empty vector, which differs from the nullopt of a failed open or read.
std::optional<std::vector<uint8_t>> Files::readAbsolute(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> Files::read(const std::string& relative) const {
  auto p = resolve(relative);
  if (!p) return std::nullopt;
  std::error_code ec;
  // Folders and devices are turned away before the open.
  if (!fs::is_regular_file(*p, ec)) return std::nullopt;
  return readAbsolute(*p);
}

std::optional<std::string> Files::readText(const std::string& relative) const {
  auto bytes = read(relative);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Files::writeAbsolute(const std::string& path, const uint8_t* data, size_t size,
                          std::string* error, unsigned mode) {
  std::error_code ec;
  fs::path target(path);
  // A failure here is not checked by itself: the open below then fails and gives the reason.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Beside the target, so that the rename stays within one file system and replaces the old file
  // in one step.
  std::string tmp = path + ".part";
  // A leftover temporary file is emptied and reused; `mode` counts only when the file is created,
  // less the process's umask.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    if (error) *error = tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = path + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the rename: after a power cut the name holds the old bytes
  // or the new ones, never an empty file.
  bool synced = !AtomicFile::durable() || ::fsync(fd) == 0;
  // Kept because close may overwrite errno before the message is built.
  int syncError = errno;
  // close comes first in the condition so that the descriptor is released even when the sync
  // failed.
  if (::close(fd) != 0 || !synced) {
    if (!synced) errno = syncError;
    if (error) *error = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename is an entry in the folder, so the folder needs its own sync to keep it through a
  // power cut. A bare file name lies in the current folder.
  std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (AtomicFile::durable()) ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// For example "a//./b/" becomes "a/b", while "./" has nothing left and gives nullopt.
std::optional<std::string> Files::normalise(const std::string& relative) {
  if (relative.empty() || relative[0] == '/') return std::nullopt;
  if (relative.find('\\') != std::string::npos) return std::nullopt;
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  std::string out;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string seg = relative.substr(start, end - start);
    // Advanced before the `continue` below, or a skipped segment would be read again forever.
    start = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += seg;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool Files::writeBelow(const FileBelow& target, const uint8_t* data, size_t size,
                       std::string* error) {
  auto file = AtomicFile::create(target, error);
  // When a step fails, the later ones are not run, and dropping the uncommitted file removes its
  // temporary.
  return file && file->write(data, size, error) && file->commit(error);
}

bool Files::removeBelow(const FileBelow& target, std::string* error) {
  std::string name;
  // Opened without making folders: a removal must not create the path it looks for.
  int dir = AtomicFile::openParent(target, false, &name, error);
  if (dir < 0) {
    // A missing folder on the way: the file is not there either.
    return errno == ENOENT;
  }
  // Without AT_REMOVEDIR, unlinkat refuses a folder.
  bool gone = ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
  if (!gone && error) *error = name + ": " + std::strerror(errno);
  if (gone && AtomicFile::durable()) ::fsync(dir);
  ::close(dir);
  return gone;
}

bool Files::write(const std::string& relative, const std::vector<uint8_t>& bytes,
                  std::string* error) const {
  auto p = resolve(relative);
  if (!p) {
    if (error) *error = "path leaves the documents directory: " + relative;
    return false;
  }
  return writeAbsolute(*p, bytes.data(), bytes.size(), error);
}

bool Files::write(const std::string& relative, const std::string& text, std::string* error) const {
  auto p = resolve(relative);
  if (!p) {
    if (error) *error = "path leaves the documents directory: " + relative;
    return false;
  }
  return writeAbsolute(*p, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

bool Files::remove(const std::string& relative) const {
  auto p = resolve(relative);
  std::error_code ec;
  // Unlike removeBelow(), this is false when nothing was there to remove.
  return p && fs::remove(*p, ec);
}

bool Files::makeDirectories(const std::string& relative) const {
  // An empty path means the root itself, which resolve() would refuse.
  auto p = relative.empty() ? std::optional<std::string>(root_) : resolve(relative);
  if (!p) return false;
  std::error_code ec;
  fs::create_directories(*p, ec);
  // Asked separately because create_directories returns false for a folder that already exists.
  return fs::is_directory(*p, ec);
}

std::optional<uint64_t> Files::size(const std::string& relative) const {
  auto p = resolve(relative);
  if (!p) return std::nullopt;
  std::error_code ec;
  auto s = fs::file_size(*p, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(s);
}

std::vector<std::string> Files::partialFilesBelow(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  // An error while stepping ends the walk, and what was found so far is returned.
  for (; !ec && it != end; it.increment(ec)) {
    // Folder links are not followed by the walk; file links are skipped here.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    bool partial =
        name.ends_with(AtomicFile::TemporarySuffix) || name.ends_with(AtomicFile::ValidatorSuffix);
    if (!partial) continue;
    std::string relative = it->path().lexically_relative(folder).string();
    std::string temporary = relative;
    // Writes are registered under the temporary file's name, so "a.png.part.tag" is looked up as
    // "a.png.part"; a validator is thus left out together with the part it belongs to.
    if (temporary.ends_with(".tag")) temporary.resize(temporary.size() - 4);
    if (AtomicFile::beingWritten({folder, temporary})) continue;
    out.push_back(std::move(relative));
  }
  return out;
}

}  // namespace rt
