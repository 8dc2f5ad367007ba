#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bmp/BmpForm.h"
#include "bmp/BmpHeaders.h"
#include "bmp/DecodedRows.h"
#include "bmp/FormDecoder.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "files/ReplaySource.h"
#include "image/BitmapImage.h"
#include "jobs/DecodeJob.h"
#include "jobs/OutputLimit.h"
#include "utilities/Rescaling.h"
#include "utilities/RowRescaler.h"

namespace quindle {

enum class ScaleStatus { Scaled, TooLarge, OutOfMemory };

// Rescales a loaded image as `scale` does (see ScaleImage for the modes).
ScaleStatus ScaleLoaded(BitmapImage& image, char mode, std::int32_t size);

// Why a rescale failed, in one line.
std::string ScaleFailureReason(ScaleStatus status);

// Why a named file could not be read for rescaling, in one line, from how
// reading it ended.
std::string ScaleReadFailure(const std::string& path, const DecodeJobOutcome& outcome);

// Rescales a BMP file of any form the reading mode reads as a stream: rows
// decoded in the file's order, two source rows and one new row held at a
// time, the bytes of Load (or the reading mode's decode), ScaleImage and
// Save. Only the new grid is bound by the pixel limit. A bottom-up file (every
// file Load reads) is written as it is read; the new rows of a top-down file
// come first row first and wait in a temporary file, to be written bottom-up.
class StreamedScale {
 public:
  explicit StreamedScale(ByteSource& input) : input_(input) {}

  // Reads and judges the input's headers; the outcome tells what was read and,
  // when Read() is false, why not.
  DecodeJobOutcome Start();
  // The new size for a mode of ScaleImage; TooLarge beyond the pixel limit.
  ScaleStatus Plan(char mode, std::int32_t size);
  // The size it has: the picture as decoded (rescaled to its own size, which
  // leaves every pixel as it is); TooLarge beyond the pixel limit.
  ScaleStatus PlanOwnSize();
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The file's rows come first row first (only in the reading mode).
  bool TopDown() const { return topDown_; }
  RescaledSize Planned() const { return size_; }
  // The bytes of the output, once planned.
  std::uint64_t OutputSize() const;
  // The planned output when `maxOutputBytes` refuses it: a source of unknown
  // length is read ahead as far as it takes to show the output in proportion.
  // A read error on the way is left for the source to report.
  std::optional<LargeOutput> TooLarge(std::uint64_t maxOutputBytes);
  // Writes the rescaled file; false when a write fell short or a read failed
  // (the input then reports it), or when a temporary file failed (`spoolError`).
  bool Write(ByteSink& sink);
  // The new rows as 24-bit BMP rows, in the order the file's rows come: last
  // first unless the file is top-down; false as Write.
  bool Rows(RescaledRows& out);
  std::error_code SpoolError() const { return spoolError_; }
  // The decoded rows, once started, handed to `rows` in the order the file
  // stores them; what the reading mode found of a file cut short (nothing in
  // the module's form, where missing rows are white). A read error is left
  // for the source to report.
  FormDecodeResult Decode(DecodedRows& rows);

 private:
  ByteSource& input_;
  std::optional<ReplaySource> replay_;
  bool moduleForm_ = false;
  FileHeader file_;
  InfoHeader info_;
  BmpForm form_;
  std::vector<std::uint8_t> consumed_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool topDown_ = false;
  RescaledSize size_{1, 1};
  std::int32_t xPixelsPerMeter_ = 0;
  std::int32_t yPixelsPerMeter_ = 0;
  std::error_code spoolError_;
};

}  // namespace quindle
