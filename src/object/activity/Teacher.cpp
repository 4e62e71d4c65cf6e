#include "object/activity/Teacher.h"

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/net/HttpClient.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"

namespace quorvia {

std::string Teacher::imagePath() const {
  // The address without its scheme: a folder named after the host, then the path.
  return DownLoadControl::storagePath(iconUrl).value_or(std::string());
}

void Teacher::loadImage() {
  if (isLoadComplete || iconUrl.empty()) return;
  if (transfer && !transfer->finished()) return;  // one fetch per record at a time
  if (!rt::Application::exists()) return;
  std::weak_ptr<Teacher> self = weak_from_this();
  const std::string url = iconUrl;
  const int teacherId = id;
  rt::HttpCallbacks callbacks;
  callbacks.onComplete = [self, url, teacherId](std::vector<uint8_t> body) {
    if (!DownLoadControl::storeFile(url, body)) return;  // traced; tried again at the next load
    if (auto teacher = self.lock()) teacher->isLoadComplete = true;
    DataBaseControl::getInstance().updateTeacherLoadComplete(teacherId);
  };
  callbacks.onError = [url](std::string reason) {
    rt::trace("portrait: " + rt::HttpClient::traceableUrl(url) + ": " + reason);
  };
  transfer = rt::Application::current().http().download(url, std::move(callbacks));
}

}  // namespace quorvia
