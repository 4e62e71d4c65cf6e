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

}  // namespace quorvia::testing
