// The brightness job streams rows without a pixel grid; its reference is the
// whole image loaded, adjusted and saved. Every input must give the same
// outcome and the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "bmp/ByteSink.h"
#include "bmp/ByteSource.h"
#include "export/BrightenFile.h"
#include "export/ChannelBrightness.h"
#include "support/BmpBytes.h"
#include "support/TestFiles.h"
#include "support/TestSources.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Percentages {
  std::int32_t red = 120;
  std::int32_t green = 100;
  std::int32_t blue = 80;
};

void ExpectStreamFromSourceMatchesReference(ByteSource& source, const Bytes& input, Percentages p) {
  MemorySink streamed;
  const BrightnessOutcome outcome = BrightenStream(source, streamed, p.red, p.green, p.blue);
  BitmapImage image;
  const LoadStatus loaded = testing::LoadBytes(image, input);
  ASSERT_EQ(outcome.load, loaded);
  EXPECT_FALSE(outcome.saveError);
  if (loaded != LoadStatus::Loaded) {
    EXPECT_TRUE(streamed.Bytes().empty());
    return;
  }
  ApplyChannelBrightness(image, p.red, p.green, p.blue);
  MemorySink reference;
  ASSERT_TRUE(SaveToSink(image, reference));
  // Compared as a whole, with the first difference in the message.
  ASSERT_EQ(streamed.Bytes().size(), reference.Bytes().size());
  const auto mismatch = std::mismatch(streamed.Bytes().begin(), streamed.Bytes().end(),
                                      reference.Bytes().begin());
  EXPECT_TRUE(mismatch.first == streamed.Bytes().end())
      << "first difference at byte " << (mismatch.first - streamed.Bytes().begin());
}

// Streams from a source that knows its size (a file) and from one that does
// not (a pipe), and compares both with the reference.
void ExpectStreamMatchesReference(const Bytes& input, Percentages p = {}) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "sized source" : "pipe-like source");
    testing::ScriptedSource source(input, sized);
    ExpectStreamFromSourceMatchesReference(source, input, p);
  }
}

Bytes Cut(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

// Pseudo-random pixel bytes, the same on every run.
Bytes Noise(std::size_t count, std::uint32_t seed) {
  Bytes bytes(count);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// A file of the given depth and size with noise for its palette and rows.
Bytes NoiseFile(std::uint16_t depth, std::int32_t width, std::int32_t height,
                std::uint32_t compression = 0, std::uint32_t extraOffset = 0) {
  const std::uint32_t colourArea = depth <= 8 ? 4u << depth : (compression == 3 ? 12 : 0);
  testing::BmpFields fields;
  fields.biBitCount = depth;
  fields.biWidth = width;
  fields.biHeight = height;
  fields.biCompression = compression;
  fields.bfOffBits = 54 + colourArea + extraOffset;
  testing::ByteWriter writer;
  writer.Headers(fields);
  Bytes bytes = writer.Take();
  if (compression == 3) {
    for (const std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(mask >> shift));
    }
  } else {
    const Bytes palette = Noise(colourArea, depth);
    bytes.insert(bytes.end(), palette.begin(), palette.end());
  }
  const Bytes gap = Noise(extraOffset, 99);
  bytes.insert(bytes.end(), gap.begin(), gap.end());
  const std::int64_t stride = (std::int64_t{width} * depth + 31) / 32 * 4;
  const Bytes rows = Noise(static_cast<std::size_t>(stride * height), 7u + depth);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

TEST(StreamingBrightness, EqualsReferenceOnEveryBmpSuiteFile) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing::DataDir() / "bmpsuite")) {
    if (entry.path().extension() != ".bmp") continue;
    SCOPED_TRACE(entry.path().string());
    ExpectStreamMatchesReference(testing::ReadBytes(entry.path()));
    ++files;
  }
  EXPECT_GT(files, 50);
}

TEST(StreamingBrightness, EqualsReferenceAtEveryDepthWhole) {
  const Percentages cases[] = {{100, 100, 100}, {0, 50, 200}, {108, 30, -5}, {2000000000, 1, 99}};
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 4, 8, 16, 24, 32}) {
    for (const std::int32_t width : {1, 2, 3, 5, 33, 4099}) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, width " << width);
      const Bytes file = NoiseFile(depth, width, 3);
      for (const Percentages p : cases) ExpectStreamMatchesReference(file, p);
    }
  }
  ExpectStreamMatchesReference(NoiseFile(16, 7, 4, 3));
}

// Cut-short files: missing rows are white (and mapped), at 16 bits the last
// word repeats; a cut inside a row or its padding counts as the row missing.
TEST(StreamingBrightness, EqualsReferenceWhenCutAnywhere) {
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 4, 8, 16, 24, 32}) {
    const Bytes file = NoiseFile(depth, 5, 6);
    SCOPED_TRACE(::testing::Message() << depth << " bits");
    for (std::size_t length = 0; length <= file.size(); ++length) {
      SCOPED_TRACE(length);
      ExpectStreamMatchesReference(Cut(file, length));
    }
  }
}

TEST(StreamingBrightness, EqualsReferenceForOddOffsetsAndShortPalettes) {
  // bfOffBits past the colour area (a gap), inside it (a short palette), or
  // below the headers.
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 4, 8, 16, 24}) {
    for (const std::int64_t offBits : {0, 50, 54, 58, 62, 118, 124, 1078, 1090}) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, bfOffBits " << offBits);
      Bytes file = NoiseFile(depth, 9, 4, 0, 16);
      for (int i = 0; i < 4; ++i) file[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offBits >> (8 * i));
      ExpectStreamMatchesReference(file);
    }
  }
}

// Rows longer than the streaming budget go in runs; a cut inside such a row
// must leave the whole row white, as Load leaves it.
TEST(StreamingBrightness, EqualsReferenceForRowsLongerThanTheBudget) {
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 8, 16, 24}) {
    const std::int32_t width = (3 << 20) * 8 / depth / 2 + 5;
    const Bytes file = NoiseFile(depth, width, 2);
    const std::size_t rows = file.size() - (depth <= 8 ? 54u + (4u << depth) : 54u);
    SCOPED_TRACE(::testing::Message() << depth << " bits, width " << width);
    ExpectStreamMatchesReference(file);
    for (const std::size_t removed : {std::size_t{1}, rows / 2 - 1, rows / 2 + 3, rows / 4 * 3}) {
      SCOPED_TRACE(removed);
      ExpectStreamMatchesReference(Cut(file, file.size() - removed));
    }
  }
}

TEST(StreamingBrightness, OutputMayNameTheInput) {
  testing::TempDir dir;
  const fs::path path = dir / "photo.bmp";
  const Bytes original = NoiseFile(8, 13, 5);
  testing::WriteBytes(path, original);
  const BrightnessOutcome outcome = BrightenFile(path.c_str(), path.c_str(), 150, 90, 40);
  ASSERT_TRUE(outcome.Succeeded());

  BitmapImage image;
  ASSERT_EQ(testing::LoadBytes(image, original), LoadStatus::Loaded);
  ApplyChannelBrightness(image, 150, 90, 40);
  MemorySink reference;
  ASSERT_TRUE(SaveToSink(image, reference));
  EXPECT_EQ(testing::ReadBytes(path), reference.Bytes());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"photo.bmp"});
}

}  // namespace
}  // namespace quindle
