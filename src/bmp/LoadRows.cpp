#include "bmp/LoadRows.h"

#include <algorithm>
#include <array>
#include <memory>

#include "bmp/BmpLayout.h"
#include "bmp/ColourArea.h"
#include "bmp/PixelCodec.h"
#include "bmp/RowReader.h"

namespace quindle {
namespace {

// Row bytes held at once, as the streamed brightness job holds them.
constexpr std::int64_t kBudgetBytes = std::int64_t{1} << 20;
// Pixels decoded at once around a wanted column: every group of 8 starts on a
// byte at every depth.
constexpr std::int32_t kGroupPixels = 8;

// The columns wanted are 0, 1, 2 and on, with none left out.
bool EveryColumn(std::span<const std::int32_t> columns) {
  return !columns.empty() && columns.front() == 0 &&
         columns.back() == static_cast<std::int32_t>(columns.size()) - 1;
}

class Gatherer final : public RowVisitor {
 public:
  Gatherer(const PixelCodec& codec, DecodedRows& rows) : codec_(codec), rows_(rows) {}

  bool Rows(const RowPiece& piece) override {
    const std::span<const std::int32_t> columns = rows_.Columns();
    for (std::int32_t k = 0; k < piece.rows; ++k) {
      const std::optional<std::int32_t> wanted = rows_.NextWanted();
      if (!wanted) return false;
      if (piece.bottomY - k != *wanted) continue;
      const std::uint8_t* bytes = piece.bytes + piece.pitch * k;
      ColorQuad* buffer = rows_.Buffer();
      if (EveryColumn(columns)) {
        // Every column from the first: the piece decoded in one go.
        const auto count = static_cast<std::int32_t>(columns.size());
        if (piece.firstX < count) {
          codec_.Decode(bytes, std::min(piece.count, count - piece.firstX),
                        PixelStride<ColorQuad>{buffer + piece.firstX, 1});
        }
        if (piece.endsRow && !rows_.Deliver()) return false;
        continue;
      }
      auto column = static_cast<std::size_t>(
          std::lower_bound(columns.begin(), columns.end(), piece.firstX) - columns.begin());
      std::int32_t group = -1;  // the first pixel of the group decoded
      for (; column < columns.size() && columns[column] < piece.firstX + piece.count; ++column) {
        const std::int32_t x = columns[column] - piece.firstX;
        if (x - x % kGroupPixels != group) {
          group = x - x % kGroupPixels;
          codec_.Decode(bytes + ByteOffsetOf(group, codec_.Depth()),
                        std::min(kGroupPixels, piece.count - group),
                        PixelStride<ColorQuad>{decoded_.data(), 1});
        }
        buffer[column] = decoded_[static_cast<std::size_t>(x - group)];
      }
      if (piece.endsRow && !rows_.Deliver()) return false;
    }
    return rows_.NextWanted().has_value();
  }

  void Missing(std::int32_t) override { DeliverRest(rows_, kWhite); }

 private:
  const PixelCodec& codec_;
  DecodedRows& rows_;
  std::array<ColorQuad, kGroupPixels> decoded_{};
};

}  // namespace

void DecodeRowsAsLoad(ByteSource& source, const FileHeader& file, const InfoHeader& info,
                      DecodedRows& rows) {
  const ColourArea area = ReadColourArea(source, file, info);
  if (source.Error()) return;
  const PixelCodec codec(info.biBitCount, area.palette, area.masks);
  Gatherer gatherer(codec, rows);
  ReadRows(source, PlanRows(info.biWidth, info.biHeight, info.biBitCount, kBudgetBytes), gatherer);
}

}  // namespace quindle
