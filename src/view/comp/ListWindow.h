#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace quorvia {

// The part of a long vertical list that has nodes: the rows that meet the band
// in view widened by a margin above and below. The list builds a row when it
// comes within one view height of the band and drops it once it is further
// away than two, so a list costs what it shows whatever its length, and
// scrolling a little back and forth builds nothing.
//
// The window decides and keeps which rows are placed; the list says how to
// place and drop one (placeRow, dropRow) and where its rows lie (setRows),
// and tells the window where the list stands (update).
class ListWindow {
 public:
  // Rows [first, last) in list order.
  struct Range {
    size_t first = 0;
    size_t last = 0;
    bool contains(size_t i) const { return i >= first && i < last; }
  };

  // Builds the node of row i and puts it in the list; removes and drops it.
  std::function<void(size_t)> placeRow;
  std::function<void(size_t)> dropRow;
  // After a pass that placed or dropped a row.
  std::function<void()> rowsChanged;

  // The rows' tops and heights in list coordinates, in list order (tops
  // ascending). The list has dropped the nodes of the rows before: none is
  // placed now.
  void setRows(std::vector<double> tops, std::vector<double> heights);
  size_t size() const { return tops_.size(); }
  double top(size_t i) const { return tops_[i]; }
  double height(size_t i) const { return heights_[i]; }
  bool placed(size_t i) const { return placed_[i]; }

  // Places no row before showHeld(): a list built a part a frame.
  void hold() { held_ = true; }

  // The list's node stands at `listY` in a view `viewHeight` high: the rows
  // near the part in view are placed, those far from it dropped (nothing
  // while held).
  void update(double listY, double viewHeight);
  // Ends the hold: places what update() would for as long as `budgetMs` of
  // work allows (one row at least); true once no row is missing, and from
  // then on the rows follow update().
  bool showHeld(double listY, double viewHeight, double budgetMs);

  // The rows that meet [viewTop - margin, viewBottom + margin].
  Range rowsNear(double viewTop, double viewBottom, double margin) const;

 private:
  // One pass: drops what is far, places what is near within the budget; true
  // when no near row is missing.
  bool place(double listY, double viewHeight, double budgetMs);

  std::vector<double> tops_;
  std::vector<double> heights_;
  std::vector<bool> placed_;
  bool held_ = false;
};

}  // namespace quorvia
