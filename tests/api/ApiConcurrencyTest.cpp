// Threads calling the C interface at once, each with its own result object,
// get what one thread gets: messages, warnings and bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "quindle-bmp.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;

// The defaulted equality compares the code, the message, every warning in order and the bytes.
struct Outcome {
  quindle_bmp_error error = QUINDLE_BMP_OK;
  std::string message;
  std::vector<std::string> warnings;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Outcome&) const = default;
};

// One full call with its own result object. Scale jobs use the percentage; the rest brighten with
// percent, 100 and 200 - percent.
Outcome Brighten(const std::vector<std::uint8_t>& file, std::int32_t percent, bool scale) {
  const quindle_bmp_input input{QUINDLE_BMP_INPUT_MEMORY, nullptr, file.data(), file.size(),
                                nullptr, nullptr};
  unsigned char* data = nullptr;
  std::size_t size = 0;
  const quindle_bmp_output output{QUINDLE_BMP_OUTPUT_MEMORY, nullptr, &data, &size, nullptr,
                                  nullptr};
  quindle_bmp_result* result = quindle_bmp_result_new();
  Outcome outcome;
  outcome.error =
      scale ? quindle_bmp_scale(&input, &output, QUINDLE_BMP_SCALE_PERCENT, percent, result)
            : quindle_bmp_brighten(&input, &output, percent, 100, 200 - percent, result);
  outcome.message = quindle_bmp_result_message(result);
  for (std::size_t i = 0; i < quindle_bmp_result_warning_count(result); ++i) {
    outcome.warnings.emplace_back(quindle_bmp_result_warning(result, i));
  }
  outcome.bytes.assign(data, data + size);
  quindle_bmp_free(data);
  quindle_bmp_result_free(result);
  return outcome;
}

TEST(Concurrency, CInterfaceCallsOnManyThreadsMatchOneThread) {
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* folder : {"g", "b"}) {
    for (const auto& entry : fs::directory_iterator(testing::DataDir() / "bmpsuite" / folder)) {
      files.push_back(testing::ReadBytes(entry.path()));
    }
  }
  constexpr int kThreads = 4;
  // Job 0 gets 30, job 149 gets 179, and job 150 starts again at 30; every third job scales.
  const auto percentOf = [](std::size_t job) { return static_cast<std::int32_t>(30 + job % 150); };
  // The same jobs run on this thread alone give the reference.
  std::vector<Outcome> alone;
  for (std::size_t job = 0; job < files.size(); ++job) {
    alone.push_back(Brighten(files[job], percentOf(job), job % 3 == 0));
  }
  std::vector<std::vector<Outcome>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only its own vector in `together`; `files` and `percentOf` are only read.
    threads.emplace_back([&, t] {
      for (std::size_t job = 0; job < files.size(); ++job) {
        together[static_cast<std::size_t>(t)].push_back(
            Brighten(files[job], percentOf(job), job % 3 == 0));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Every thread ran every job in the same order, so each vector must equal the reference as a
  // whole.
  for (const std::vector<Outcome>& outcomes : together) EXPECT_TRUE(outcomes == alone);
}

}  // namespace
}  // namespace quindle
