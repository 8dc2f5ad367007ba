#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "bmp/LittleEndian.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"

namespace quindle::testing {

// Compares a streamed path with the whole-grid path on one file; returns
// whether the grid path read it.
using StreamedComparison = std::function<bool(const Bytes& file, const std::string& name)>;

// Every suite file, whole and cut inside its pixels (run-length streams
// without their end); most of them must be read.
inline void CompareOnSuiteFiles(const StreamedComparison& compare) {
  int read = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DataDir())) {
    if (entry.path().extension() != ".bmp") continue;
    const Bytes file = ReadBytes(entry.path());
    read += compare(file, entry.path().string()) ? 1 : 0;
    compare(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 3 / 4)),
            entry.path().string() + " cut short");
  }
  EXPECT_GT(read, 80);
}

// Files of every depth and odd sizes, each whole, cut short, top-down (the
// reading mode's) and top-down cut short; every one must be read.
inline void CompareOnGeneratedFiles(const StreamedComparison& compare) {
  struct Case {
    std::uint16_t depth;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t compression;
  };
  const Case cases[] = {
      {1, 33, 7, 0},   {4, 17, 5, 0}, {8, 61, 9, 0},  {8, 1, 1, 0},
      {8, 1, 40, 0},   {8, 40, 1, 0}, {16, 13, 6, 0}, {16, 13, 6, 3},
      {24, 31, 11, 0}, {32, 9, 4, 0}, {24, 2, 2, 0},  {24, 101, 67, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.depth) + "-bit " + std::to_string(c.width) + " x " +
                             std::to_string(c.height);
    Bytes file = NoiseFile(c.depth, c.width, c.height, c.compression);
    EXPECT_TRUE(compare(file, name));
    EXPECT_TRUE(compare(Bytes(file.begin(), file.end() - 5), name + " cut short"));
    StoreLittleEndian32(file.data() + 22, static_cast<std::uint32_t>(-c.height));
    EXPECT_TRUE(compare(file, name + " top-down"));
    // One byte short: a 1 x 1 file cut by more would end inside its palette,
    // which only Load reads.
    EXPECT_TRUE(compare(Bytes(file.begin(), file.end() - 1), name + " top-down cut short"));
  }
}

}  // namespace quindle::testing
