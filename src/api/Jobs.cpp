/*
 * Runs the brighten, scale, info and measure jobs behind the C interface and turns each outcome
 * into a JobReport of code, message, errno and warnings. OpenedInput opens a path, memory or
 * callback input once and wraps it in a PeekedSource that keeps the first bytes, so a refusal can
 * still be explained from the headers after the job has read on. Brighten streams rows into a
 * file, a malloc'd buffer or a callback. Scale bounds the decoded and rescaled sizes before it
 * decodes into a grid, rescales and saves. A path output may name the input, so the input is
 * closed before the output replaces it.
 */
#include "api/Jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "api/MallocSink.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "jobs/BalanceChoice.h"
#include "jobs/BrightnessJob.h"
#include "jobs/DecodeJob.h"
#include "files/CallbackStreams.h"
#include "files/FileErrors.h"
#include "files/FileStream.h"
#include "files/PeekedSource.h"
#include "files/PlatformFiles.h"
#include "files/ReplaySource.h"
#include "jobs/HeaderReport.h"
#include "jobs/OutputLimit.h"
#include "jobs/RefusalReason.h"
#include "jobs/RowsWarning.h"
#include "jobs/ScaleJob.h"
#include "jobs/StatisticsJob.h"
#include "utilities/Rescaling.h"

namespace quindle::api {
namespace {

// HeadersCutShort counts as not a BMP, and any status not listed here is reported as unsupported.
quindle_bmp_error ErrorOf(LoadStatus status) {
  switch (status) {
    case LoadStatus::Loaded:
      return QUINDLE_BMP_OK;
    case LoadStatus::NotBmp:
    case LoadStatus::HeadersCutShort:
      return QUINDLE_BMP_ERROR_NOT_BMP;
    case LoadStatus::TooManyPixels:
      return QUINDLE_BMP_ERROR_TOO_LARGE;
    case LoadStatus::OutOfMemory:
      return QUINDLE_BMP_ERROR_NO_MEMORY;
    case LoadStatus::CannotOpen:
    case LoadStatus::ReadError:
      return QUINDLE_BMP_ERROR_READ;
    default:
      return QUINDLE_BMP_ERROR_UNSUPPORTED;
  }
}

// An input opened once and read front to back, whatever its kind; its first
// bytes are kept to explain a refusal.
class OpenedInput {
 public:
  explicit OpenedInput(const quindle_bmp_input& input) {
    switch (input.kind) {
      case QUINDLE_BMP_INPUT_PATH:
        name_ = input.path;
        // errno is cleared so that an open failure which sets no errno is reported as EIO, not as
        // a stale value.
        errno = 0;
        file_ = platform::OpenInput(input.path, folder_);
        // A folder gets neither a file nor a source; Refusal later reports it as READ with EISDIR.
        if (folder_) return;
        if (!file_) {
          openError_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
          return;
        }
        inner_ = std::make_unique<FileSource>(file_.get());
        break;
      case QUINDLE_BMP_INPUT_MEMORY:
        inner_ = std::make_unique<MemorySource>(
            std::span(static_cast<const std::uint8_t*>(input.data), input.size));
        break;
      case QUINDLE_BMP_INPUT_CALLBACK:
        inner_ = std::make_unique<CallbackSource>(input.read, input.context);
        break;
    }
    // The PeekedSource keeps the first kInspectedBytes read, which Refusal and WarnIfCutShort
    // inspect afterwards.
    source_.emplace(*inner_, kInspectedBytes);
  }

  // Null when the input could not be opened or is a folder.
  PeekedSource* Source() { return source_ ? &*source_ : nullptr; }
  // The input is closed before an output that may name it takes its place.
  void Close() { file_.reset(); }

