// Load, Save, the brightness pass and the nearest-colour encoding, per depth,
// on images made here. Arguments: depth, then the side of a square image.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "bmp/NearestPaletteIndex.h"
#include "export/BrightenFile.h"
#include "export/ChannelBrightness.h"

namespace quindle {
namespace {

// Fills an image of the given depth and square side with colours from a fixed seed, so every run
// and every benchmark sees the same pixels; the fourth byte of each colour is left at zero.
void Paint(BitmapImage& image, std::int32_t depth, std::int32_t side) {
  image.SetDepth(depth);
  image.SetDimensions(side, side);
  std::mt19937 random(1);
  for (ColorQuad& pixel : image.Pixels()) {
    pixel = ColorQuad{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random()), 0};
  }
  // The palette is filled only for indexed depths; the depth test sits in the loop condition, so
  // for 16, 24 or 32 bits the loop stops before its first entry.
  for (std::int32_t i = 0; i < image.PaletteSize() && IsIndexedDepth(depth); ++i) {
    image.SetPaletteEntry(i, ColorQuad{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random()), 0});
  }
}

// Encodes the painted image once, outside any timed loop, so the load and streamed benchmarks time
// only their own work on the resulting bytes.
std::vector<std::uint8_t> FileOf(std::int32_t depth, std::int32_t side) {
  BitmapImage image;
  Paint(image, depth, side);
  MemorySink sink;
  SaveToSink(image, sink);
  return sink.Bytes();
}

void BM_Load(benchmark::State& state) {
  const auto file = FileOf(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  for (auto _ : state) {
    // A new source and a new image each iteration, so nothing read or decoded in one load carries
    // into the next.
    MemorySource source(file);
    BitmapImage loaded;
    benchmark::DoNotOptimize(LoadFromSource(loaded, source));
  }
  // The rate is counted in encoded file bytes, so depths whose files differ in size are compared
  // per byte read.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void BM_Save(benchmark::State& state) {
  BitmapImage image;
  Paint(image, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  MemorySink sink;
  for (auto _ : state) {
    // Cleared each iteration so the sink holds exactly one saved file; after the loop its size is
    // that one file's length, which the byte rate uses.
    sink.Clear();
    benchmark::DoNotOptimize(SaveToSink(image, sink));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sink.Bytes().size()));
}

// The exported job's path: rows streamed from one buffer to another.
void BM_StreamedBrightness(benchmark::State& state) {
  const auto file = FileOf(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  MemorySink sink;
  for (auto _ : state) {
    MemorySource source(file);
    sink.Clear();
    // Red 120, green 100, blue 80, the same percentages as BM_Brightness; a new source each
    // iteration restarts the stream at the file's first byte.
    benchmark::DoNotOptimize(BrightenStream(source, sink, 120, 100, 80).Succeeded());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void BM_Brightness(benchmark::State& state) {
  BitmapImage image;
  // Always a 24-bit image here; the single argument is the side.
  Paint(image, 24, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    // Works in place, so each iteration brightens the previous one's result; ClobberMemory keeps
    // the stores to the pixels from being dropped.
    ApplyChannelBrightness(image, 120, 100, 80);
    benchmark::ClobberMemory();
  }
  // Items are pixels: a side of 2048 counts 2048 × 2048 = 4,194,304 per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// Seed 3 gives a colour stream separate from Paint's seed 1; 4096 queries are used by each search
// benchmark.
std::vector<ColorQuad> RandomColours(std::size_t count) {
  std::mt19937 random(3);
  std::vector<ColorQuad> colours(count);
  for (ColorQuad& colour : colours) {
    colour = ColorQuad{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random()), 0};
  }
  return colours;
}

// Pixels per second of the nearest-colour search, argument the depth: the
// straightforward scan, one colour per call.
void BM_NearestPlainScan(benchmark::State& state) {
  BitmapImage image;
  // A side of 1 keeps the pixel work negligible, since the search reads the palette; the argument
  // is the depth, 1, 4 or 8.
  Paint(image, static_cast<std::int32_t>(state.range(0)), 1);
  const std::vector<ColorQuad> colours = RandomColours(4096);
  for (auto _ : state) {
    unsigned sum = 0;
    // Summing the indices gives DoNotOptimize one value that depends on every call, so no call can
    // be removed.
    for (const ColorQuad& colour : colours) sum += NearestPaletteIndex(image, colour);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(colours.size()));
}

// The search with each scan this processor runs, a row of pixels per call (batch) or
// one per call.
void NearestSearch(benchmark::State& state, PaletteScan scan, bool batch) {
  BitmapImage image;
  Paint(image, static_cast<std::int32_t>(state.range(0)), 1);
  // Built once outside the timed loop, so only the searches themselves are measured.
  const PaletteSearch search(image, scan);
  const std::vector<ColorQuad> colours = RandomColours(4096);
  std::vector<std::uint8_t> indices(colours.size());
  for (auto _ : state) {
    if (batch) {
      search.NearestMany(colours.data(), colours.size(), indices.data());
    } else {
      for (std::size_t k = 0; k < colours.size(); ++k) indices[k] = search.Nearest(colours[k]);
    }
    benchmark::DoNotOptimize(indices.data());
    // Together with DoNotOptimize on the buffer, this forces the index stores of each pass to
    // happen.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(colours.size()));
}

void RegisterNearestSearches() {
  for (const PaletteScan scan : {PaletteScan::Portable, PaletteScan::Avx2, PaletteScan::Avx2Vnni,
                                 PaletteScan::Avx512, PaletteScan::Avx512Vnni}) {
    // Scans this processor cannot run are not registered, so the list of benchmarks differs from
    // machine to machine.
    if (!ProcessorRuns(scan)) continue;
    for (const bool batch : {true, false}) {
      // For example "BM_NearestSearch/" followed by the scan's description and "/row" for the
      // batch form.
      const std::string name = std::string("BM_NearestSearch/") + Describe(scan) + (batch ? "/row" : "/single");
      // Registered at run time because the set depends on ProcessorRuns; the arguments 1, 4 and 8
      // are depths.
      benchmark::RegisterBenchmark(name.c_str(), NearestSearch, scan, batch)
          ->Arg(1)
          ->Arg(4)
          ->Arg(8)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// Six depths times two sides give twelve argument pairs for each benchmark this is applied to.
void DepthsAndSides(benchmark::internal::Benchmark* benchmark) {
  for (const int depth : {1, 4, 8, 16, 24, 32}) {
    for (const int side : {64, 2048}) benchmark->Args({depth, side});
  }
}

BENCHMARK(BM_Load)->Apply(DepthsAndSides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Apply(DepthsAndSides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedBrightness)->Apply(DepthsAndSides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Brightness)->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPlainScan)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quindle

int main(int argc, char** argv) {
  // Must come before Initialize and RunSpecifiedBenchmarks so that filters and the run see these
  // benchmarks.
  quindle::RegisterNearestSearches();
  benchmark::AddCustomContext("palette_scan", quindle::Describe(quindle::FastestPaletteScan()));
  benchmark::Initialize(&argc, argv);
  // An unknown flag ends the program with exit code 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
