// The streamed rescale against the whole-grid path it replaces in the tool:
// decode into a grid, ScaleImage, Save. Same bytes for every file that path
// reads, in every form, whole and cut short, scaled up and down.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bmp/BmpWriter.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"
#include "support/StreamedCases.h"

namespace quindle {
namespace {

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

TEST(StreamedScale, GivesTheGridPathsBytesOnEverySuiteFile) { testing::CompareOnSuiteFiles(Compare); }

TEST(StreamedScale, GivesTheGridPathsBytesOnGeneratedFiles) { testing::CompareOnGeneratedFiles(Compare); }

}  // namespace
}  // namespace quindle
