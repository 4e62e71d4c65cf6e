// The registration answers: the form shows the message for whatever the
// service answered, and that message is checked against a small model of the
// answers written apart from the form's own reading of them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzApp.h"
#include "object/Activity.h"
#include "runtime/display/Stage.h"
#include "view/registerViewPanel/ContentPanel.h"

namespace {

// What the student sees for an answer: the success view (empty message), or
// the message in the form.
struct Expected {
  bool success = false;
  std::string message;
};

Expected model(const std::string& answer) {
  using quorvia::registerViewPanel::ContentPanel;
  const std::string ws = " \t\n\r\v\f";
  const size_t b = answer.find_first_not_of(ws);
  const std::string code = b == std::string::npos
                               ? std::string()
                               : answer.substr(b, answer.find_last_not_of(ws) - b + 1);
  std::string lower = code;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A page, several lines, nothing or too much: a plain failure.
  bool page = code.empty() || code.size() > ContentPanel::MaxAnswerBytes ||
              code.find('\n') != std::string::npos || code.find('\r') != std::string::npos ||
              code[0] == '<';
  for (const char* tag : {"<html", "<!doctype", "<body", "<head", "<?xml"})
    page = page || lower.find(tag) != std::string::npos;
  if (page) return {false, ContentPanel::FailedMessage};
  if (code == "0") return {true, ""};
  if (code == "-1") return {false, "您已经注册过，可以直接登录。"};
  if (code == "-3") return {false, "你是从哪里访问本页的呀？"};
  if (code == "-4") return {false, "授权已经过期。请退出页面后重新进入!"};
  if (code == "-5") return {false, "提交数据有误!"};
  return {false, code};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorvia::registerViewPanel::ContentPanel;
  auto& h = quorvia::fuzz::app();
  static quorvia::Activity activity;
  static std::shared_ptr<ContentPanel> form = [&h] {
    auto f = h.stage().add(rt::make<ContentPanel>(activity, 640, 1000));
    h.step();
    return f;
  }();
  std::string answer(reinterpret_cast<const char*>(data), size);
  const Expected want = model(answer);
  if (ContentPanel::messageFor(answer) != want.message) __builtin_trap();
  form->registerComplete(answer);
  h.step();
  if (form->successView->visible != want.success) __builtin_trap();
  if (!want.success && (!form->messageField->visible || form->messageField->text != want.message))
    __builtin_trap();
  form->messageField->textWidth();
  form->reset();
  return 0;
}
