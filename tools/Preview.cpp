/*
 * Builds a side-by-side preview BMP. Each PreviewSide decodes an image, scales it to at most 512
 * pixels wide and spools its rows. WritePreview joins the two sides row by row into one 24-bit
 * picture, filling below the shorter side with white, and saves it through SaveReplacing.
 */
#include "Preview.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/BmpWriter.h"
#include "files/ByteSource.h"
#include "files/FileStream.h"
#include "files/ReplacingFile.h"
#include "jobs/ScaleJob.h"

namespace quindle::tool {
namespace {

constexpr std::int32_t kMaxPreviewWidth = 1024;

std::size_t StrideOf(std::int32_t width) { return static_cast<std::size_t>(RowStride(width, 24)); }

// Puts row y of a side into the picture's row at `bytes`: white below the
// side's last row.
bool PutSide(PreviewSide& side, std::int32_t y, std::vector<std::uint8_t>& row, std::uint8_t* bytes) {
  const auto size = static_cast<std::size_t>(side.Width()) * 3;
  // With heights 300 and 200, rows 200 to 299 of the shorter side are white.
  if (y >= side.Height()) {
    std::fill_n(bytes, size, 0xFF);
    return true;
  }
  if (!side.Row(y, row)) return false;
  std::copy_n(row.begin(), size, bytes);
  return true;
}

}  // namespace

bool PreviewSide::Read(const std::string& path) {
  const FileStream stream = OpenFile(path.c_str(), "rb");
  if (!stream) return false;
  FileSource source(stream.get());
  StreamedScale scale(source);
  const DecodeJobOutcome outcome = scale.Start();
  if (!outcome.Read() || outcome.openError) return false;
  // Each side gets half of the 1024-pixel width: a wider image is planned to 512 pixels wide, and
  // a narrower one keeps its own size.
  const ScaleStatus planned = scale.Width() > kMaxPreviewWidth / 2
                                  ? scale.Plan('W', kMaxPreviewWidth / 2)
                                  : scale.PlanOwnSize();
  if (planned != ScaleStatus::Scaled) return false;
  width_ = scale.Planned().width;
  height_ = scale.Planned().height;
  spool_.emplace(StrideOf(width_));
  return spool_->Open() && scale.Rows(*spool_);
}

std::error_code WritePreview(PreviewSide& before, PreviewSide& after, const std::string& path) {
  try {
    // For example, sides of 512x300 and 400x200 give a 912x300 picture.
    const WrittenFormat format{before.Width() + after.Width(),
                               std::max(before.Height(), after.Height()), 24, 0, 0};
    std::error_code writeError;
    const std::error_code error = SaveReplacing(
        path.c_str(), static_cast<std::uint64_t>(WrittenFileSize(format)),
        [&](ByteSink& sink) {
          errno = 0;
          // The picture row is zeroed once, and only pixel bytes are overwritten on each row, so
          // its stride padding stays zero.
          std::vector<std::uint8_t> picture(StrideOf(format.width), 0);
          std::vector<std::uint8_t> left(StrideOf(before.Width()));
          std::vector<std::uint8_t> right(StrideOf(after.Width()));
          bool written = WriteFileStart(sink, format, {});
          // BMP rows are stored bottom-up, so y runs from the last row down to 0.
          for (std::int32_t y = format.height - 1; written && y >= 0; --y) {
            if (!PutSide(before, y, left, picture.data()) ||
                !PutSide(after, y, right, picture.data() + std::size_t{3} * static_cast<std::size_t>(before.Width()))) {
              writeError = before.Error() ? before.Error() : after.Error();
              return false;
            }
            written = sink.Write(picture.data(), picture.size());
          }
          // errno was cleared before writing, so a sink failure that set it reports its own cause,
          // and EIO otherwise.
          if (!written) writeError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
          return written;
        },
        {});
    // SaveReplacing's error comes first, and otherwise any error met while producing the rows.
    return error ? error : writeError;
  } catch (const std::bad_alloc&) {
    // A failure to allocate the row buffers is returned as an error code instead of escaping.
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

}  // namespace quindle::tool
