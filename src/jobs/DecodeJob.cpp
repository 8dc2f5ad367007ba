/*
 * Decodes a bitmap from a byte source into an image using one of two readers. The first header
 * bytes are read once, judged, then handed with the rest of the source to a replay source, so
 * whichever reader follows sees the file from its first byte. A read error anywhere overrides
 * every verdict, and an image that neither reader read is reset.
 */
#include "jobs/DecodeJob.h"

#include <cerrno>
#include <new>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/FormDecoder.h"
#include "files/FileStream.h"
#include "files/ReplaySource.h"
#include "jobs/LoadVerdict.h"

namespace quindle {

DecodeJobOutcome DecodeJob(ByteSource& source, BitmapImage& image) {
  DecodeJobOutcome outcome;
  // Reads at most kHeadersSize bytes and shrinks the buffer to what arrived, so a short file is
  // judged on the bytes it has.
  std::vector<std::uint8_t> start(static_cast<std::size_t>(kHeadersSize));
  start.resize(source.Read(start.data(), start.size()));
  outcome.load = source.Error() ? LoadStatus::ReadError : JudgeAsLoad(start);
  ReplaySource replay(std::move(start), source);
  if (outcome.load == LoadStatus::Loaded) {
    outcome.load = LoadFromSource(image, replay);
  } else if (outcome.load != LoadStatus::ReadError) {
    std::vector<std::uint8_t> consumed;
    outcome.status = ReadForm(replay, outcome.form, consumed);
    if (outcome.status == FormStatus::Read) {
      FormDecodeResult result;
      try {
        // The count of header bytes the form reader already took tells the decoder where in the
        // replay source it now stands.
        outcome.status = DecodeForm(outcome.form, static_cast<std::int64_t>(consumed.size()),
                                    replay, image, result);
      } catch (const std::bad_alloc&) {
        outcome.load = LoadStatus::OutOfMemory;
        outcome.status = FormStatus::TooManyPixels;
      }
      outcome.keptForm = outcome.status == FormStatus::Read;
      outcome.cutShort = result.cutShort;
      outcome.rowsPresent = result.rowsPresent;
    }
  }
  if (replay.Error()) {
    outcome.load = LoadStatus::ReadError;
    outcome.status = FormStatus::ReadError;
    outcome.keptForm = false;
    outcome.openError = replay.Error();
  }
  if (!outcome.Read()) ResetImage(image);
  return outcome;
}

DecodeJobOutcome DecodeFileJob(const char* path, BitmapImage& image) {
  // errno is cleared first so a failed open reports this open's error; a null path reports EINVAL
  // instead.
  errno = 0;
  const FileStream stream = OpenFile(path, "rb");
  if (!stream) {
    DecodeJobOutcome outcome;
    outcome.openError = std::error_code(path == nullptr ? EINVAL : errno, std::generic_category());
    ResetImage(image);
    return outcome;
  }
  FileSource source(stream.get());
  return DecodeJob(source, image);
}

}  // namespace quindle