  // The report of a job that did not read the input; `form` is the reading
  // mode's verdict when Load refused.
  JobReport Refusal(LoadStatus status, FormStatus form = FormStatus::ReadError) const {
    HeaderReport report;
    if (source_) {
      // The headers are inspected from the kept bytes rather than read again, since the source is
      // read only once, front to back.
      report = InspectBytes(source_->FirstBytes());
      report.readError = source_->Error();
    }
    report.openError = openError_;
    report.folder = folder_;
    JobReport job;
    // A folder, an open error or a read error makes the code READ whatever status the job gave;
    // otherwise the status maps through ErrorOf.
    job.error = report.folder || report.readError || report.openError ? QUINDLE_BMP_ERROR_READ
                                                                      : ErrorOf(status);
    job.message = ReadFailureReason(report, status, form, name_);
    // The open error is preferred to the read error; with neither, the default error_code gives 0.
    job.systemError = folder_ ? EISDIR : (openError_ ? openError_ : report.readError).value();
    return job;
  }

  // A file whose rows ended early loads, with white rows; say how many came.
  void WarnIfCutShort(JobReport& job) const {
    // Only a source that reached its end without an error can have been cut short.
    if (!source_ || !source_->Ended() || source_->Error()) return;
    const HeaderReport report = InspectBytes(source_->FirstBytes());
    if (!report.HeadersRead()) return;
    const std::int64_t stride = RowStride(report.info.biWidth, report.info.biBitCount);
    const std::int64_t height = report.info.biHeight < 0 ? -std::int64_t{report.info.biHeight}
                                                         : report.info.biHeight;
    const auto consumed = static_cast<std::int64_t>(source_->Consumed());
    // The pixel bytes seen are the bytes consumed past bfOffBits. For example, width 10 at 24 bits
    // has a 32-byte stride, so height 15 needs 480 bytes, and 100 bytes past the offset give 3
    // whole rows.
    const std::int64_t pixels = consumed - std::int64_t{report.file.bfOffBits};
    if (stride <= 0 || pixels >= stride * height) return;
    // A file that ends before its pixel offset counts 0 rows.
    const std::int64_t rows = pixels > 0 ? pixels / stride : 0;
    job.warnings.push_back("cut short: " + std::to_string(rows) + " of " +
                           std::to_string(height) +
                           " rows present; the missing rows are written white");
  }

