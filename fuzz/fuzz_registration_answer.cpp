// The registration answers: the form shows the message for whatever the
// service answered.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzApp.h"
#include "runtime/display/Stage.h"
#include "view/registerViewPanel/ContentPanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorvia::registerViewPanel::ContentPanel;
  auto& h = quorvia::fuzz::app();
  static std::shared_ptr<ContentPanel> form = [&h] {
    auto f = h.stage().add(rt::make<ContentPanel>(640, 1000));
    h.step();
    return f;
  }();
  std::string answer(reinterpret_cast<const char*>(data), size);
  ContentPanel::messageFor(answer);
  form->registerComplete(answer);
  h.step();
  form->messageField->textWidth();
  form->reset();
  return 0;
}
