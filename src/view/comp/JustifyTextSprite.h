#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/display/Node.h"
#include "runtime/display/TextField.h"

namespace quorvia {

// One line with a text flush left and a text flush right (a courseware row's
// title and size). When both do not fit in showWidth the left text is cut
// and ends with "...", and the right text follows it instead of standing
// flush right. Laid out once.
class JustifyTextSprite : public rt::Node {
 public:
  JustifyTextSprite(int showWidth, std::string leftText, std::string rightText,
                    rt::TextFormat format, uint32_t color);

  int showWidth;
  // Height of the left text.
  int showHeight = 0;
  std::string leftText, rightText;
  rt::TextFormat format;
  uint32_t color;

  std::shared_ptr<rt::TextField> leftField, rightField;

 private:
  void layout();
};

}  // namespace quorvia
