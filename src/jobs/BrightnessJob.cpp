#include "jobs/BrightnessJob.h"

#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/KeptFormCopy.h"
#include "bmp/MappedCopy.h"
#include "bmp/PixelValueMap.h"
#include "export/BrightnessMap.h"
#include "export/ChannelBrightness.h"
#include "files/InputFile.h"
#include "files/ReplaySource.h"
#include "files/ReplacingFile.h"
#include "jobs/LoadVerdict.h"

namespace quindle {
namespace {

struct Percentages {
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
};

// One pass over the input: its start judged as Load judges it, then either
// the module's streamed copy or the copy in the file's own form.
class BrightnessPass {
 public:
  BrightnessPass(ByteSource& input, Percentages percent, std::uint64_t maxOutputBytes)
      : input_(input), percent_(percent), maxOutputBytes_(maxOutputBytes) {}

  // Reads and judges the input's start; true when its pixels may follow.
  bool Start(BrightnessJobOutcome& outcome) {
    inputLength_ = input_.Remaining();
    std::vector<std::uint8_t> start(static_cast<std::size_t>(kHeadersSize));
    start.resize(input_.Read(start.data(), start.size()));
    if (input_.Error()) return ReadFailed(outcome);
    outcome.load = JudgeAsLoad(start);
    replay_.emplace(std::move(start), input_);
    if (outcome.load == LoadStatus::Loaded) {
      moduleCopy_.emplace(*replay_);
      outcome.load = moduleCopy_->ReadStart();
      if (outcome.load == LoadStatus::ReadError) return ReadFailed(outcome);
      return outcome.load == LoadStatus::Loaded && WithinLimit(outcome);
    }
    outcome.form = ReadForm(*replay_, form_, consumed_);
    if (outcome.form == FormStatus::ReadError) return ReadFailed(outcome);
    outcome.keptForm = outcome.form == FormStatus::Read;
    return outcome.keptForm;
  }

  // The bytes the output will hold, when known before it is written: the
  // module's copy has a fixed layout, the file's own form the input's length.
  std::optional<std::uint64_t> OutputLength() const {
    if (moduleCopy_) return static_cast<std::uint64_t>(moduleCopy_->OutputSize());
    return inputLength_;
  }

  // Writes the brightened file; true when all of it was read and written.
  bool Write(ByteSink& sink, BrightnessJobOutcome& outcome) {
    errno = 0;
    bool written = false;
    if (moduleCopy_) {
      // Indices go through a table built with the module's own search: the
      // same bytes as its search for every pixel, at a fraction of the work.
      written = moduleCopy_->WriteIndexMapped(
          sink, BrightnessMap(percent_.red, percent_.green, percent_.blue));
      outcome.rows = moduleCopy_->Report();
    } else {
      const PixelValueMap map(form_, ChannelFactors{ChannelFactor(percent_.red),
                                                    ChannelFactor(percent_.green),
                                                    ChannelFactor(percent_.blue)});
      const KeptFormCopyResult result = CopyKeptForm(form_, map, consumed_, *replay_, sink);
      written = result.written;
      outcome.rows.rowsPresent = result.rowsPresent;
      outcome.rows.rowsDeclared = result.rowsDeclared;
      outcome.rows.dataEndsEarly = result.cutShort;
    }
    if (replay_->Error()) return ReadFailed(outcome);
    if (!written) {
      // A stream error without errno (none seen in practice) still fails.
      outcome.saveError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      return false;
    }
    return true;
  }

 private:
  // Whether the module's copy may write its output. A source of unknown
  // length is read ahead as far as it takes to show the output in proportion,
  // which is at most a hundredth of the output.
  bool WithinLimit(BrightnessJobOutcome& outcome) {
    const auto output = static_cast<std::uint64_t>(moduleCopy_->OutputSize());
    if (output <= maxOutputBytes_) return true;
    std::uint64_t input = 0;
    if (inputLength_) {
      input = *inputLength_;
    } else {
      const std::uint64_t wanted = InputBytesAllowing(output);
      const std::uint64_t consumed = replay_->Consumed();
      const std::size_t ahead =
          wanted > consumed ? replay_->ReadAhead(static_cast<std::size_t>(wanted - consumed)) : 0;
      if (replay_->Error()) return ReadFailed(outcome);
      input = consumed + ahead;
    }
    if (!ExceedsOutputLimit(output, input, maxOutputBytes_)) return true;
    const WrittenFormat format = moduleCopy_->Format();
    const std::int64_t rows = format.height < 0 ? -std::int64_t{format.height} : format.height;
    outcome.tooLarge = LargeOutput{format.width, rows, format.depth, output, input, maxOutputBytes_};
    return false;
  }

  // A read error is no cut-short file: what was written is not a result.
  bool ReadFailed(BrightnessJobOutcome& outcome) {
    outcome.load = LoadStatus::ReadError;
    outcome.form = FormStatus::ReadError;
    outcome.keptForm = false;
    outcome.openError = replay_ ? replay_->Error() : input_.Error();
    return false;
  }

  ByteSource& input_;
  Percentages percent_;
  std::uint64_t maxOutputBytes_;
  std::optional<ReplaySource> replay_;
  std::optional<MappedCopy> moduleCopy_;
  BmpForm form_;
  std::vector<std::uint8_t> consumed_;
  std::optional<std::uint64_t> inputLength_;
};

}  // namespace

BrightnessJobOutcome BrightenStreamJob(ByteSource& input, ByteSink& output,
                                       std::int32_t redPercent, std::int32_t greenPercent,
                                       std::int32_t bluePercent, std::uint64_t maxOutputBytes) {
  BrightnessJobOutcome outcome;
  try {
    BrightnessPass pass(input, {redPercent, greenPercent, bluePercent}, maxOutputBytes);
    if (pass.Start(outcome)) pass.Write(output, outcome);
  } catch (const std::bad_alloc&) {
    outcome.saveError = std::make_error_code(std::errc::not_enough_memory);
  }
  return outcome;
}

BrightnessJobOutcome BrightenIntoFileJob(ByteSource& input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent,
                                         const std::function<void()>& inputRead,
                                         std::uint64_t maxOutputBytes) {
  BrightnessJobOutcome outcome;
  try {
    BrightnessPass pass(input, {redPercent, greenPercent, bluePercent}, maxOutputBytes);
    if (!pass.Start(outcome)) return outcome;
    // Created only once the input is accepted; discarded unless committed.
    const std::error_code error = SaveReplacing(
        outputPath, pass.OutputLength(),
        [&](ByteSink& sink) { return pass.Write(sink, outcome); }, inputRead);
    if (error) outcome.saveError = error;
  } catch (const std::bad_alloc&) {
    outcome.saveError = std::make_error_code(std::errc::not_enough_memory);
  }
  return outcome;
}

BrightnessJobOutcome BrightenFileJob(const char* inputPath, const char* outputPath,
                                     std::int32_t redPercent, std::int32_t greenPercent,
                                     std::int32_t bluePercent,
                                     const std::function<void()>& beforeCommit,
                                     std::uint64_t maxOutputBytes) {
  return WithInputFile<BrightnessJobOutcome>(
      inputPath, beforeCommit, [&](ByteSource& source, const auto& inputRead) {
        return BrightenIntoFileJob(source, outputPath, redPercent, greenPercent,
                                   bluePercent, inputRead, maxOutputBytes);
      });
}

}  // namespace quindle
