#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace rt {

// A file below a folder that is trusted as it stands (the storage folder).
// None of the components of `relative` is followed when it is a symbolic
// link: folders are opened one by one with O_NOFOLLOW, so a link planted on
// the way fails the operation instead of leading outside the folder.
struct FileBelow {
  std::string folder;    // absolute; made when missing
  std::string relative;  // normalised (Files::normalise): no empty, "." or ".." segments
};

// A file being written below a folder: the bytes go to a temporary file beside
// the final name, created exclusively, and the file appears under its name
// only by commit(), whole, after an fsync (and the folder is synced after the
// rename). Dropped without commit(), it removes the temporary file, so a cut
// or failed write leaves nothing under the final name.
class AtomicFile {
 public:
  // Makes the missing folders of `target` and creates its temporary file.
  // Null, with a reason, when a component is a link or not a folder, the
  // temporary name is taken by something other than a plain file, or the
  // file system refuses.
  static std::unique_ptr<AtomicFile> create(const FileBelow& target, std::string* error);
  // The same, but a temporary file left by an earlier attempt (a plain file)
  // is continued: written() is its length, and validator() what was recorded
  // for it. Dropped without commit(), the temporary file stays for the next
  // attempt while keep() holds (discard() ends that).
  static std::unique_ptr<AtomicFile> resume(const FileBelow& target, std::string* error);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends; while durable, the disk starts writing each few megabytes out
  // as they come, so that the sync at the commit has little left to wait for.
  bool write(const void* data, size_t size, std::string* error);
  // Starts the disk's writeback of what is not handed to it yet, without
  // waiting for it (a no-op unless durable).
  void startWriteback();
  // fsync, rename onto the final name, fsync of the folder (unless
  // `syncFolder` is false: then the caller calls syncFolder(), once for a
  // group of files in one folder). Once only.
  bool commit(std::string* error, bool syncFolder = true);
  void syncFolder();
  // Identity of the folder holding the file (device, inode), to group syncs.
  std::pair<uint64_t, uint64_t> folderId() const;
  uint64_t written() const { return written_; }

  // For a resumed file: what identifies the version of the bytes written so
  // far (an ETag or a Last-Modified date), kept in a small file beside the
  // temporary one (its name plus ".tag"); empty when none was recorded.
  const std::string& validator() const { return validator_; }
  bool setValidator(const std::string& validator, std::string* error);
  // Starts the temporary file again from nothing, its validator gone.
  bool restart(std::string* error);
  // Whether the temporary file stays when the file is dropped uncommitted.
  bool keep() const { return keep_; }
  void discard() { keep_ = false; }
  // Free space of the file system holding the file, in bytes.
  std::optional<uint64_t> freeSpace() const;

  // The suffixes of the temporary file and of its validator.
  static constexpr const char* TemporarySuffix = ".part";
  static constexpr const char* ValidatorSuffix = ".part.tag";
  // Whether this process is writing the temporary file at this path below
  // the folder (relative, normalised).
  static bool beingWritten(const FileBelow& temporary);

  // Whether commits sync to the disk (on by default; off only to measure
  // what the syncs cost).
  static void setDurable(bool durable);
  static bool durable();

  // Opens the folder holding `target`'s file (making the missing folders when
  // `make` is set) without following links below `target.folder`; -1 with a
  // reason otherwise. `name` receives the file's own name.
  static int openParent(const FileBelow& target, bool make, std::string* name, std::string* error);

 private:
  AtomicFile() = default;
  static std::unique_ptr<AtomicFile> open(const FileBelow& target, bool resume, std::string* error);
  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
  std::string temporary_;
  std::string writingKey_;  // in the registry of temporary files being written
  uint64_t written_ = 0;
  uint64_t flushed_ = 0;  // bytes handed to the disk's writeback so far
  bool committed_ = false;
  bool keep_ = false;
  bool keepable_ = false;  // opened by resume()
  std::string validator_;
};

}  // namespace rt
