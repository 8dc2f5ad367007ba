// The tool's brightness job against the exported function: every file the
// exported function reads gives the function's bytes (but for a short OS/2
// 2.x header, kept in its own form), every file the
// function refuses is refused by the job too unless the reading mode reads it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"
#include "jobs/BrightnessJob.h"
#include "support/Module.h"
#include "support/NoiseFiles.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kModuleSucceeded = 999;

// Checks one file; returns whether the exported function accepted it.
bool CompareWithModule(const fs::path& input, const testing::TempDir& dir, std::int32_t red,
                       std::int32_t green, std::int32_t blue) {
  SCOPED_TRACE(input.string());
  const fs::path fromModule = dir / "module.bmp";
  const fs::path fromJob = dir / "job.bmp";
  fs::remove(fromModule);
  fs::remove(fromJob);
  const std::int32_t result = testing::CallModule(input, fromModule, red, green, blue);
  const BrightnessJobOutcome outcome =
      BrightenFileJob(input.c_str(), fromJob.c_str(), red, green, blue);
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(input);
  if (bytes.size() >= 18 && IsShortOs2InfoHeader(LoadLittleEndian32(&bytes[14]))) {
    // A short OS/2 2.x header: the function writes a 40-byte one, the job
    // keeps the file's own.
    EXPECT_EQ(result, kModuleSucceeded);
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_TRUE(outcome.keptForm);
    return true;
  }
  if (result == kModuleSucceeded) {
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_FALSE(outcome.keptForm);
    EXPECT_EQ(testing::ReadBytes(fromJob), testing::ReadBytes(fromModule));
    return true;
  }
  EXPECT_NE(outcome.load, LoadStatus::Loaded);
  EXPECT_EQ(outcome.Succeeded(), outcome.keptForm);
  EXPECT_EQ(fs::exists(fromJob), outcome.keptForm);
  return false;
}

TEST(ModuleDifferential, TheJobGivesTheFunctionsBytesOnEverySuiteFile) {
  const testing::TempDir dir;
  int accepted = 0;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing::DataDir())) {
    if (entry.path().extension() != ".bmp") continue;
    ++files;
    accepted += CompareWithModule(entry.path(), dir, 120, 95, 60) ? 1 : 0;
  }
  EXPECT_GE(files, 85);
  EXPECT_GT(accepted, 40);
}

TEST(ModuleDifferential, TheJobGivesTheFunctionsBytesOnGeneratedFiles) {
  const testing::TempDir dir;
  struct Case {
    std::uint16_t depth;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t compression;
    std::uint32_t gap;
  };
  const std::vector<Case> cases = {
      {1, 33, 7, 0, 0},  {4, 17, 5, 0, 3},  {8, 61, 9, 0, 0},   {8, 1, 1, 0, 0},
      {16, 13, 6, 0, 0}, {16, 13, 6, 3, 5}, {24, 31, 11, 0, 1}, {32, 9, 4, 0, 0},
  };
  for (const Case& c : cases) {
    const fs::path input = dir / "input.bmp";
    auto bytes = testing::NoiseFile(c.depth, c.width, c.height, c.compression, c.gap);
    for (const auto& percent : {std::array{100, 100, 100}, std::array{0, 250, 37}}) {
      testing::WriteBytes(input, bytes);
      EXPECT_TRUE(CompareWithModule(input, dir, percent[0], percent[1], percent[2]));
      // Cut short: the missing rows are white.
      testing::WriteBytes(input, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5));
      EXPECT_TRUE(CompareWithModule(input, dir, percent[0], percent[1], percent[2]));
    }
  }
}

}  // namespace
}  // namespace quindle
