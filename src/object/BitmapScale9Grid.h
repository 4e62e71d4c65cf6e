#pragma once

#include <memory>

#include "object/AssetsManager.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Node.h"

namespace quorvia {

// A framed picture that stretches without distorting its corners and
// borders. The source is cut once into nine pieces along two horizontal lines
// (scaleGridTop, scaleGridBottom) and two vertical lines (scaleGridLeft,
// scaleGridRight), measured from the source's top-left corner; on every
// change of width or height the corners keep their size, the edges stretch
// along one axis and the centre along both.
//
// The cut lines must lie strictly inside the picture
// (0 < left < right < width, 0 < top < bottom < height); lines outside are
// pulled inside, with a trace.
class BitmapScale9Grid : public rt::Node {
 public:
  BitmapScale9Grid(std::shared_ptr<rt::BitmapData> source, double scaleGridTop,
                   double scaleGridBottom, double scaleGridLeft, double scaleGridRight);
  // Cuts the picture that a catalogue instance shows.
  BitmapScale9Grid(const std::shared_ptr<rt::Bitmap>& source, double scaleGridTop,
                   double scaleGridBottom, double scaleGridLeft, double scaleGridRight);
  // Cuts a catalogue entry's picture.
  BitmapScale9Grid(const PictureClass& source, double scaleGridTop, double scaleGridBottom,
                   double scaleGridLeft, double scaleGridRight);

  // The picture that was cut; only read at construction, never shown.
  std::shared_ptr<rt::BitmapData> source;
  double scaleGridTop, scaleGridBottom, scaleGridLeft, scaleGridRight;

  // The pieces; their pixels (a copy of each cell) are shared by all grids cut
  // from the same picture along the same lines.
  std::shared_ptr<rt::Bitmap> leftUp, leftCenter, leftBottom;
  std::shared_ptr<rt::Bitmap> centerUp, center, centerBottom;
  std::shared_ptr<rt::Bitmap> rightUp, rightCenter, rightBottom;

  // The laid-out size, in the node's own units.
  double _width = 0, _height = 0;
  // Left plus right column, top plus bottom row: nothing is laid out smaller.
  double minWidth = 0, minHeight = 0;

  // The laid-out size as the parent sees it (the node's own scale included).
  double width() const override;
  double height() const override;
  // Lays the pieces out again; sizes below minWidth / minHeight are raised.
  void setWidth(double w) override;
  void setHeight(double h) override;

 private:
  void cut();
  void layout();
  std::shared_ptr<rt::Bitmap> piece(int x, int y, int w, int h);
};

}  // namespace quorvia
