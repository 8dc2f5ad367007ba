// The brightness job streamed row by row against the reference it must equal:
// load the whole image, adjust every pixel, save. Same outcome, same bytes.
// The job of the tool and the doors gives those bytes too, and for a file only
// the reading mode reads or keeps (a short OS/2 2.x header), a copy of the
// same length with the same bytes before the pixels. The statistics pass reads
// exactly the files the job reads, counts only rows present, and at most the
// declared pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "bmp/BmpLayout.h"
#include "export/BrightenFile.h"
#include "export/ChannelBrightness.h"
#include "jobs/BalanceChoice.h"
#include "jobs/BrightnessJob.h"
#include "jobs/StatisticsJob.h"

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

  MemorySource jobSource({input.Data(), input.Size()});
  MemorySink job;
  const BrightnessJobOutcome jobOutcome = BrightenStreamJob(jobSource, job, red, green, blue);
  // A short OS/2 2.x header, which Load writes back as a 40-byte one, the
  // job keeps in its own form.
  const bool shortOs2 = input.Size() >= 18 && IsShortOs2InfoHeader(LoadLittleEndian32(input.Data() + 14));
  if (loaded == LoadStatus::Loaded && !shortOs2) {
    Check(!jobOutcome.keptForm && job.Bytes() == streamed.Bytes(),
          "the tool's job differs from the exported function's on a file it accepts");
  } else if (jobOutcome.keptForm) {
    Check(jobOutcome.Succeeded(), "a copy in the file's own form failed in memory");
    Check(job.Bytes().size() == input.Size(), "a copy in the file's own form changed its length");
    // The file may end before its pixels do, or start.
    const std::size_t pixelStart =
        std::min<std::size_t>(LoadLittleEndian32(input.Data() + 10), input.Size());
    for (std::size_t i = 0; i < pixelStart; ++i) {
      Check(job.Bytes()[i] == input.Data()[i], "a copy changed a byte before the pixels");
    }
  } else {
    Check(job.Bytes().empty(), "a file no reader reads produced output");
  }

  MemorySource statisticsSource({input.Data(), input.Size()});
  const StatisticsJobOutcome statistics =
      MeasureStreamJob(statisticsSource, PixelPoint{red & 0xFF, green & 0xFF});
  Check(statistics.Read() == jobOutcome.Read(), "statistics judged the file otherwise than the job");
  if (statistics.Read()) {
    const PixelTally& tally = statistics.tally;
    Check(tally.rowsPresent >= 0 && tally.rowsPresent <= tally.rowsDeclared,
          "statistics counted rows the file does not declare");
    Check(tally.histograms.Count() ==
              static_cast<std::uint64_t>(tally.rowsPresent) * static_cast<std::uint64_t>(statistics.width),
          "statistics counted other than whole rows present");
    for (const ChannelPercentages chosen :
         {GrayWorldPercentages(tally.histograms), WhitePatchPercentages(tally.histograms, 1.0)}) {
      for (const std::int32_t percent : {chosen.red, chosen.green, chosen.blue}) {
        Check(percent >= 0 && percent <= kMostBalancePercent, "a balance left 0..1000");
      }
    }
  }

  if (loaded != LoadStatus::Loaded) {
    Check(streamed.Bytes().empty(), "a refused file produced output");
    return 0;
  }
  ApplyChannelBrightness(image, red, green, blue);
  Check(streamed.Bytes() == SaveMemory(image), "the streamed bytes differ from load, adjust, save");
  return 0;
}
