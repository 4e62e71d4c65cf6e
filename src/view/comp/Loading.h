#pragma once

#include <memory>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// The spinner shown while a sign-in or a registration request runs: eight
// frame pictures stacked at one place, exactly one of them visible, turning by
// one frame on every display frame while the spinner is shown.
class Loading : public rt::Node {
 public:
  static constexpr int FrameCount = 8;

  // The eight frames in order (loading1Class to loading8Class). Created
  // visible and still, on the second frame.
  explicit Loading(std::vector<std::shared_ptr<rt::BitmapData>> frames);
  // With the catalogue's frames, loading1Class to loading8Class.
  Loading();

  std::vector<std::shared_ptr<rt::Bitmap>> frames;
  // Index of the visible frame.
  int count = 1;

  // Shows and starts turning, or hides and stops; nothing when the
  // visibility is already `visible`.
  void changeVisible(bool visible);
  // One turn by a frame.
  void step();

 private:
  void showFrame();
  rt::Connection frame_;
};

}  // namespace quorvia
