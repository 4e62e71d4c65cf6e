#pragma once

#include <string>

#include "runtime/display/Graphics.h"

namespace quorvia::loginPanel {

// The sign-in form of the login view and the sign-in behind it.
class ContentPanel : public rt::Sprite {
 public:
  ContentPanel(int showWidth, int showHeight);

  int showWidth = 0;
  int showHeight = 0;
  std::string lastName = "请输入您的用户名";
  std::string lastPassword = "请输入密码";

  // Refreshes the fields from the state.
  void setUI();
  void hideLoadingIndicator();
};

}  // namespace quorvia::loginPanel
