/*
 * Keeps the placed rows in step with the scroll position. update and showHeld both run place,
 * which asks rowsNear for a wide range to keep and a narrower one to fill. The flags in placed_
 * share their index with the tops from setRows and carry the state from one pass to the next.
 */
#include "view/comp/ListWindow.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace quorvia {

void ListWindow::setRows(std::vector<double> tops, std::vector<double> heights) {
  tops_ = std::move(tops);
  heights_ = std::move(heights);
  // Missing heights become 0 and surplus ones are cut, so every row index is valid in both lists.
  heights_.resize(tops_.size(), 0);
  placed_.assign(tops_.size(), false);
}

void ListWindow::update(double listY, double viewHeight) {
  if (!held_) place(listY, viewHeight, std::numeric_limits<double>::infinity());
}

bool ListWindow::showHeld(double listY, double viewHeight, double budgetMs) {
  if (!place(listY, viewHeight, budgetMs)) return false;
  held_ = false;
  return true;
}

bool ListWindow::place(double listY, double viewHeight, double budgetMs) {
  if (tops_.empty()) return true;
  const auto start = std::chrono::steady_clock::now();
  // The list's part in view, in its own coordinates, and one view height around it.
  const double viewTop = -listY, viewBottom = viewHeight - listY;
  const double margin = viewHeight;
  // With a view 100 high and listY -500, the view spans 500 to 600: rows meeting 300 to 800 are
  // kept, rows meeting 400 to 700 are built.
  const auto keep = rowsNear(viewTop, viewBottom, 2 * margin);
  const auto want = rowsNear(viewTop, viewBottom, margin);
  bool changed = false;
  for (size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i] && !keep.contains(i)) {
      placed_[i] = false;
      dropRow(i);
      changed = true;
    }
  }
  bool complete = true, built = false;
  for (size_t i = want.first; i < want.last; ++i) {
    if (placed_[i]) continue;
    // The clock counts only once this pass has built a row, so even a zero budget makes progress.
    if (built && std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                         .count() >= budgetMs) {
      complete = false;
      break;
    }
    placeRow(i);
    placed_[i] = true;
    built = changed = true;
  }
  if (changed && rowsChanged) rowsChanged();
  return complete;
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
  // Starting at lo keeps last from falling below first; a row whose top equals `to` is left out.
  r.last = static_cast<size_t>(
      std::lower_bound(tops_.begin() + static_cast<std::ptrdiff_t>(lo), tops_.end(), to) -
      tops_.begin());
  return r;
}

}  // namespace quorvia
