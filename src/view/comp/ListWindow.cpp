#include "view/comp/ListWindow.h"

#include <algorithm>

namespace quorvia {

void ListWindow::setRows(std::vector<double> tops, std::vector<double> heights) {
  tops_ = std::move(tops);
  heights_ = std::move(heights);
  heights_.resize(tops_.size(), 0);
}

ListWindow::Range ListWindow::rowsNear(double viewTop, double viewBottom, double margin) const {
  const double from = viewTop - margin, to = viewBottom + margin;
  Range r;
  // The first row whose bottom lies below `from`; rows are stacked, so the
  // bottoms ascend with the tops.
  size_t lo = 0, hi = tops_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (tops_[mid] + heights_[mid] <= from) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  r.first = lo;
  r.last = static_cast<size_t>(
      std::lower_bound(tops_.begin() + static_cast<std::ptrdiff_t>(lo), tops_.end(), to) -
      tops_.begin());
  return r;
}

}  // namespace quorvia
