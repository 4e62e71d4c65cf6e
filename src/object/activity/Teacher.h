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
  // The portrait transfer while it runs (DownLoadControl::loadPortrait); the
  // record owns it, so its callbacks never outlive the record.
  std::shared_ptr<rt::HttpTransfer> transfer;
};

}  // namespace quorvia
