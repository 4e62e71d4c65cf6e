#pragma once

#include <cstddef>
#include <vector>

namespace quorvia {

// The part of a long vertical list that has nodes: the rows that meet the band
// in view widened by a margin above and below. Lists build a row when it comes
// within the margin and drop it once it is further away than twice the margin,
// so a list costs what it shows whatever its length, and scrolling a little
// back and forth builds nothing.
class ListWindow {
 public:
  // Rows [first, last) in list order.
  struct Range {
    size_t first = 0;
    size_t last = 0;
    bool contains(size_t i) const { return i >= first && i < last; }
  };

  // The rows' tops and heights in list coordinates, in list order (tops ascending).
  void setRows(std::vector<double> tops, std::vector<double> heights);
  size_t size() const { return tops_.size(); }
  double top(size_t i) const { return tops_[i]; }
  double height(size_t i) const { return heights_[i]; }

  // The rows that meet [viewTop - margin, viewBottom + margin].
  Range rowsNear(double viewTop, double viewBottom, double margin) const;

 private:
  std::vector<double> tops_;
  std::vector<double> heights_;
};

}  // namespace quorvia
