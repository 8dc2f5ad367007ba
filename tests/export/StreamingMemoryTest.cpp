// The brightness job holds a fixed budget of memory whatever the image's
// size: measured in a child process, so that the figures are its own.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "files/ByteSink.h"
#include "files/FileStream.h"
#include "export/BrightenFile.h"
#include "support/BmpBytes.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"
#include "support/TestSources.h"


namespace quindle {
namespace {

#ifndef QUINDLE_SANITIZED
TEST(StreamingMemory, BrightnessPeaksWithinAFixedBudget) {
  struct Case {
    const char* name;
    testing::Bytes bytes;
  };
  testing::BmpFields oneBitRow;
  oneBitRow.biWidth = 1 << 28;
  oneBitRow.biBitCount = 1;
  oneBitRow.bfOffBits = 62;
  testing::Bytes wideCut = testing::NoiseFile(32, 1 << 22, 2);
  wideCut.resize(wideCut.size() - (3u << 20));
  testing::Bytes eightCut = testing::NoiseFile(8, 2048, 2048);
  eightCut.resize(eightCut.size() / 2 + 3);
  const Case cases[] = {
      {"24-bit 4096 x 2048, whole", testing::NoiseFile(24, 4096, 2048)},
      {"32-bit rows of 2^22 pixels, cut inside the second", std::move(wideCut)},
      {"8-bit 2048 x 2048, cut in the middle", std::move(eightCut)},
      {"1-bit row of 2^28 pixels, one byte of it",
       testing::ByteWriter().Headers(oneBitRow).Repeat(0, 8).U8(0xFF).Take()},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(dir / "in.bmp", c.bytes);
    const int status = testing::RunInChild([&] {
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      if (!BrightenFile((dir / "in.bmp").c_str(), (dir / "out.bmp").c_str(), 120, 100, 80).Succeeded()) {
        return 1;
      }
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      const long peak = (after.ru_maxrss - before.ru_maxrss) * 1024;
      return peak <= (8L << 20) ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << (status == 1 ? "the job failed" : "more than 8 MiB");
  }
}

// From a pipe a row's completeness cannot be known in advance: a long row is
// held in a temporary file, not in memory.
TEST(StreamingMemory, PipeWithLongRowsPeaksWithinAFixedBudget) {
  testing::Bytes file = testing::NoiseFile(32, 1 << 23, 2);
  file.resize(file.size() - 5);  // the second row is cut short
  const int status = testing::RunInChild([&] {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    testing::ScriptedSource pipe(file);
    FileStream discard(std::fopen("/dev/null", "wb"));
    FileSink sink(discard.get());
    if (!BrightenStream(pipe, sink, 120, 100, 80).Succeeded()) return 1;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long peak = (after.ru_maxrss - before.ru_maxrss) * 1024;
    return peak <= (8L << 20) ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << (status == 1 ? "the job failed" : "more than 8 MiB");
}
#else
// Sanitizer shadow memory makes resident sizes meaningless; the release
// build runs this check.
#endif

}  // namespace
}  // namespace quindle
