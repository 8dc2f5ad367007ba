/*
 * Measures the colours of a BMP stream. Its first header bytes decide whether the rows go through
 * Load's reader or the reading mode's form reader, and a ReplaySource hands those bytes back ahead
 * of the rest, so each reader starts at the file's beginning. A read error anywhere turns the
 * outcome into ReadError, while a file cut short keeps its partial tally. Running out of memory
 * ends the pass as OutOfMemory.
 */
#include "jobs/StatisticsJob.h"

#include <new>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/ColourArea.h"
#include "files/InputFile.h"
#include "files/ReplaySource.h"
#include "jobs/LoadVerdict.h"

namespace quindle {
namespace {

// A read error is no cut-short file: what was counted is not a result.
StatisticsJobOutcome& ReadFailed(StatisticsJobOutcome& outcome, std::error_code error) {
  // Both statuses become ReadError so that Read() is false, and openError makes Succeeded() false
  // as well.
  outcome.load = LoadStatus::ReadError;
  outcome.form = FormStatus::ReadError;
  outcome.keptForm = false;
  outcome.openError = error;
  return outcome;
}

// The file's start judged as the brightness job judges it, then its rows
// counted by the reader that job takes them through.
StatisticsJobOutcome Measure(ByteSource& input, std::optional<PixelPoint> point) {
  StatisticsJobOutcome outcome;
  std::vector<std::uint8_t> start(static_cast<std::size_t>(kHeadersSize));
  // A file shorter than the headers leaves a shorter start for JudgeAsLoad to judge.
  start.resize(input.Read(start.data(), start.size()));
  if (input.Error()) return ReadFailed(outcome, input.Error());
  outcome.load = JudgeAsLoad(start);
  ReplaySource replay(std::move(start), input);
  if (outcome.load == LoadStatus::Loaded) {
    FileHeader file;
    InfoHeader info;
    outcome.load = ReadHeaders(replay, file, info);
    // Headers refused after the start was accepted end the pass with that verdict, width and
    // height still 0.
    if (outcome.load != LoadStatus::Loaded) {
      if (outcome.load == LoadStatus::ReadError) return ReadFailed(outcome, replay.Error());
      return outcome;
    }
    const ColourArea area = ReadColourArea(replay, file, info);
    outcome.width = info.biWidth;
    outcome.height = info.biHeight;
    // Rows are tallied only when reading the colour area met no read error; the check after the
    // branch reports such an error.
    if (!replay.Error()) TallyLoadRows(replay, info, area, point, outcome.tally);
  } else {
    BmpForm form;
    std::vector<std::uint8_t> consumed;
    outcome.form = ReadForm(replay, form, consumed);
    if (outcome.form != FormStatus::Read) {
      if (outcome.form == FormStatus::ReadError) return ReadFailed(outcome, replay.Error());
      return outcome;
    }
    outcome.keptForm = true;
    outcome.width = form.width;
    outcome.height = form.height;
    // consumed.size() tells the tally how far into the file ReadForm has already read.
    TallyFormPixels(form, static_cast<std::int64_t>(consumed.size()), replay, point, outcome.tally);
  }
  if (replay.Error()) return ReadFailed(outcome, replay.Error());
  return outcome;
}

}  // namespace

StatisticsJobOutcome MeasureStreamJob(ByteSource& input, std::optional<PixelPoint> point) {
  try {
    return Measure(input, point);
  } catch (const std::bad_alloc&) {
    // A fresh outcome drops whatever was counted, and its form stays ReadError, so Read() is
    // false.
    StatisticsJobOutcome outcome;
    outcome.load = LoadStatus::OutOfMemory;
    return outcome;
  }
}

StatisticsJobOutcome MeasureFileJob(const char* inputPath, std::optional<PixelPoint> point) {
  return WithInputFile<StatisticsJobOutcome>(
      inputPath, {}, [&](ByteSource& source, const auto&) { return MeasureStreamJob(source, point); });
}

}  // namespace quindle
