/*
 * Checks the library's C interface against its own jobs and its stated refusals. Small helpers
 * build each input kind: a path, bytes in memory, or a read callback that hands out pieces of at
 * most 7 bytes. They also build each output kind: a path, a buffer the library allocates, or a
 * write callback. Both callbacks can be made to fail at a chosen byte to give system errors. Each
 * test passes a result object and afterwards reads its code, message, errno, warnings or header
 * report, across brightening, scaling, header info, the output limit and measurement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/BrightnessJob.h"
#include "quindle-bmp.h"
#include "support/TestFiles.h"

// In IntegerArguments.c: calls that pass ints for enumerations, as C may.
extern "C" quindle_bmp_error ScaleWithMode(const quindle_bmp_input* input,
                                           const quindle_bmp_output* output, int mode,
                                           quindle_bmp_result* result);
// Takes a plain int, so codes outside the enumeration, such as -1, can be passed.
extern "C" const char* ErrorTextOf(int code);

namespace quindle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Lets a unique_ptr free the result when a test leaves, including the early return of a failed
// ASSERT.
struct ResultDeleter {
  void operator()(quindle_bmp_result* result) const { quindle_bmp_result_free(result); }
};
using Result = std::unique_ptr<quindle_bmp_result, ResultDeleter>;
Result NewResult() { return Result(quindle_bmp_result_new()); }

// The input keeps the string's pointer, so `path` must outlive every call that uses it;
// value-initialisation leaves the other fields zero.
quindle_bmp_input PathInput(const std::string& path) {
  quindle_bmp_input input{};
  input.kind = QUINDLE_BMP_INPUT_PATH;
  input.path = path.c_str();
  return input;
}

// Points at the vector's bytes, so the vector must outlive the calls.
quindle_bmp_input MemoryInput(const Bytes& bytes) {
  quindle_bmp_input input{};
  input.kind = QUINDLE_BMP_INPUT_MEMORY;
  input.data = bytes.data();
  input.size = bytes.size();
  return input;
}

// Hands out its bytes in pieces of at most 7, as a pipe might; fails with
// `error` once `failAt` bytes were given.
struct ReadState {
  // Not owned; the caller's bytes must outlive the reads.
  const Bytes* bytes;
  std::size_t position = 0;
  // SIZE_MAX never fails.
  std::size_t failAt = SIZE_MAX;
  int error = EIO;
};

std::ptrdiff_t ReadPieces(void* context, void* buffer, std::size_t size) {
  auto& state = *static_cast<ReadState*>(context);
  // The test runs before a piece is cut, so bytes past `failAt` may already have been given: with
  // pieces of 7 and failAt 200, reads stop at 203 and the next one returns -error.
  if (state.position >= state.failAt) return -state.error;
  // Once every byte has been handed out, the piece is zero.
  const std::size_t piece =
      std::min({size, std::size_t{7}, state.bytes->size() - state.position});
  std::memcpy(buffer, state.bytes->data() + state.position, piece);
  state.position += piece;
  return static_cast<std::ptrdiff_t>(piece);
}

// The state is reached through `context`, so it must outlive the call.
quindle_bmp_input CallbackInput(ReadState& state) {
  quindle_bmp_input input{};
  input.kind = QUINDLE_BMP_INPUT_CALLBACK;
  input.read = ReadPieces;
  input.context = &state;
  return input;
}

struct WriteState {
  Bytes bytes;
  // The byte count a write may not go past; SIZE_MAX never fails.
  std::size_t failAt = SIZE_MAX;
  // Returned as a positive number, where ReadPieces returns a negative one.
  int error = ENOSPC;
};

int WriteAll(void* context, const void* data, std::size_t size) {
  auto& state = *static_cast<WriteState*>(context);
  // A write that would cross `failAt` is refused whole, so none of its bytes are kept.
  if (state.bytes.size() + size > state.failAt) return state.error;
  const auto* begin = static_cast<const std::uint8_t*>(data);
  state.bytes.insert(state.bytes.end(), begin, begin + size);
  return 0;
}

quindle_bmp_output CallbackOutput(WriteState& state) {
  quindle_bmp_output output{};
  output.kind = QUINDLE_BMP_OUTPUT_CALLBACK;
  output.write = WriteAll;
  output.context = &state;
  return output;
}

// The result in memory, or nothing when the call failed.
struct MemoryOutput {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  // The output holds the addresses of `data` and `size`, which is why copying is deleted; the
  // deleted copy also leaves no implicit move.
  quindle_bmp_output output{QUINDLE_BMP_OUTPUT_MEMORY, nullptr, &data, &size, nullptr, nullptr};
  MemoryOutput() = default;
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;
  // Frees any buffer that a call left here.
  ~MemoryOutput() { quindle_bmp_free(data); }
  // Copies the buffer out and frees it, nulling `data` so that neither the destructor nor a later
  // null check sees it.
  Bytes Take() {
    Bytes bytes(data, data + size);
    quindle_bmp_free(data);
    data = nullptr;
    return bytes;
  }
};

fs::path Suite() { return testing::DataDir() / "bmpsuite"; }

// directory_iterator gives no set order, so the list is sorted to keep runs alike.
std::vector<fs::path> SuiteFiles() {
  std::vector<fs::path> files;
  for (const char* folder : {"g", "q", "b"}) {
    for (const auto& entry : fs::directory_iterator(Suite() / folder)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every input kind into every output kind gives the bytes of the library's
// own file job, or the same refusal.
TEST(CInterface, EveryDoorWritesTheBytesOfTheFileJob) {
  testing::TempDir temp;
  for (const fs::path& file : SuiteFiles()) {
    SCOPED_TRACE(file.string());
    // Removed so that each suite file starts without the expected file of the one before.
    const fs::path expectedPath = temp / "expected.bmp";
    fs::remove(expectedPath);
    // The same values, 130, 100 and 60, go to the C call below, so both must write the same bytes.
    const BrightnessJobOutcome expected =
        BrightenFileJob(file.c_str(), expectedPath.c_str(), 130, 100, 60);
    const Bytes expectedBytes =
        expected.Succeeded() ? testing::ReadBytes(expectedPath) : Bytes();
    const Bytes input = testing::ReadBytes(file);
    const std::string path = file.string();
    // Kinds 0, 1 and 2 are path, memory and callback, for inputs and outputs alike: nine pairs per
    // file.
    for (int inputKind = 0; inputKind < 3; ++inputKind) {
      for (int outputKind = 0; outputKind < 3; ++outputKind) {
        SCOPED_TRACE("input " + std::to_string(inputKind) + ", output " +
                     std::to_string(outputKind));
        // Made fresh in each pass, so the callback reads from byte 0.
        ReadState reading{&input};
        const quindle_bmp_input in = inputKind == 0   ? PathInput(path)
                                     : inputKind == 1 ? MemoryInput(input)
                                                      : CallbackInput(reading);
        MemoryOutput memory;
        WriteState writing;
        const std::string outPath = (temp / "out.bmp").string();
        // Removed before each call, so the check that a failed call leaves no file cannot be
        // fooled by an earlier pass's output.
        fs::remove(outPath);
        // The path kind starts from a zeroed output; the callback kind replaces the memory one
        // just below.
        quindle_bmp_output out = outputKind == 0 ? quindle_bmp_output{} : memory.output;
        if (outputKind == 0) {
          out.kind = QUINDLE_BMP_OUTPUT_PATH;
          out.path = outPath.c_str();
        } else if (outputKind == 2) {
          out = CallbackOutput(writing);
        }
        const Result result = NewResult();
        const quindle_bmp_error error = quindle_bmp_brighten(&in, &out, 130, 100, 60, result.get());
        // Success or refusal must match the file job; the message is printed when it doesn't.
        ASSERT_EQ(error == QUINDLE_BMP_OK, expected.Succeeded())
            << quindle_bmp_result_message(result.get());
        if (!expected.Succeeded()) {
          // The code kept in the result is the one returned, and the message is not empty.
          EXPECT_EQ(quindle_bmp_result_error(result.get()), error);
          EXPECT_STRNE(quindle_bmp_result_message(result.get()), "");
          EXPECT_FALSE(fs::exists(outPath));
          // The memory kind handed back no buffer.
          EXPECT_EQ(memory.data, nullptr);
          // A refusal leaves nothing to compare, so the next pair runs.
          continue;
        }
        const Bytes got = outputKind == 0   ? testing::ReadBytes(outPath)
                          : outputKind == 1 ? memory.Take()
                                            : writing.bytes;
        // Every pair's bytes must equal the file job's output exactly.
        EXPECT_EQ(got, expectedBytes);
      }
    }
  }
}

// A file declaring more pixels than an image may hold is brightened as the
// tool does it, row by row and cut short, but cannot be decoded to scale.
TEST(CInterface, TooManyPixelsToScale) {
  // The suite's reallybig.bmp declares more pixels than a decoded image may hold.
  const Bytes big = testing::ReadBytes(Suite() / "b" / "reallybig.bmp");
  const quindle_bmp_input input = MemoryInput(big);
  MemoryOutput memory;
  const Result result = NewResult();
  // Scaling needs the whole decoded image, so it is refused as too large, and the message names
  // the limit.
  EXPECT_EQ(quindle_bmp_scale(&input, &memory.output, QUINDLE_BMP_SCALE_PERCENT, 50, result.get()),
            QUINDLE_BMP_ERROR_TOO_LARGE);
  EXPECT_NE(std::string(quindle_bmp_result_message(result.get())).find("exceeds the limit"),
            std::string::npos)
      << quindle_bmp_result_message(result.get());
  // The refused scale handed back no buffer.
  EXPECT_EQ(memory.data, nullptr);
}

// Each malformed or unsupported input gets its code and a message containing the given words, from
// brighten and from scale.
TEST(CInterface, RefusalsCarryACodeAndTheToolsWords) {
  testing::TempDir temp;
  // Only the start of a PNG file, enough for the message to name it.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  const struct Case {
    std::string name;
    Bytes bytes;
    quindle_bmp_error error;
    std::string message;
  } cases[] = {
      {"png", png, QUINDLE_BMP_ERROR_NOT_BMP, "this is a PNG file, not a BMP"},
      {"empty", {}, QUINDLE_BMP_ERROR_NOT_BMP, "an empty file, not a BMP"},
      {"headers cut", Bytes{'B', 'M', 1, 2, 3}, QUINDLE_BMP_ERROR_NOT_BMP,
       "the file ends inside its headers (5 of 54 bytes)"},
      {"rle24", testing::ReadBytes(Suite() / "q" / "rgb24rle24.bmp"),
       QUINDLE_BMP_ERROR_UNSUPPORTED, "RLE24"},
      {"depth", testing::ReadBytes(Suite() / "b" / "badbitcount.bmp"),
       QUINDLE_BMP_ERROR_UNSUPPORTED, "bit depth 30000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryOutput memory;
    const quindle_bmp_input input = MemoryInput(c.bytes);
    const Result result = NewResult();
    EXPECT_EQ(quindle_bmp_brighten(&input, &memory.output, 100, 100, 100, result.get()), c.error);
    EXPECT_NE(std::string(quindle_bmp_result_message(result.get())).find(c.message),
              std::string::npos)
        << quindle_bmp_result_message(result.get());
    // A refusal based on the file's content sets no errno.
    EXPECT_EQ(quindle_bmp_result_errno(result.get()), 0);
    EXPECT_EQ(memory.data, nullptr);
    // The same result object is reused for the scale call, which must refuse with the same code.
    EXPECT_EQ(quindle_bmp_scale(&input, &memory.output, QUINDLE_BMP_SCALE_PERCENT, 50,
                                result.get()),
              c.error);
  }
}

// Each failing system call gives its code, its errno and a message built from the system's text,
// and leaves no output behind.
TEST(CInterface, SystemErrorsCarryErrnoAndLeaveNoOutput) {
  testing::TempDir temp;
  const Bytes good = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");
  const std::string missing = (temp / "missing.bmp").string();
  const std::string folder = temp.Path().string();
  const std::string target = (temp / "out.bmp").string();
  quindle_bmp_output toPath{};
  toPath.kind = QUINDLE_BMP_OUTPUT_PATH;
  toPath.path = target.c_str();
  const Result result = NewResult();

  // A path that does not exist fails to open with ENOENT.
  quindle_bmp_input input = PathInput(missing);
  EXPECT_EQ(quindle_bmp_brighten(&input, &toPath, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_READ);
  EXPECT_EQ(quindle_bmp_result_errno(result.get()), ENOENT);
  EXPECT_STREQ(quindle_bmp_result_message(result.get()),
               "cannot open: No such file or directory");

  // A folder given as input fails as a read, with EISDIR.
  input = PathInput(folder);
  EXPECT_EQ(quindle_bmp_brighten(&input, &toPath, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_READ);
  EXPECT_EQ(quindle_bmp_result_errno(result.get()), EISDIR);
  EXPECT_STREQ(quindle_bmp_result_message(result.get()), "a folder, not a file");

  // A read that fails midway is no file cut short: nothing is written.
  ReadState failing{&good, 0, 200, EIO};
  // Pieces of 7 reach 203 bytes, past failAt 200, and the next read fails with EIO, long before
  // the file ends.
  input = CallbackInput(failing);
  EXPECT_EQ(quindle_bmp_brighten(&input, &toPath, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_READ);
  EXPECT_EQ(quindle_bmp_result_errno(result.get()), EIO);
  EXPECT_STREQ(quindle_bmp_result_message(result.get()), "cannot read: Input/output error");
  // A failed read leaves the target path uncreated.
  EXPECT_FALSE(fs::exists(target));

  WriteState full;
  // A brightened copy of this 127 x 64 file is 54 + 384 * 64 = 24630 bytes, so writing crosses
  // 1000 bytes well before the end.
  full.failAt = 1000;
  const quindle_bmp_output toCallback = CallbackOutput(full);
  input = MemoryInput(good);
  for (const bool scale : {false, true}) {
    // WriteAll counts the bytes already kept against failAt, so they are cleared before each run.
    full.bytes.clear();
    const quindle_bmp_error error =
        scale ? quindle_bmp_scale(&input, &toCallback, QUINDLE_BMP_SCALE_PERCENT, 100, result.get())
              : quindle_bmp_brighten(&input, &toCallback, 100, 100, 100, result.get());
    // Brighten and scale at 100 percent both fail as writes, with the callback's ENOSPC as errno.
    EXPECT_EQ(error, QUINDLE_BMP_ERROR_WRITE);
    EXPECT_EQ(quindle_bmp_result_errno(result.get()), ENOSPC);
    EXPECT_STREQ(quindle_bmp_result_message(result.get()),
                 "cannot write: No space left on device");
  }

  // A path inside a folder that does not exist fails as a write, with ENOENT.
  const std::string noFolder = (temp / "none" / "out.bmp").string();
  toPath.path = noFolder.c_str();
  EXPECT_EQ(quindle_bmp_brighten(&input, &toPath, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_WRITE);
  EXPECT_EQ(quindle_bmp_result_errno(result.get()), ENOENT);
}

TEST(CInterface, AFileCutShortLoadsWithAWarning) {
  Bytes bytes = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");  // 127 x 64, 384-byte rows
  const std::size_t offset = 54;
  // Keeps 20 whole rows and 100 bytes of the 21st: 54 + 7680 + 100 = 7834 bytes. The partial row
  // does not count as present.
  bytes.resize(offset + 384 * 20 + 100);
  const quindle_bmp_input input = MemoryInput(bytes);
  MemoryOutput memory;
  const Result result = NewResult();
  ASSERT_EQ(quindle_bmp_brighten(&input, &memory.output, 100, 100, 100, result.get()),
            QUINDLE_BMP_OK);
  ASSERT_EQ(quindle_bmp_result_warning_count(result.get()), 1u);
  EXPECT_STREQ(quindle_bmp_result_warning(result.get(), 0),
               "cut short: 20 of 64 rows present; the missing rows are written white");
  // An index past the count gives a null pointer.
  EXPECT_EQ(quindle_bmp_result_warning(result.get(), 1), nullptr);
  // The output is full size, 54 + 384 * 64 = 24630 bytes, because the missing rows are still
  // written.
  EXPECT_EQ(memory.Take().size(), offset + 384 * 64);
  // Scaling the same cut file warns in the same way.
  EXPECT_EQ(quindle_bmp_scale(&input, &memory.output, QUINDLE_BMP_SCALE_FIT, 10, result.get()),
            QUINDLE_BMP_OK);
  EXPECT_EQ(quindle_bmp_result_warning_count(result.get()), 1u);
  // Frees the buffer before the next call.
  memory.Take();

  // A whole file brings no warning, and a new call forgets the last one's.
  const Bytes whole = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");
  const quindle_bmp_input wholeInput = MemoryInput(whole);
  // The same result object as above, so a count of zero shows that the old warning was cleared.
  ASSERT_EQ(quindle_bmp_brighten(&wholeInput, &memory.output, 100, 100, 100, result.get()),
            QUINDLE_BMP_OK);
  EXPECT_EQ(quindle_bmp_result_warning_count(result.get()), 0u);
}

TEST(CInterface, ScaleGivesTheToolsSizes) {
  const Bytes bytes = testing::ReadBytes(Suite() / "g" / "pal8.bmp");  // 127 x 64
  const quindle_bmp_input input = MemoryInput(bytes);
  // Sizes from 127 x 64: 50 percent floors 63.5 to 63 by 32; width 254 doubles the height to 128;
  // height 16 gives 16 / 64 * 127 = 31.75, so 31; fit 10 follows the wider side, giving 10 by 5.04
  // floored to 5.
  const struct Case {
    quindle_bmp_scale_mode mode;
    std::int32_t size;
    std::int32_t width;
    std::int32_t height;
  } cases[] = {{QUINDLE_BMP_SCALE_PERCENT, 50, 63, 32},
               {QUINDLE_BMP_SCALE_WIDTH, 254, 254, 128},
               {QUINDLE_BMP_SCALE_HEIGHT, 16, 31, 16},
               {QUINDLE_BMP_SCALE_FIT, 10, 10, 5}};
  const Result result = NewResult();
  for (const Case& c : cases) {
    MemoryOutput memory;
    ASSERT_EQ(quindle_bmp_scale(&input, &memory.output, c.mode, c.size, result.get()),
              QUINDLE_BMP_OK);
    const Bytes scaled = memory.Take();
    // The written bytes are read back through quindle_bmp_info to check their size and depth.
    const quindle_bmp_input back = MemoryInput(scaled);
    ASSERT_EQ(quindle_bmp_info(&back, result.get()), QUINDLE_BMP_OK);
    const quindle_bmp_header_info* info = quindle_bmp_result_info(result.get());
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    EXPECT_EQ(info->depth, 24);
  }
  MemoryOutput memory;
  // 100000 percent asks for 127000 x 64000, over eight billion pixels.
  EXPECT_EQ(quindle_bmp_scale(&input, &memory.output, QUINDLE_BMP_SCALE_PERCENT, 100000,
                              result.get()),
            QUINDLE_BMP_ERROR_TOO_LARGE);
  EXPECT_STREQ(quindle_bmp_result_message(result.get()),
               "the new size would exceed the limit of 268435456 pixels");
}

TEST(CInterface, InfoReportsTheHeaders) {
  const Result result = NewResult();
  // A 16-bit file with 5-6-5 channel masks.
  const std::string masks = (Suite() / "g" / "rgb16-565.bmp").string();
  quindle_bmp_input input = PathInput(masks);
  ASSERT_EQ(quindle_bmp_info(&input, result.get()), QUINDLE_BMP_OK);
  const quindle_bmp_header_info* info = quindle_bmp_result_info(result.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->loads, 1);
  EXPECT_STREQ(info->reason, "");
  EXPECT_STREQ(info->kind, "40-byte");
  EXPECT_EQ(info->width, 127);
  EXPECT_EQ(info->height, 64);
  EXPECT_EQ(info->depth, 16);
  EXPECT_STREQ(info->compression_name, "bit fields");
  EXPECT_EQ(info->has_masks, 1);
  EXPECT_EQ(info->red_mask, 0xf800u);
  EXPECT_EQ(info->green_mask, 0x07e0u);
  EXPECT_EQ(info->blue_mask, 0x001fu);
  // The JSON report must begin with the path key.
  EXPECT_EQ(std::string(info->json).rfind("{\"path\": ", 0), 0u);

  const Bytes topDown = testing::ReadBytes(Suite() / "g" / "pal8topdown.bmp");
  input = MemoryInput(topDown);
  ASSERT_EQ(quindle_bmp_info(&input, result.get()), QUINDLE_BMP_OK);
  info = quindle_bmp_result_info(result.get());
  EXPECT_EQ(info->top_down, 1);
  EXPECT_EQ(info->palette_size, 256u);
  EXPECT_EQ(info->loads, 1);

  // Only the headers and the colour area are read from a callback.
  const Bytes big = testing::ReadBytes(Suite() / "b" / "reallybig.bmp");
  ReadState reading{&big};
  input = CallbackInput(reading);
  // The report must come from at most 14 + 124 + 16 + 1024 = 1178 bytes, fewer than the file
  // holds, so the pixels are not read.
  ASSERT_EQ(quindle_bmp_info(&input, result.get()), QUINDLE_BMP_OK);
  EXPECT_LE(reading.position, 14u + 124u + 16u + 1024u);
  EXPECT_LT(reading.position, big.size());

  // Another call forgets the report.
  MemoryOutput memory;
  input = MemoryInput(topDown);
  // The return value is not checked; only the cleared report matters.
  quindle_bmp_brighten(&input, &memory.output, 100, 100, 100, result.get());
  EXPECT_EQ(quindle_bmp_result_info(result.get()), nullptr);
}

// Null pointers, missing fields and kinds or modes outside their enumerations are refused with the
// argument code, and none of these calls hands back a buffer.
TEST(CInterface, BadArgumentsAreRefusedNotFollowed) {
  const Result result = NewResult();
  const Bytes bytes = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");
  const quindle_bmp_input good = MemoryInput(bytes);
  MemoryOutput memory;
  // Every field zero, the path pointer included.
  quindle_bmp_input nullPath{};
  // The memory kind with a size but no data.
  quindle_bmp_input nullData = MemoryInput(bytes);
  nullData.data = nullptr;
  // A C caller may store any int in an enumeration, -1 included.
  const int minusOne = -1;
  quindle_bmp_input badKind = good;
  // 3 lies past the input kinds; below it, -1 is copied into the field's bytes, as a C caller
  // could store it.
  badKind.kind = static_cast<quindle_bmp_input_kind>(3);
  quindle_bmp_input negativeKind = good;
  std::memcpy(&negativeKind.kind, &minusOne, sizeof minusOne);
  quindle_bmp_output nullSize = memory.output;
  nullSize.size = nullptr;
  // The callback kind with no write function.
  quindle_bmp_output nullWrite{};
  nullWrite.kind = QUINDLE_BMP_OUTPUT_CALLBACK;
  quindle_bmp_output badOutput = memory.output;
  badOutput.kind = static_cast<quindle_bmp_output_kind>(3);
  quindle_bmp_output negativeOutput = memory.output;
  std::memcpy(&negativeOutput.kind, &minusOne, sizeof minusOne);

  // Modes -1 and 4 lie outside the enumeration; fit, passed as an int, still works.
  for (const int mode : {-1, 4}) {
    EXPECT_EQ(ScaleWithMode(&good, &memory.output, mode, result.get()), QUINDLE_BMP_ERROR_ARGUMENT);
  }
  EXPECT_EQ(ScaleWithMode(&good, &memory.output, QUINDLE_BMP_SCALE_FIT, result.get()),
            QUINDLE_BMP_OK);
  // Freed and nulled, so the later null check shows that no refused call handed back a buffer.
  quindle_bmp_free(memory.data);
  memory.data = nullptr;
  EXPECT_STREQ(ErrorTextOf(-1), "unknown error");
  for (const quindle_bmp_input* input : std::vector<const quindle_bmp_input*>{
           nullptr, &nullPath, &nullData, &badKind, &negativeKind}) {
    EXPECT_EQ(quindle_bmp_brighten(input, &memory.output, 1, 2, 3, result.get()),
              QUINDLE_BMP_ERROR_ARGUMENT);
    EXPECT_EQ(quindle_bmp_info(input, result.get()), QUINDLE_BMP_ERROR_ARGUMENT);
  }
  for (const quindle_bmp_output* output : std::vector<const quindle_bmp_output*>{
           nullptr, &nullSize, &nullWrite, &badOutput, &negativeOutput}) {
    EXPECT_EQ(quindle_bmp_brighten(&good, output, 1, 2, 3, result.get()),
              QUINDLE_BMP_ERROR_ARGUMENT);
  }
  // A scale size of 0 is refused as an argument.
  EXPECT_EQ(quindle_bmp_scale(&good, &memory.output, QUINDLE_BMP_SCALE_FIT, 0, result.get()),
            QUINDLE_BMP_ERROR_ARGUMENT);
  // Info needs a result object to report into, unlike a job.
  EXPECT_EQ(quindle_bmp_info(&good, nullptr), QUINDLE_BMP_ERROR_ARGUMENT);
  EXPECT_EQ(memory.data, nullptr);
  // No result object is needed for a job.
  EXPECT_EQ(quindle_bmp_brighten(&good, &memory.output, 1, 2, 3, nullptr), QUINDLE_BMP_OK);
  EXPECT_NE(memory.data, nullptr);
}

// A callback written in C++ may throw; the call fails as for any failing
// callback, and nothing unwinds through the caller's C frames.
TEST(CInterface, ExceptionsOfCallbacksStopAtTheInterface) {
  const Bytes bytes = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");
  const quindle_bmp_input good = MemoryInput(bytes);
  quindle_bmp_input throwingInput{};
  throwingInput.kind = QUINDLE_BMP_INPUT_CALLBACK;
  // Lambdas without captures convert to the plain function pointers the callbacks take.
  throwingInput.read = [](void*, void*, std::size_t) -> std::ptrdiff_t {
    throw std::runtime_error("read");
  };
  quindle_bmp_output throwingOutput{};
  throwingOutput.kind = QUINDLE_BMP_OUTPUT_CALLBACK;
  throwingOutput.write = [](void*, const void*, std::size_t) -> int { throw 42; };
  MemoryOutput memory;
  const Result result = NewResult();
  // A throwing read fails as a read and a throwing write fails as a write, for each call.
  EXPECT_EQ(quindle_bmp_brighten(&throwingInput, &memory.output, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_READ);
  EXPECT_EQ(quindle_bmp_info(&throwingInput, result.get()), QUINDLE_BMP_ERROR_READ);
  EXPECT_EQ(quindle_bmp_brighten(&good, &throwingOutput, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_WRITE);
  EXPECT_EQ(quindle_bmp_scale(&good, &throwingOutput, QUINDLE_BMP_SCALE_PERCENT, 50, result.get()),
            QUINDLE_BMP_ERROR_WRITE);
}

// A 54-byte file declaring a large 24-bit image, with no pixels.
Bytes Declaring(std::int32_t width, std::int32_t height) {
  // Bytes 0 to 13 are the file header, with file size and pixel offset both 54. From byte 14 comes
  // the 40-byte info header, with width, height, one plane and 24 bits. Every other byte,
  // compression included, stays zero.
  Bytes bytes(54, 0);
  // Writes `count` bytes of `value`, lowest first, as BMP stores its numbers.
  const auto put = [&bytes](std::size_t at, std::uint32_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, 54, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

// The output limit refuses what a few header bytes declare, from every kind
// of input, and lets through what a file really holds and what keeps its form.
TEST(CInterface, TheOutputLimitRefusesBombsAndNothingElse) {
  // 64 MiB, 67108864 bytes, set again before the scaling case.
  constexpr std::uint64_t kDefaultLimit = std::uint64_t{64} << 20;
  testing::TempDir temp;
  // 16384 x 16384 at 3 bytes a pixel gives 49152-byte rows that need no padding, 805306368 bytes
  // in all. With the 54 header bytes, that is the 805306422 the message names.
  const Bytes bomb = Declaring(16384, 16384);
  const std::string bombPath = (temp / "bomb.bmp").string();
  testing::WriteBytes(bombPath, bomb);
  const quindle_bmp_input memoryInput = MemoryInput(bomb);
  const quindle_bmp_input pathInput = PathInput(bombPath);
  ReadState state{&bomb};
  const quindle_bmp_input callbackInput = CallbackInput(state);
  // The memory, path and callback inputs are each refused from the 54 header bytes alone, for
  // brighten and for scale.
  for (const quindle_bmp_input* input : {&memoryInput, &pathInput, &callbackInput}) {
    // The shared callback state is rewound before each call, so it reads from byte 0.
    state.position = 0;
    MemoryOutput memory;
    const Result result = NewResult();
    EXPECT_EQ(quindle_bmp_brighten(input, &memory.output, 120, 100, 100, result.get()),
              QUINDLE_BMP_ERROR_TOO_LARGE);
    const std::string message = quindle_bmp_result_message(result.get());
    EXPECT_NE(message.find("16384 x 16384 pixels at 24 bits: 805306422 bytes"), std::string::npos)
        << message;
    // The message must also name max_output_bytes.
    EXPECT_NE(message.find("max_output_bytes"), std::string::npos) << message;
    EXPECT_EQ(memory.data, nullptr);
    state.position = 0;
    // Scaling to 1 percent is refused as well, though its result would be only 163 x 163.
    EXPECT_EQ(quindle_bmp_scale(input, &memory.output, QUINDLE_BMP_SCALE_PERCENT, 1, result.get()),
              QUINDLE_BMP_ERROR_TOO_LARGE);
  }
  // No result object: the default limit.
  MemoryOutput memory;
  // Even with no result object, the 805306422-byte output is over the default limit.
  EXPECT_EQ(quindle_bmp_brighten(&memoryInput, &memory.output, 100, 100, 100, nullptr),
            QUINDLE_BMP_ERROR_TOO_LARGE);

  // 6 MB declared in 54 bytes: refused under a limit of 1 MiB, written once
  // it is lifted.
  const Bytes small = Declaring(2000, 1000);
  // 2000 x 1000 at 24 bits gives 6000-byte rows, so 6000000 bytes plus 54, which is over the
  // 1048576 allowed.
  const quindle_bmp_input smallInput = MemoryInput(small);
  const Result result = NewResult();
  quindle_bmp_result_set_max_output_bytes(result.get(), 1 << 20);
  EXPECT_EQ(quindle_bmp_brighten(&smallInput, &memory.output, 100, 100, 100, result.get()),
            QUINDLE_BMP_ERROR_TOO_LARGE);
  // UINT64_MAX lifts the limit, so the declared size is written although the file holds no pixels.
  quindle_bmp_result_set_max_output_bytes(result.get(), UINT64_MAX);
  EXPECT_EQ(quindle_bmp_brighten(&smallInput, &memory.output, 100, 100, 100, result.get()),
            QUINDLE_BMP_OK);
  EXPECT_EQ(memory.Take().size(), 6000054u);

  // A small file that holds its pixels, scaled to 8000 pixels wide
  // (97 MB from 25 KB): the new size is refused as a declared one is, and
  // named; lifted, it is written.
  const Bytes card = testing::ReadBytes(Suite() / "g/rgb24.bmp");
  // Width 8000 from 127 x 64 gives a height of 8000 / 127 * 64 = 4031.5, floored to 4031. Rows of
  // 24000 bytes make 96744000, plus 54 gives 96744054, which is above 64 MiB.
  const quindle_bmp_input cardInput = MemoryInput(card);
  quindle_bmp_result_set_max_output_bytes(result.get(), kDefaultLimit);
  EXPECT_EQ(quindle_bmp_scale(&cardInput, &memory.output, QUINDLE_BMP_SCALE_WIDTH, 8000, result.get()),
            QUINDLE_BMP_ERROR_TOO_LARGE);
  const std::string scaled = quindle_bmp_result_message(result.get());
  // The message must name the new size and its byte count.
  EXPECT_NE(scaled.find("scaling to 8000 x 4031 pixels gives 96744054 bytes"), std::string::npos)
      << scaled;
  EXPECT_EQ(memory.data, nullptr);
  quindle_bmp_result_set_max_output_bytes(result.get(), UINT64_MAX);
  EXPECT_EQ(quindle_bmp_scale(&cardInput, &memory.output, QUINDLE_BMP_SCALE_WIDTH, 8000, result.get()),
            QUINDLE_BMP_OK);
  EXPECT_EQ(memory.Take().size(), 96744054u);

  // A file holding its pixels passes any limit, and so does one kept in its
  // own form (run-length here), which never grows.
  quindle_bmp_result_set_max_output_bytes(result.get(), 1);
  for (const char* name : {"g/rgb24.bmp", "g/pal8rle.bmp"}) {
    const Bytes real = testing::ReadBytes(Suite() / name);
    ReadState realState{&real};
    // Memory and callback inputs each; the callback state is used only once, so it needs no
    // rewind.
    for (const quindle_bmp_input& input : {MemoryInput(real), CallbackInput(realState)}) {
      EXPECT_EQ(quindle_bmp_brighten(&input, &memory.output, 120, 100, 100, result.get()),
                QUINDLE_BMP_OK)
          << name << ": " << quindle_bmp_result_message(result.get());
      // Brightening keeps each file's size, the run-length one included.
      EXPECT_EQ(memory.Take().size(), real.size()) << name;
    }
  }
}

TEST(CInterface, VersionAndCodesAreDescribed) {
  // The reported version must equal QUINDLE_PROJECT_VERSION as compiled.
  EXPECT_STREQ(quindle_bmp_version(), QUINDLE_PROJECT_VERSION);
  EXPECT_STREQ(quindle_bmp_error_text(QUINDLE_BMP_ERROR_NOT_BMP), "not a BMP file");
}

}  // namespace
}  // namespace quindle

namespace quindle {
namespace {

// Measures one run-length file by path, memory and callback and checks that they agree, then
// checks refusals, a cut-short file and the neutral percentages.
TEST(CInterface, MeasureGivesTheStatisticsAndTheToolsBalanceFromEveryInput) {
  const fs::path path = Suite() / "g" / "pal8rle.bmp";  // 127 x 64, read in its own form
  const Bytes bytes = testing::ReadBytes(path);
  const Result result = NewResult();
  quindle_bmp_statistics fromPath{};
  // A null input is refused.
  ASSERT_EQ(quindle_bmp_measure(nullptr, 0, -1, -1, &fromPath, result.get()),
            QUINDLE_BMP_ERROR_ARGUMENT);
  const std::string name = path.string();
  const quindle_bmp_input byPath = PathInput(name);
  // With 3 and 60 passed, point_found comes back 1; with -1 and -1 below, it comes back 0.
  ASSERT_EQ(quindle_bmp_measure(&byPath, 0, 3, 60, &fromPath, result.get()), QUINDLE_BMP_OK);
  EXPECT_EQ(fromPath.width, 127);
  EXPECT_EQ(fromPath.rows_present, 64);
  EXPECT_EQ(fromPath.pixels, 127u * 64u);
  std::uint64_t total = 0;
  // The bins of histogram[1] must add up to the 127 * 64 = 8128 pixels.
  for (const std::uint64_t bin : fromPath.histogram[1]) total += bin;
  EXPECT_EQ(total, fromPath.pixels);
  EXPECT_EQ(fromPath.point_found, 1);
  const quindle_bmp_input inMemory = MemoryInput(bytes);
  quindle_bmp_statistics fromMemory{};
  // No result object is needed here either.
  ASSERT_EQ(quindle_bmp_measure(&inMemory, 0, 3, 60, &fromMemory, nullptr), QUINDLE_BMP_OK);
  // The whole histogram from memory must match the one from the path, byte for byte.
  EXPECT_EQ(std::memcmp(&fromPath.histogram, &fromMemory.histogram, sizeof fromPath.histogram), 0);
  EXPECT_EQ(std::vector<std::int32_t>(fromPath.gray_world, fromPath.gray_world + 3),
            std::vector<std::int32_t>(fromMemory.gray_world, fromMemory.gray_world + 3));
  ReadState state{&bytes};
  const quindle_bmp_input byCallback = CallbackInput(state);
  quindle_bmp_statistics fromCallback{};
  ASSERT_EQ(quindle_bmp_measure(&byCallback, 0, -1, -1, &fromCallback, result.get()), QUINDLE_BMP_OK)
      << quindle_bmp_result_message(result.get());
  EXPECT_EQ(fromCallback.mean[2], fromPath.mean[2]);
  EXPECT_EQ(fromCallback.point_found, 0);

  // Refusals as every call gives them; a file cut short is measured on its rows.
  quindle_bmp_statistics refused{};
  // Percentiles of -1 and 100.5 are both refused.
  for (const double percentile : {-1.0, 100.5}) {
    EXPECT_EQ(quindle_bmp_measure(&inMemory, percentile, -1, -1, &refused, result.get()),
              QUINDLE_BMP_ERROR_ARGUMENT);
  }
  // A null statistics pointer is refused.
  EXPECT_EQ(quindle_bmp_measure(&inMemory, 0, -1, -1, nullptr, result.get()), QUINDLE_BMP_ERROR_ARGUMENT);
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const quindle_bmp_input notBmp = MemoryInput(png);
  EXPECT_EQ(quindle_bmp_measure(&notBmp, 0, -1, -1, &refused, result.get()), QUINDLE_BMP_ERROR_NOT_BMP);
  Bytes cut = testing::ReadBytes(Suite() / "g" / "rgb24.bmp");
  // 10 whole rows plus 100 bytes: 10 rows present, the file marked cut short, and one warning.
  cut.resize(54 + 384 * 10 + 100);
  const quindle_bmp_input cutShort = MemoryInput(cut);
  ASSERT_EQ(quindle_bmp_measure(&cutShort, 0, -1, -1, &refused, result.get()), QUINDLE_BMP_OK);
  EXPECT_EQ(refused.rows_present, 10);
  EXPECT_EQ(refused.cut_short, 1);
  ASSERT_EQ(quindle_bmp_result_warning_count(result.get()), 1u);

  std::int32_t neutral[3] = {};
  // Each output times its input comes out near one value: 124 * 102 = 12648, 99 * 128 = 12672, 86
  // * 147 = 12642.
  quindle_bmp_neutral_percentages(102, 128, 147, neutral);
  EXPECT_EQ(std::vector<std::int32_t>(neutral, neutral + 3), (std::vector<std::int32_t>{124, 99, 86}));
}

}  // namespace
}  // namespace quindle
