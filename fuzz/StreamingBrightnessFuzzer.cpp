// The brightness job streamed row by row against the reference it must equal:
// load the whole image, adjust every pixel, save. Same outcome, same bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "export/BrightenFile.h"
#include "export/ChannelBrightness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  using namespace quindle::fuzz;
  InputReader input(data, size);
  const std::int32_t red = input.I32();
  const std::int32_t green = input.I32();
  const std::int32_t blue = input.I32();
  if (!DeclaresFewPixels(input.Data(), input.Size())) return -1;

  MemorySource source({input.Data(), input.Size()});
  MemorySink streamed;
  const BrightnessOutcome outcome = BrightenStream(source, streamed, red, green, blue);

  BitmapImage image;
  const LoadStatus loaded = LoadMemory(image, input.Data(), input.Size());
  Check(outcome.load == loaded, "the streamed job judged the file otherwise than Load");
  Check(!outcome.saveError, "writing to memory failed");
  if (loaded != LoadStatus::Loaded) {
    Check(streamed.Bytes().empty(), "a refused file produced output");
    return 0;
  }
  ApplyChannelBrightness(image, red, green, blue);
  Check(streamed.Bytes() == SaveMemory(image), "the streamed bytes differ from load, adjust, save");
  return 0;
}
