/*
 * Runs the brightness job in three entry forms: source to sink, source into a replaced file, and
 * path to path. Each builds a MappedCopy over the input, reads and judges its start, then writes
 * mapped rows through a BrightnessMap, recording every result in one BrightnessOutcome.
 * BrightenFile opens the input through WithInputFile and passes on to BrightenIntoFile, which
 * creates the output only once the start is accepted. Memory exhaustion becomes a
 * not_enough_memory save error instead of an exception.
 */
#include "export/BrightenFile.h"

#include <cerrno>
#include <new>

#include "files/InputFile.h"
#include "bmp/MappedCopy.h"
#include "files/ReplacingFile.h"
#include "export/BrightnessMap.h"

namespace quindle {
namespace {

struct Percentages {
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
};

// Reads and judges the input's start; true when its rows may follow.
bool StartCopy(MappedCopy& copy, const ByteSource& source, BrightnessOutcome& outcome) {
  outcome.load = copy.ReadStart();
  // The source's error is kept only on a read failure, so openError explains that status.
  if (outcome.load == LoadStatus::ReadError) outcome.openError = source.Error();
  return outcome.load == LoadStatus::Loaded;
}

// Writes the brightened file; true when all of it was read and written.
bool WriteBrightened(MappedCopy& copy, const ByteSource& source, ByteSink& sink,
                     Percentages percent, BrightnessOutcome& outcome) {
  // Cleared so that a value left by earlier calls is not taken as the cause of a failed write.
  errno = 0;
  const bool written =
      copy.WriteMapped(sink, BrightnessMap(percent.red, percent.green, percent.blue));
  // Checked before `written` because a failed read also stops the writing, and the outcome should
  // name the input.
  if (source.Error()) {
    // A read error is no cut-short file: what was written is not a result.
    outcome.load = LoadStatus::ReadError;
    outcome.openError = source.Error();
    return false;
  }
  if (!written) {
    // A stream error without errno (none seen in practice) still fails.
    outcome.saveError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return false;
  }
  return true;
}

}  // namespace

BrightnessOutcome BrightenStream(ByteSource& input, ByteSink& output, std::int32_t redPercent,
                                 std::int32_t greenPercent, std::int32_t bluePercent) {
  BrightnessOutcome outcome;
  try {
    MappedCopy copy(input);
    if (StartCopy(copy, input, outcome)) {
      // The result is not needed here: WriteBrightened records any failure in the outcome itself.
      WriteBrightened(copy, input, output, {redPercent, greenPercent, bluePercent}, outcome);
      // Reported even after a failed write, so the outcome says what the input held.
      outcome.rows = copy.Report();
    }
  } catch (const std::bad_alloc&) {
    // Only bad_alloc is caught; other exceptions pass to the caller.
    outcome.saveError = std::make_error_code(std::errc::not_enough_memory);
  }
  return outcome;
}

BrightnessOutcome BrightenIntoFile(ByteSource& input, const char* outputPath,
                                   std::int32_t redPercent, std::int32_t greenPercent,
                                   std::int32_t bluePercent, const std::function<void()>& inputRead) {
  BrightnessOutcome outcome;
  try {
    MappedCopy copy(input);
    // On a rejected start, outcome.load holds the reason and no output file is made.
    if (!StartCopy(copy, input, outcome)) return outcome;
    // Created only once the input is accepted; discarded unless committed.
    const std::error_code error = SaveReplacing(
        outputPath, static_cast<std::uint64_t>(copy.OutputSize()),
        [&](ByteSink& sink) {
          const bool written = WriteBrightened(copy, input, sink,
                                               {redPercent, greenPercent, bluePercent}, outcome);
          outcome.rows = copy.Report();
          return written;
        },
        inputRead);
    // A save error set inside the writer stays unless SaveReplacing reports its own, which then
    // replaces it.
    if (error) outcome.saveError = error;
  } catch (const std::bad_alloc&) {
    outcome.saveError = std::make_error_code(std::errc::not_enough_memory);
  }
  return outcome;
}

BrightnessOutcome BrightenFile(const char* inputPath, const char* outputPath,
                               std::int32_t redPercent, std::int32_t greenPercent,
                               std::int32_t bluePercent,
                               const std::function<void()>& beforeCommit) {
  return WithInputFile<BrightnessOutcome>(
      inputPath, beforeCommit, [&](ByteSource& source, const auto& inputRead) {
        return BrightenIntoFile(source, outputPath, redPercent, greenPercent,
                                bluePercent, inputRead);
      });
}

}  // namespace quindle
