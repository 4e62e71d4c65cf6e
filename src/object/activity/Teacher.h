#pragma once

#include <memory>
#include <string>

#include "runtime/event/Connection.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {

// A teacher; lessons with the same teacher id share one record.
class Teacher : public std::enable_shared_from_this<Teacher> {
 public:
  Teacher() = default;

  int id = 0;
  std::string name;
  // Address of the portrait image; empty when there is none.
  std::string iconUrl;
  // The portrait is stored in the storage folder and can be shown from there.
  bool isLoadComplete = false;
  // The portrait transfer while it runs.
  std::shared_ptr<rt::HttpTransfer> transfer;

  // Fetches and stores the portrait unless it is stored already or there is
  // none. Runs outside the download queue, whatever the network; on success the
  // flag is set here and in teacherTable. The record must be held by a shared_ptr.
  void loadImage();

  // Path of the portrait below the documents directory: the storage folder,
  // then the address without its scheme and slashes.
  std::string imagePath() const;
};

}  // namespace quorvia
