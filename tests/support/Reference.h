#pragma once

// Reference screenshots: a frame is compared with a PNG kept in the
// repository (tests/<area>/reference/<name>.png). A pixel matches when each of
// its four channels is within `kReferenceTolerance` of the reference; any
// pixel beyond that fails the comparison, which then writes the frame and a
// picture of the differences to build/<preset>/testdata/reference-diff/.
//
// QUORVIA_UPDATE_REFERENCES=1 rewrites the references from the frames instead
// of comparing (look at every rewritten picture before committing it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/media/ImageDecoder.h"

namespace quorvia::testing {

inline constexpr int kReferenceTolerance = 3;

inline bool updatingReferences() {
  const char* v = std::getenv("QUORVIA_UPDATE_REFERENCES");
  return v && *v && std::string(v) != "0";
}

inline std::string referencePath(const std::string& area, const std::string& name) {
  return std::string(QUORVIA_SOURCE_DIR) + "/tests/" + area + "/reference/" + name + ".png";
}

// Reads a PNG as straight ARGB; empty when the file cannot be read or decoded.
inline std::shared_ptr<rt::BitmapData> readPng(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return rt::ImageDecoder::decodeNow(bytes.data(), bytes.size(), error);
}

// Compares `frame` with the reference `area`/`name` (or rewrites it).
inline ::testing::AssertionResult matchesReference(const rt::BitmapData& frame,
                                                   const std::string& area,
                                                   const std::string& name) {
  const std::string path = referencePath(area, name);
  if (updatingReferences()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!frame.writePng(path.c_str()))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::string error;
  auto ref = readPng(path, &error);
  if (!ref) {
    return ::testing::AssertionFailure()
           << error << " (QUORVIA_UPDATE_REFERENCES=1 writes the reference)";
  }
  const std::string diffDir = std::string(QUORVIA_TEST_DATA_DIR) + "/reference-diff/";
  auto keepActual = [&] {
    std::error_code ec;
    std::filesystem::create_directories(diffDir, ec);
    frame.writePng((diffDir + name + "-actual.png").c_str());
  };
  if (ref->width() != frame.width() || ref->height() != frame.height()) {
    keepActual();
    return ::testing::AssertionFailure()
           << name << ": the frame is " << frame.width() << "x" << frame.height()
           << ", the reference " << ref->width() << "x" << ref->height();
  }
  rt::BitmapData diff(frame.width(), frame.height(), 0xFFFFFFFF);
  long differing = 0;
  int worst = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const uint32_t a = frame.getPixel(x, y), b = ref->getPixel(x, y);
      int d = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF),
                  cb = static_cast<int>((b >> shift) & 0xFF);
        d = std::max(d, std::abs(ca - cb));
      }
      worst = std::max(worst, d);
      if (d > kReferenceTolerance) {
        ++differing;
        diff.setPixel(x, y, 0xFFFF0000);
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  keepActual();
  diff.writePng((diffDir + name + "-diff.png").c_str());
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ from " << path << " (at most by " << worst
         << "); the frame and the differences are in " << diffDir;
}

// How a screen drawn at a higher density compares with the same screen at
// density 1: the dense frame scaled down to the small one's size differs from
// it by `meanDifference` (0 to 255, over every channel of every pixel), and
// its detail (the mean square of the differences between neighbouring
// pixels' grey levels: a sharp edge counts more than the same edge spread
// over more pixels) is `denseDetail`, against `scaledUpDetail` for the small
// frame scaled up to the dense one's size.
struct DensityComparison {
  double meanDifference = 0;
  double denseDetail = 0;
  double scaledUpDetail = 0;
};

inline double detailOf(const rt::BitmapData& b) {
  auto grey = [&](int x, int y) {
    const uint32_t p = b.getPixel(x, y);
    return 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
  };
  double sum = 0;
  long n = 0;
  for (int y = 0; y + 1 < b.height(); ++y) {
    for (int x = 0; x + 1 < b.width(); ++x) {
      const double g = grey(x, y), dx = grey(x + 1, y) - g, dy = grey(x, y + 1) - g;
      sum += dx * dx + dy * dy;
      n += 2;
    }
  }
  return n ? sum / static_cast<double>(n) : 0;
}

inline DensityComparison compareDensities(const rt::BitmapData& small,
                                          const rt::BitmapData& dense) {
  DensityComparison c;
  const rt::Rect whole{0, 0, double(dense.width()), double(dense.height())};
  const rt::Rect smallWhole{0, 0, double(small.width()), double(small.height())};
  rt::BitmapData down(small.width(), small.height(), 0xFF000000);
  down.drawBitmap(dense, whole, smallWhole, true);
  double sum = 0;
  for (int y = 0; y < small.height(); ++y) {
    for (int x = 0; x < small.width(); ++x) {
      const uint32_t a = down.getPixel(x, y), b = small.getPixel(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
  }
  c.meanDifference = sum / (3.0 * small.width() * small.height());
  rt::BitmapData up(dense.width(), dense.height(), 0xFF000000);
  up.drawBitmap(small, smallWhole, whole, true);
  c.denseDetail = detailOf(dense);
  c.scaledUpDetail = detailOf(up);
  return c;
}

// A copy of a frame (the harness draws the next frame into the same picture).
inline std::unique_ptr<rt::BitmapData> copyOf(const rt::BitmapData& b) {
  auto c = std::make_unique<rt::BitmapData>(b.width(), b.height());
  std::copy_n(b.pixels(), static_cast<size_t>(b.width()) * b.height(), c->pixels());
  c->markDirty();
  return c;
}

}  // namespace quorvia::testing
