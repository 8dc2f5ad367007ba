// The brightness job streams rows without a pixel grid; its reference is the
// whole image loaded, adjusted and saved. Every input must give the same
// outcome and the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "export/BrightenFile.h"
#include "export/ChannelBrightness.h"
#include "support/BmpBytes.h"
#include "support/TestFiles.h"
#include "support/TestSources.h"
#include "support/NoiseFiles.h"
#include "support/Sanitizers.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Percentages {
  std::int32_t red = 120;
  std::int32_t green = 100;
  std::int32_t blue = 80;
};

// The whole image loaded, adjusted and saved; empty when the load fails.
struct Reference {
  LoadStatus load = LoadStatus::Loaded;
  Bytes bytes;
};

Reference MakeReference(const Bytes& input, Percentages p) {
  Reference reference;
  BitmapImage image;
  reference.load = testing::LoadBytes(image, input);
  if (reference.load != LoadStatus::Loaded) return reference;
  ApplyChannelBrightness(image, p.red, p.green, p.blue);
  MemorySink sink;
  EXPECT_TRUE(SaveToSink(image, sink));
  reference.bytes = sink.Bytes();
  return reference;
}

void ExpectStreamFromSourceMatchesReference(ByteSource& source, const Reference& reference, Percentages p) {
  MemorySink streamed;
  const BrightnessOutcome outcome = BrightenStream(source, streamed, p.red, p.green, p.blue);
  ASSERT_EQ(outcome.load, reference.load);
  EXPECT_FALSE(outcome.saveError);
  if (reference.load != LoadStatus::Loaded) {
    EXPECT_TRUE(streamed.Bytes().empty());
    return;
  }
  // Compared as a whole, with the first difference in the message.
  ASSERT_EQ(streamed.Bytes().size(), reference.bytes.size());
  const auto mismatch = std::mismatch(streamed.Bytes().begin(), streamed.Bytes().end(),
                                      reference.bytes.begin());
  EXPECT_TRUE(mismatch.first == streamed.Bytes().end())
      << "first difference at byte " << (mismatch.first - streamed.Bytes().begin());
}

// Streams from a source that knows its size (a file) and from one that does
// not (a pipe), and compares both with the one reference.
void ExpectStreamMatchesReference(const Bytes& input, Percentages p = {}) {
  const Reference reference = MakeReference(input, p);
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "sized source" : "pipe-like source");
    testing::ScriptedSource source(input, sized);
    ExpectStreamFromSourceMatchesReference(source, reference, p);
  }
}

Bytes Cut(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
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
      const Bytes file = testing::NoiseFile(depth, width, 3);
      for (const Percentages p : cases) ExpectStreamMatchesReference(file, p);
    }
  }
  ExpectStreamMatchesReference(testing::NoiseFile(16, 7, 4, 3));
}

// Cut-short files: missing rows are white (and mapped), at 16 bits the last
// word repeats; a cut inside a row or its padding counts as the row missing.
TEST(StreamingBrightness, EqualsReferenceWhenCutAnywhere) {
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 4, 8, 16, 24, 32}) {
    const Bytes file = testing::NoiseFile(depth, 5, 6);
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
      Bytes file = testing::NoiseFile(depth, 9, 4, 0, 16);
      for (int i = 0; i < 4; ++i) file[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offBits >> (8 * i));
      ExpectStreamMatchesReference(file);
    }
  }
}

// The palette's place follows biSize only for header sizes writers use or a
// palette that fits after the header; the job must place it as Load does.
TEST(StreamingBrightness, EqualsReferenceForEveryInfoHeaderSize) {
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 4, 8}) {
    for (const std::uint32_t infoSize : {41u, 44u, 52u, 66u, 108u, 124u, 0x80000000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::Message() << depth << " bits, biSize " << infoSize);
      Bytes file = testing::NoiseFile(depth, 9, 4);
      for (int i = 0; i < 4; ++i) file[14 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(infoSize >> (8 * i));
      ExpectStreamMatchesReference(file);
    }
  }
}

#ifdef QUINDLE_SANITIZED
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif

// Rows longer than the streaming budget go in runs; a cut inside such a row
// must leave the whole row white, as Load leaves it.
TEST(StreamingBrightness, EqualsReferenceForRowsLongerThanTheBudget) {
  for (const std::uint16_t depth : std::initializer_list<std::uint16_t>{1, 8, 16, 24}) {
    const std::int32_t width = (3 << 20) * 8 / depth / 2 + 5;
    const Bytes file = testing::NoiseFile(depth, width, 2);
    const std::size_t rows = file.size() - (depth <= 8 ? 54u + (4u << depth) : 54u);
    SCOPED_TRACE(::testing::Message() << depth << " bits, width " << width);
    ExpectStreamMatchesReference(file);
    // Under the emulator or the sanitizers the reference's full palette
    // scans of millions of pixels take minutes a file: a cut in each row
    // there, every cut in plain builds.
    const std::vector<std::size_t> cuts = testing::kEmulated || kInstrumented
                                              ? std::vector<std::size_t>{1, rows / 2 + 3}
                                              : std::vector<std::size_t>{1, rows / 2 - 1, rows / 2 + 3, rows / 4 * 3};
    for (const std::size_t removed : cuts) {
      SCOPED_TRACE(removed);
      ExpectStreamMatchesReference(Cut(file, file.size() - removed));
    }
  }
}

TEST(StreamingBrightness, OutputMayNameTheInput) {
  testing::TempDir dir;
  const fs::path path = dir / "photo.bmp";
  const Bytes original = testing::NoiseFile(8, 13, 5);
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
