// The exported function on arbitrary files and percentages: it returns 999
// with a loadable output of the input's depth, or 1 with no output at all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "files/FileStream.h"

// The exported function: input and output paths as UTF-16 strings, then red, green and blue
// percentages.
extern "C" std::int32_t BMPBrightnessRGB(const char16_t*, const char16_t*, std::int32_t,
                                         std::int32_t, std::int32_t);

namespace {

// Made once per process; the process id in the name keeps parallel fuzzer processes apart, and
// /dev/shm is used when present to keep file work in memory.
std::filesystem::path WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    base /= "quindle-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(base);
    return base;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  using namespace quindle::fuzz;
  InputReader input(data, size);
  const std::int32_t red = input.I32();
  const std::int32_t green = input.I32();
  const std::int32_t blue = input.I32();
  // Returning -1 makes libFuzzer keep the input out of its corpus; files declaring many pixels are
  // left to the ordinary tests.
  if (!DeclaresFewPixels(input.Data(), input.Size())) return -1;

  const std::filesystem::path in = WorkFolder() / "in.bmp";
  const std::filesystem::path out = WorkFolder() / "out.bmp";
  {
    // The braces end the stream's lifetime before the exported function opens the same path.
    FileStream file(std::fopen(in.c_str(), "wb"));
    Check(file != nullptr, "cannot write the input");
    std::fwrite(input.Data(), 1, input.Size(), file.get());
  }
  // Removed so an output left by an earlier input cannot pass the checks below as if made now.
  std::filesystem::remove(out);

  BitmapImage original;
  // The project's own loader sets the expectation: a loadable input must give 999, any other must
  // give 1 and no output.
  const bool loads = LoadWithStatus(original, in.c_str()) == LoadStatus::Loaded;
  const std::int32_t result =
      BMPBrightnessRGB(in.u16string().c_str(), out.u16string().c_str(), red, green, blue);
  if (!loads) {
    Check(result == 1, "a refused file gave 999");
    Check(!std::filesystem::exists(out), "a refused file left an output");
    return 0;
  }
  Check(result == 999, "a loadable file gave 1");
  BitmapImage adjusted;
  Check(LoadWithStatus(adjusted, out.c_str()) == LoadStatus::Loaded, "the output does not load");
  Check(adjusted.Depth() == original.Depth() && adjusted.Width() == original.Width() &&
            adjusted.Height() == original.Height(),
        "the output's depth or size differs");
  // Only in.bmp and out.bmp may remain in the folder; any third entry is a temporary file the
  // function left behind.
  const auto entries = std::distance(std::filesystem::directory_iterator(WorkFolder()),
                                     std::filesystem::directory_iterator{});
  Check(entries == 2, "a temporary file was left behind");
  return 0;
}
