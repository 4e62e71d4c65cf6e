/*
 * Keeps JSON records as lines of text files in one folder: append adds a line, read parses a file
 * back. Both hold the same mutex, so a reader using this object never meets a line half written.
 */
#include "service/RecordStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace quorvia::service {

RecordStore::RecordStore(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

bool RecordStore::append(const std::string& file, const nlohmann::json& record) {
  // Invalid UTF-8 from a client is replaced rather than refused.
  std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  const std::filesystem::path path = dataDir_ / file;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "quorvia-service: cannot open %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  size_t done = 0;
  // write may take only part of the line, so each round goes on from `done`; after EINTR nothing
  // was written and the same rest is tried again.
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "quorvia-service: cannot write %s: %s\n", path.c_str(),
                   std::strerror(errno));
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

std::vector<nlohmann::json> RecordStore::read(const std::string& file) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<nlohmann::json> out;
  std::ifstream in(dataDir_ / file);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions off, a broken line parses to a discarded value, which is no object. A file
    // that does not open gives an empty list.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) out.push_back(std::move(j));
  }
  return out;
}

}  // namespace quorvia::service
