// Pictures the service hands out: slide pages with bilingual text, teacher portraits, and
// plain pages of an exact byte size. All PNG, drawn with cairo and pango; safe to call from
// several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvia::service {

struct SlideSpec {
  std::string title;  // deck title, in the header of every page
  std::string theme;  // vocabulary set, see slideThemes(); unknown or "" = generic words
  int index = 0;      // page from 0
  int count = 1;      // pages in the deck

  std::string key() const;  // identifies the drawn picture, for caches
};

struct SlideTheme {
  std::string key;
  std::string english;
  std::string chinese;
};

class SlideArt {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  static const std::vector<SlideTheme>& themes();
  static std::string renderSlide(const SlideSpec& spec);
  static std::string renderPortrait(int teacherId, const std::string& name);
  // A valid PNG of exactly `size` bytes (padded with a private chunk) when size allows;
  // below the smallest PNG, `size` filler bytes.
  static std::string plainPage(int64_t size, int colourIndex);
};

}  // namespace quorvia::service
