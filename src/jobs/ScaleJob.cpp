/*
 * Rescales a BMP to a 24-bit output, either in memory (ScaleLoaded) or streamed through
 * StreamedScale. StreamedScale needs its calls in order: Start reads the first bytes, judges them
 * with JudgeAsLoad and picks the module's reader or the reading mode; then Plan or PlanOwnSize
 * fixes the target size; TooLarge may check it against the output limit; and Write emits the
 * headers and the rows. Rows pass through RowRescaler: bottom-up input streams straight to the
 * sink, while top-down input is spooled and written back last row first.
 */
#include "jobs/ScaleJob.h"

#include <new>

#include "bmp/BmpLayout.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "bmp/FormDecoder.h"
#include "bmp/LoadRows.h"
#include "jobs/HeaderReport.h"
#include "jobs/LoadVerdict.h"
#include "jobs/RefusalReason.h"
#include "jobs/SpooledRows.h"
#include "utilities/RowRescaler.h"
#include "utilities/ScaleImage.h"

namespace quindle {
namespace {

// New rows straight into the output: they come last first, as a BMP file
// stores them.
class SinkRows final : public RescaledRows {
 public:
  explicit SinkRows(ByteSink& sink) : sink_(sink) {}
  // The row index is ignored, so this sink is used only when the rescaler already delivers rows in
  // file order, that is, for bottom-up input.
  bool Row(std::int32_t, std::span<const std::uint8_t> bytes) override {
    return sink_.Write(bytes.data(), bytes.size());
  }

