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
  const std::string url = iconUrl;
  auto file = DownLoadControl::storageFile(url);
  if (!file) {
    // Never requested: its file would land outside the storage folder or in the database's.
    rt::trace("portrait: " + rt::HttpClient::traceableUrl(url) +
              " has no storage path inside the storage folder");
    return;
  }
  const int teacherId = id;
  rt::HttpCallbacks callbacks;
  // The record owns the transfer, so the callbacks never outlive it.
  callbacks.onComplete = [this, teacherId](std::vector<uint8_t>) {
    isLoadComplete = true;
    DataBaseControl::getInstance().updateTeacherLoadComplete(teacherId);
  };
  callbacks.onError = [url](std::string reason) {
    rt::trace("portrait: " + rt::HttpClient::traceableUrl(url) + ": " + reason);
  };
  transfer = rt::Application::current().http().download(url, {.file = *file}, std::move(callbacks));
}

}  // namespace quorvia
