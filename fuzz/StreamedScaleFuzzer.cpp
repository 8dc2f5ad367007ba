// The streamed rescale of `scale` and the preview against the whole-grid path
// it replaced: decode into a grid, ScaleImage, Save. Same bytes for every file
// that path reads; for any other file a refusal or a whole output, never more
// memory than a few rows.
//
// Input: a word whose low byte picks the mode (P, W, H, F) and whose upper
// bytes give the size, then the file.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "bmp/BmpWriter.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  using namespace quindle::fuzz;
  InputReader input(data, size);
  const std::uint32_t request = input.U32();
  static constexpr char kModes[] = {'P', 'W', 'H', 'F'};
  const char mode = kModes[request % sizeof kModes];
  // Percentages up to 300 % and sides up to 300; new grids beyond 2^16
  // pixels are left to the ordinary tests, so that runs stay fast.
  const auto newSize = static_cast<std::int32_t>((request >> 8) % 300) + 1;

  MemorySource streamSource({input.Data(), input.Size()});
  StreamedScale scale(streamSource);
  const DecodeJobOutcome streamed = scale.Start();
  if (!streamed.Read() || scale.Plan(mode, newSize) != ScaleStatus::Scaled) return 0;
  if (std::int64_t{scale.Planned().width} * scale.Planned().height > (1 << 16)) return -1;
  MemorySink stream;
  const bool written = scale.Write(stream);
  Check(written, "the streamed rescale failed in memory");
  Check(stream.Bytes().size() == scale.OutputSize(), "the streamed rescale's length differs");

  if (!DeclaresFewPixels(input.Data(), input.Size())) return 0;
  BitmapImage image;
  MemorySource gridSource({input.Data(), input.Size()});
  if (!DecodeJob(gridSource, image).Read()) return 0;
  Check(ScaleLoaded(image, mode, newSize) == ScaleStatus::Scaled, "the grid path refused the new size");
  MemorySink grid;
  Check(SaveToSink(image, grid), "SaveToSink failed in memory");
  Check(grid.Bytes() == stream.Bytes(), "the streamed rescale differs from the grid path");
  return 0;
}