 private:
  std::string name_ = "-";
  FileStream file_;
  std::error_code openError_;
  bool folder_ = false;
  std::unique_ptr<ByteSource> inner_;
  std::optional<PeekedSource> source_;
};

// The errno value of a system error; on Windows the system's own codes have
// one too.
int ErrnoOf(std::error_code error) {
  const std::error_condition condition = error.default_error_condition();
  // A generic condition yields its errno value; otherwise the raw system code is passed on.
  return condition.category() == std::generic_category() ? condition.value() : error.value();
}

// What a failed save tells the caller.
JobReport SaveReport(std::error_code error) {
  JobReport job;
  if (error == MakeErrorCode(OutputError::kReplacedMeanwhile) ||
      error == MakeErrorCode(OutputError::kCreatedMeanwhile)) {
    // Writers racing for one target: the first to finish put its whole file
    // in place, as if this one had gone first and been replaced. No failure,
    // but the caller learns that the target holds another writer's bytes.
    job.warnings.push_back(
        "another writer put its own whole file in place first; this output was discarded");
    return job;
  }
  if (error == std::errc::not_enough_memory) {
    job.error = QUINDLE_BMP_ERROR_NO_MEMORY;
    job.message = "not enough memory";
    return job;
  }
  job.error = QUINDLE_BMP_ERROR_WRITE;
  job.message = "cannot write: " + error.message();
  job.systemError = ErrnoOf(error);
  return job;
}

std::error_code LastErrno() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Hands a finished memory result to the caller.
void Deliver(MallocSink& sink, const quindle_bmp_output& output) {
  std::size_t size = 0;
  // Ownership of the malloc'd buffer passes to the caller, who releases it with quindle_bmp_free.
  MallocBuffer buffer = sink.Release(size);
  *output.data = buffer.release();
  *output.size = size;
}

// How a call lifts the output limit.
constexpr const char* kHowToAllowLarge = "; raise max_output_bytes to allow it";

JobReport TooLarge(const LargeOutput& refused) {
  JobReport job;
  job.error = QUINDLE_BMP_ERROR_TOO_LARGE;
  job.message = LargeOutputReason(refused) + kHowToAllowLarge;
  return job;
}

// The limit applied to the image a scale decodes, counted at 24 bits: read
// ahead as far as it takes from a source of unknown length.
std::optional<LargeOutput> DecodedTooLarge(PeekedSource& source, ReplaySource& replay,
                                           std::uint64_t maxOutputBytes) {
  const HeaderReport report = InspectBytes(source.FirstBytes());
  // Without headers or with a non-positive width there is nothing to bound here, so the decoder
  // judges the file.
  if (!report.HeadersRead() || report.info.biWidth <= 0) return std::nullopt;
  const std::int64_t height = report.info.biHeight < 0 ? -std::int64_t{report.info.biHeight}
                                                       : report.info.biHeight;
  // The reader refuses more pixels on its own, before any is held.
  if (height > kMaxPixelCount / report.info.biWidth) return std::nullopt;
  // The decoded image is counted as a 24-bit file of the same size; 1000 by 1000 gives a 3000-byte
  // stride, so 3,000,000 bytes plus the headers.
  const auto decoded = static_cast<std::uint64_t>(RowStride(report.info.biWidth, 24) * height +
                                                  kHeadersSize);
  if (decoded <= maxOutputBytes) return std::nullopt;
  // The input length is used when the source knows it. Otherwise the bytes are read ahead into
  // replay, up to as many as would allow the decoded size, and the decoder gets those bytes again
  // later.
  const std::optional<std::uint64_t> length = source.Remaining();
  const std::uint64_t input =
      length ? *length : replay.ReadAhead(static_cast<std::size_t>(InputBytesAllowing(decoded)));
  if (!ExceedsOutputLimit(decoded, input, maxOutputBytes)) return std::nullopt;
  return LargeOutput{report.info.biWidth, height, report.info.biBitCount, decoded, input,
                     maxOutputBytes};
}

JobReport FromOutcome(const BrightnessJobOutcome& outcome, const OpenedInput& input) {
  // A size refusal is checked first, then a read refusal, then a save error; a job that succeeded
  // may still carry a rows warning.
  if (outcome.tooLarge) return TooLarge(*outcome.tooLarge);
  if (!outcome.Read() || outcome.openError) return input.Refusal(outcome.load, outcome.form);
  if (outcome.saveError) return SaveReport(outcome.saveError);
  JobReport job;
  if (std::string warning = RowsWarning(outcome.rows, outcome.keptForm); !warning.empty()) {
    job.warnings.push_back(std::move(warning));
  }
  return job;
}

}  // namespace

JobReport BrightenJob(const quindle_bmp_input& input, const quindle_bmp_output& output,
                      std::int32_t redPercent, std::int32_t greenPercent,
                      std::int32_t bluePercent, std::uint64_t maxOutputBytes) {
  OpenedInput opened(input);
  PeekedSource* source = opened.Source();
  // An input that cannot be opened, or is a folder, is refused before the output is touched.
  if (source == nullptr) return opened.Refusal(LoadStatus::CannotOpen);
  switch (output.kind) {
    case QUINDLE_BMP_OUTPUT_PATH:
      // The close callback lets the file job shut the input before it replaces a path that may
      // name that input.
      return FromOutcome(BrightenIntoFileJob(*source, output.path, redPercent, greenPercent,
                                             bluePercent, [&opened] { opened.Close(); },
                                             maxOutputBytes),
                         opened);
    case QUINDLE_BMP_OUTPUT_MEMORY: {
      MallocSink sink;
      // The file written is about as long as the file read.
      if (input.kind == QUINDLE_BMP_INPUT_MEMORY) sink.Expect(input.size);
      JobReport job = FromOutcome(
          BrightenStreamJob(*source, sink, redPercent, greenPercent, bluePercent, maxOutputBytes),
          opened);
      // The buffer reaches the caller only on success, so output.data and output.size are left
      // untouched otherwise.
      if (job.error == QUINDLE_BMP_OK) Deliver(sink, output);
      return job;
    }
    case QUINDLE_BMP_OUTPUT_CALLBACK:
      break;
  }
  CallbackSink sink(output.write, output.context);
  return FromOutcome(
      BrightenStreamJob(*source, sink, redPercent, greenPercent, bluePercent, maxOutputBytes),
      opened);
}

JobReport ScaleJob(const quindle_bmp_input& input, const quindle_bmp_output& output, char mode,
                   std::int32_t size, std::uint64_t maxOutputBytes) {
  OpenedInput opened(input);
  PeekedSource* source = opened.Source();
  if (source == nullptr) return opened.Refusal(LoadStatus::CannotOpen);
  // Reads go through replay, so the bytes DecodedTooLarge read ahead are handed to the decoder
  // again.
  ReplaySource replay({}, *source);
  if (const auto refused = DecodedTooLarge(*source, replay, maxOutputBytes)) {
    return TooLarge(*refused);
  }
  BitmapImage image;
  DecodeJobOutcome decoded;
  // An allocation failure while decoding becomes a NO_MEMORY refusal instead of propagating from
  // the call.
  try {
    decoded = DecodeJob(replay, image);
  } catch (const std::bad_alloc&) {
    decoded.load = LoadStatus::OutOfMemory;
  }
  if (!decoded.Read() || decoded.openError) return opened.Refusal(decoded.load, decoded.status);
  JobReport job;
  // A file read in its own form reports its own row counts; otherwise the count is worked out from
  // the bytes consumed.
  if (!decoded.keptForm) {
    opened.WarnIfCutShort(job);
  } else if (decoded.cutShort) {
    job.warnings.push_back("cut short: " + std::to_string(decoded.rowsPresent) + " of " +
                           std::to_string(decoded.form.height) +
                           " rows present; the missing rows are written white");
  }
  // The new size is bound as a declared one is, before it is made: a few
  // bytes scaled up to gigabytes are refused too.
  if (const std::optional<RescaledSize> planned =
          RescaledSizeOf(mode, image.Width(), image.Height(), size)) {
    const auto outputBytes =
        static_cast<std::uint64_t>(WrittenFileSize({planned->width, planned->height, 24, 0, 0}));
    // The input length is what replay consumed plus whatever the source knows remains; an unknown
    // remainder counts as 0.
    const std::uint64_t inputBytes = replay.Consumed() + source->Remaining().value_or(0);
    if (ExceedsOutputLimit(outputBytes, inputBytes, maxOutputBytes)) {
      return TooLarge(LargeOutput{planned->width, planned->height, 24, outputBytes, inputBytes,
                                  maxOutputBytes, true});
    }
  }
  // The input is closed before saving, because a path output may name the input.
  opened.Close();
  if (const ScaleStatus scaled = ScaleLoaded(image, mode, size); scaled != ScaleStatus::Scaled) {
    // Any other failed scale status is reported as no memory.
    job.error = scaled == ScaleStatus::TooLarge ? QUINDLE_BMP_ERROR_TOO_LARGE
                                                : QUINDLE_BMP_ERROR_NO_MEMORY;
    job.message = ScaleFailureReason(scaled);
    return job;
  }
  std::error_code error;
  // errno is cleared so that LastErrno gives EIO when a failing sink sets no errno.
  errno = 0;
  switch (output.kind) {
    case QUINDLE_BMP_OUTPUT_PATH:
      error = SaveWithReason(image, output.path);
      break;
    case QUINDLE_BMP_OUTPUT_MEMORY: {
      MallocSink sink;
      if (!SaveToSink(image, sink)) {
        error = LastErrno();
      } else {
        Deliver(sink, output);
      }
      break;
    }
    case QUINDLE_BMP_OUTPUT_CALLBACK: {
      CallbackSink sink(output.write, output.context);
      // The callback's own error is preferred to errno.
      if (!SaveToSink(image, sink)) error = sink.Error() ? sink.Error() : LastErrno();
      break;
    }
  }
  if (!error) return job;
  JobReport saved = SaveReport(error);
  // Warnings found before the failure, such as a cut-short file, come first in the failed report.
  saved.warnings.insert(saved.warnings.begin(), job.warnings.begin(), job.warnings.end());
  return saved;
}

JobReport InfoJob(const quindle_bmp_input& input, HeaderRecord& record) {
  HeaderReport report;
  std::string name = "-";
  switch (input.kind) {
    case QUINDLE_BMP_INPUT_PATH:
      name = input.path;
      report = InspectFile(name);
      break;
    case QUINDLE_BMP_INPUT_MEMORY: {
      const auto* bytes = static_cast<const std::uint8_t*>(input.data);
      // At most kInspectedBytes of a memory input are inspected.
      report = InspectBytes({bytes, bytes + std::min(input.size, kInspectedBytes)});
      break;
    }
    case QUINDLE_BMP_INPUT_CALLBACK: {
      CallbackSource source(input.read, input.context);
      std::vector<std::uint8_t> bytes(kInspectedBytes);
      // The vector shrinks to the count that the single Read returned.
      bytes.resize(source.Read(bytes.data(), bytes.size()));
      report = InspectBytes(std::move(bytes));
      report.readError = source.Error();
      break;
    }
  }
  record.Fill(report, name);
  JobReport job;
  // A file that is not a BMP or does not load is no error here; only failing to reach its bytes
  // gives READ, with the reason the record wrote.
  if (report.folder || report.openError || report.readError) {
    job.error = QUINDLE_BMP_ERROR_READ;
    job.message = record.Info().reason;
    const std::error_code system = report.openError ? report.openError : report.readError;
    job.systemError = report.folder ? EISDIR : system.value();
  }
  return job;
}

JobReport MeasureJob(const quindle_bmp_input& input, double whitePercentile,
                     std::int32_t pointX, std::int32_t pointY, quindle_bmp_statistics& statistics) {
  OpenedInput opened(input);
  PeekedSource* source = opened.Source();
  if (source == nullptr) return opened.Refusal(LoadStatus::CannotOpen);
  std::optional<PixelPoint> point;
  // A negative coordinate on either axis means no point was asked for.
  if (pointX >= 0 && pointY >= 0) point = PixelPoint{pointX, pointY};
  const StatisticsJobOutcome outcome = MeasureStreamJob(*source, point);
  if (!outcome.Succeeded()) return opened.Refusal(outcome.load, outcome.form);
  // The statistics are zeroed only on success, so a refused call leaves the caller's struct
  // unchanged.
  statistics = {};
  const PixelTally& tally = outcome.tally;
  const ChannelHistograms& histograms = tally.histograms;
  statistics.width = outcome.width;
  statistics.height = outcome.height;
  statistics.rows_present = tally.rowsPresent;
  statistics.rows_declared = tally.rowsDeclared;
  statistics.cut_short = tally.cutShort ? 1 : 0;
  statistics.pixels = histograms.Count();
  const auto spread = [](const ChannelPercentages& percentages, std::int32_t* into) {
    into[0] = percentages.red;
    into[1] = percentages.green;
    into[2] = percentages.blue;
  };
  // Index c follows the order of kChannels and fills histogram, least, most and mean by that
  // index.
  for (std::size_t c = 0; c < kChannels.size(); ++c) {
    const Channel channel = kChannels[c];
    const ChannelHistograms::Bins& bins = histograms.Of(channel);
    std::copy(bins.begin(), bins.end(), statistics.histogram[c]);
    statistics.least[c] = histograms.Least(channel);
    statistics.most[c] = histograms.Most(channel);
    statistics.mean[c] = histograms.Mean(channel);
  }
  spread(GrayWorldPercentages(histograms), statistics.gray_world);
  spread(WhitePatchPercentages(histograms, whitePercentile), statistics.white_patch);
  // The neutral fields stay zero unless the point lay in a counted row.
  if (tally.point) {
    statistics.point_found = 1;
    statistics.point_colour[0] = tally.point->red;
    statistics.point_colour[1] = tally.point->green;
    statistics.point_colour[2] = tally.point->blue;
    spread(NeutralPercentages(*tally.point), statistics.neutral);
  }
  JobReport job;
  // A cut-short file still succeeds; the warning gives how many of the declared rows were counted.
  if (tally.cutShort) {
    job.warnings.push_back("cut short: " + std::to_string(tally.rowsPresent) + " of " +
                           std::to_string(tally.rowsDeclared) +
                           " rows present; only those are counted");
  }
  return job;
}

}  // namespace quindle::api
