// The streamed rescale against the whole-grid path it replaces in the tool:
// decode into a grid, ScaleImage, Save. Same bytes for every file that path
// reads, in every form, whole and cut short, scaled up and down.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bmp/BmpWriter.h"
#include "bmp/LittleEndian.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

struct Request {
  char mode;
  std::int32_t size;
};

// Down and up, odd sides, sides of 1 and the fit of either side.
const Request kRequests[] = {{'P', 100}, {'P', 37}, {'P', 213}, {'W', 1},  {'H', 1},
                             {'W', 61},  {'H', 33}, {'F', 50},  {'f', 7}, {'p', 1}};

// Whether the whole-grid path reads the file, and then its bytes.
std::optional<Bytes> ThroughGrid(const Bytes& file, Request request) {
  BitmapImage image;
  MemorySource source(file);
  if (!DecodeJob(source, image).Read()) return std::nullopt;
  if (ScaleLoaded(image, request.mode, request.size) != ScaleStatus::Scaled) return Bytes{};
  MemorySink sink;
  EXPECT_TRUE(SaveToSink(image, sink));
  return sink.Bytes();
}

std::optional<Bytes> Streamed(const Bytes& file, Request request) {
  MemorySource source(file);
  StreamedScale scale(source);
  if (!scale.Start().Read()) return std::nullopt;
  if (scale.Plan(request.mode, request.size) != ScaleStatus::Scaled) return Bytes{};
  MemorySink sink;
  EXPECT_TRUE(scale.Write(sink));
  EXPECT_EQ(sink.Bytes().size(), scale.OutputSize());
  return sink.Bytes();
}

// Returns whether the whole-grid path read the file.
bool Compare(const Bytes& file, const std::string& name) {
  bool read = false;
  for (const Request request : kRequests) {
    SCOPED_TRACE(name + " " + request.mode + std::to_string(request.size));
    const std::optional<Bytes> expected = ThroughGrid(file, request);
    if (!expected) continue;
    read = true;
    const std::optional<Bytes> streamed = Streamed(file, request);
    EXPECT_TRUE(streamed.has_value() && *streamed == *expected);
  }
  return read;
}

TEST(StreamedScale, GivesTheGridPathsBytesOnEverySuiteFile) {
  int read = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing::DataDir())) {
    if (entry.path().extension() != ".bmp") continue;
    const Bytes file = testing::ReadBytes(entry.path());
    read += Compare(file, entry.path().string()) ? 1 : 0;
    // Cut inside the pixels (run-length streams without their end).
    Compare(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 3 / 4)),
            entry.path().string() + " cut short");
  }
  EXPECT_GT(read, 80);
}

TEST(StreamedScale, GivesTheGridPathsBytesOnGeneratedFiles) {
  struct Case {
    std::uint16_t depth;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t compression;
  };
  const Case cases[] = {
      {1, 33, 7, 0}, {4, 17, 5, 0},  {8, 61, 9, 0}, {8, 1, 1, 0},  {8, 1, 40, 0}, {8, 40, 1, 0},
      {16, 13, 6, 0}, {16, 13, 6, 3}, {24, 31, 11, 0}, {32, 9, 4, 0}, {24, 2, 2, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.depth) + "-bit " + std::to_string(c.width) + " x " +
                             std::to_string(c.height);
    Bytes file = testing::NoiseFile(c.depth, c.width, c.height, c.compression);
    EXPECT_TRUE(Compare(file, name));
    EXPECT_TRUE(Compare(Bytes(file.begin(), file.end() - 5), name + " cut short"));
    // The same rows top-down: the reading mode's.
    StoreLittleEndian32(file.data() + 22, static_cast<std::uint32_t>(-c.height));
    EXPECT_TRUE(Compare(file, name + " top-down"));
    // One byte short: a 1 x 1 file cut by more would end inside its palette,
    // which only Load reads.
    EXPECT_TRUE(Compare(Bytes(file.begin(), file.end() - 1), name + " top-down cut short"));
  }
}

}  // namespace
}  // namespace quindle