 private:
  ByteSink& sink_;
};

// Load and ScaleImage leave a resolution of 0 at the default.
std::int32_t Resolution(std::int32_t pixelsPerMeter) {
  return pixelsPerMeter == 0 ? kDefaultPixelsPerMeter : pixelsPerMeter;
}

}  // namespace

ScaleStatus ScaleLoaded(BitmapImage& image, char mode, std::int32_t size) {
  try {
    // A false result from ScaleImage is reported as TooLarge, and an allocation failure becomes
    // OutOfMemory instead of an exception.
    return ScaleImage(image, mode, size) ? ScaleStatus::Scaled : ScaleStatus::TooLarge;
  } catch (const std::bad_alloc&) {
    return ScaleStatus::OutOfMemory;
  }
}

std::string ScaleFailureReason(ScaleStatus status) {
  switch (status) {
    case ScaleStatus::Scaled:
      return {};
    case ScaleStatus::TooLarge:
      return "the new size would exceed the limit of 268435456 pixels";
    case ScaleStatus::OutOfMemory:
      break;
  }
  return "not enough memory for the new size";
}

std::string ScaleReadFailure(const std::string& path, const DecodeJobOutcome& outcome) {
  // The file is inspected again only to word the message; the decode's own error replaces what
  // this second look found, as an open error when the load never opened and as a read error
  // otherwise.
  HeaderReport report = InspectFile(path);
  if (outcome.load == LoadStatus::CannotOpen) {
    report.openError = outcome.openError;
  } else if (outcome.openError) {
    report.readError = outcome.openError;
  }
  return ReadFailureReason(report, outcome.load, outcome.status, path);
}

DecodeJobOutcome StreamedScale::Start() {
  DecodeJobOutcome outcome;
  std::vector<std::uint8_t> start(static_cast<std::size_t>(kHeadersSize));
  // The vector shrinks to what actually came, so a short file is judged on fewer bytes.
  start.resize(input_.Read(start.data(), start.size()));
  outcome.load = input_.Error() ? LoadStatus::ReadError : JudgeAsLoad(start);
  // replay_ is built from the bytes already read and from input_, and both reading paths below
  // read through it.
  replay_.emplace(std::move(start), input_);
  if (outcome.load == LoadStatus::Loaded) {
    outcome.load = ReadHeaders(*replay_, file_, info_);
    // moduleForm_ tells Decode which decoder to use.
    moduleForm_ = outcome.load == LoadStatus::Loaded;
    width_ = info_.biWidth;
    height_ = info_.biHeight;
    xPixelsPerMeter_ = info_.biXPelsPerMeter;
    yPixelsPerMeter_ = info_.biYPelsPerMeter;
  } else if (outcome.load != LoadStatus::ReadError) {
    outcome.status = ReadForm(*replay_, form_, consumed_);
    outcome.keptForm = outcome.status == FormStatus::Read;
    outcome.form = form_;
    width_ = form_.width;
    height_ = form_.height;
    // Only the reading mode's path sets topDown_; the module's path leaves it untouched.
    topDown_ = form_.topDown;
    xPixelsPerMeter_ = form_.xPixelsPerMeter;
    yPixelsPerMeter_ = form_.yPixelsPerMeter;
  }
  // A read error met during either header read overrides both verdicts, and its code goes into
  // openError for ScaleReadFailure.
  if (replay_->Error()) {
    outcome.load = LoadStatus::ReadError;
    outcome.status = FormStatus::ReadError;
    outcome.keptForm = false;
    outcome.openError = replay_->Error();
  }
  return outcome;
}

ScaleStatus StreamedScale::Plan(char mode, std::int32_t size) {
  const std::optional<RescaledSize> planned = RescaledSizeOf(mode, width_, height_, size);
  if (!planned) return ScaleStatus::TooLarge;
  size_ = *planned;
  return ScaleStatus::Scaled;
}

std::uint64_t StreamedScale::OutputSize() const {
  // Resolution fields do not change the file's length, so they are passed as 0 here.
  return static_cast<std::uint64_t>(WrittenFileSize({size_.width, size_.height, 24, 0, 0}));
}

std::optional<LargeOutput> StreamedScale::TooLarge(std::uint64_t maxOutputBytes) {
  const std::uint64_t output = OutputSize();
  if (output <= maxOutputBytes) return std::nullopt;
  const std::uint64_t consumed = replay_->Consumed();
  std::uint64_t input = consumed;
  // A known end counts the whole input. Otherwise, as for a pipe, only enough bytes are read ahead
  // to reach InputBytesAllowing: 1000000 bytes of output need 10000 bytes of input.
  if (const std::optional<std::uint64_t> remaining = replay_->Remaining()) {
    input += *remaining;
  } else if (const std::uint64_t wanted = InputBytesAllowing(output); wanted > consumed) {
    input += replay_->ReadAhead(static_cast<std::size_t>(wanted - consumed));
  }
  if (!ExceedsOutputLimit(output, input, maxOutputBytes)) return std::nullopt;
  return LargeOutput{size_.width, size_.height, 24, output, input, maxOutputBytes, true};
}

ScaleStatus StreamedScale::PlanOwnSize() {
  // The product is taken in 64 bits so that two large sides cannot overflow before the comparison.
  if (std::int64_t{width_} * height_ > kMaxPixelCount) return ScaleStatus::TooLarge;
  size_ = RescaledSize{width_, height_};
  return ScaleStatus::Scaled;
}

FormDecodeResult StreamedScale::Decode(DecodedRows& rows) {
  FormDecodeResult result;
  if (moduleForm_) {
    DecodeRowsAsLoad(*replay_, file_, info_, rows);
  } else {
    // The bytes ReadForm consumed are passed as the offset at which the pixel data continues.
    DecodeFormRows(form_, static_cast<std::int64_t>(consumed_.size()), *replay_, rows, result);
  }
  return result;
}

bool StreamedScale::Rows(RescaledRows& out) {
  RowRescaler rescaler(width_, height_, size_, !topDown_, out);
  Decode(rescaler);
  // Success needs no read error and a rescaler that received every row.
  return !replay_->Error() && rescaler.Done();
}

bool StreamedScale::Write(ByteSink& sink) {
  const WrittenFormat format{size_.width, size_.height, 24, Resolution(xPixelsPerMeter_),
                             Resolution(yPixelsPerMeter_)};
  if (!WriteFileStart(sink, format, {})) return false;
  if (!topDown_) {
    SinkRows direct(sink);
    return Rows(direct);
  }
  // Top-down rows are spooled by their index and read back from y = height - 1 down to 0, the
  // order in which a BMP file stores them.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(RowStride(size_.width, 24)));
  SpooledRows spool(row.size());
  const bool written = spool.Open() && Rows(spool);
  // The spool's error is kept even on success, so the caller can inspect it afterwards.
  spoolError_ = spool.Error();
  if (!written) return false;
  for (std::int32_t y = size_.height - 1; y >= 0; --y) {
    if (!spool.Read(y, row)) {
      spoolError_ = spool.Error();
      return false;
    }
    if (!sink.Write(row.data(), row.size())) return false;
  }
  return true;
}

}  // namespace quindle
