#include "object/activity/Teacher.h"

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "runtime/net/HttpClient.h"
#include "util/DataBaseControl.h"

namespace quorvia {

std::string Teacher::imagePath() const {
  // "http://" is seven characters: the file lands in a folder named after the host.
  if (iconUrl.size() <= 7) return {};
  return Activity::basePath + iconUrl.substr(7);
}

void Teacher::loadImage() {
  if (isLoadComplete || iconUrl.empty()) return;
  if (transfer && !transfer->finished()) return;  // one fetch per teacher at a time
  const std::string path = imagePath();
  if (path.empty() || !rt::Files::isSafeRelative(path)) {
    rt::trace("Teacher: portrait address not usable for teacher " + std::to_string(id));
    return;
  }
  std::weak_ptr<Teacher> weak = weak_from_this();
  if (weak.expired()) {
    rt::trace("Teacher: portrait fetch needs a shared teacher record");
    return;
  }
  rt::HttpCallbacks callbacks;
  callbacks.onComplete = [weak, path](std::vector<uint8_t> bytes) {
    auto self = weak.lock();
    if (!self) return;
    std::string error;
    if (!rt::Application::current().files().write(path, bytes, &error)) {
      rt::trace("Teacher: cannot store the portrait: " + error);
      return;
    }
    self->isLoadComplete = true;
    DataBaseControl::getInstance().updateTeacherLoadComplete(self->id);
  };
  callbacks.onError = [weak](std::string reason) {
    auto self = weak.lock();
    if (!self) return;
    rt::trace("Teacher: portrait fetch failed: " + reason);
  };
  transfer = rt::Application::current().http().download(iconUrl, std::move(callbacks));
}

}  // namespace quorvia
