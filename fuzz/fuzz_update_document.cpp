// The update document: the root panel reads the service's answer to the
// update check and may show the new-version notice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzApp.h"
#include "QuorviaForAndroid.h"
#include "runtime/display/Stage.h"
#include "view/UpdatePanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& h = quorvia::fuzz::app();
  static std::shared_ptr<quorvia::QuorviaForAndroid> root = [&h] {
    auto r = h.stage().add(rt::make<quorvia::QuorviaForAndroid>());
    h.step(30);  // start-up
    return r;
  }();
  root->getVersionURLLoaderComplete(std::string(reinterpret_cast<const char*>(data), size));
  h.step();
  if (root->updatePanel && root->updatePanel->visible) {
    root->updatePanel->changeState(0);
    h.step(12);
  }
  return 0;
}
