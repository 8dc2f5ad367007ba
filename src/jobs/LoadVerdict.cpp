#include "jobs/LoadVerdict.h"

#include <span>

#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"

namespace quindle {

LoadStatus JudgeAsLoad(const std::vector<std::uint8_t>& start) {
  if (start.size() >= 2 && LoadLittleEndian16(start.data()) != kBmpSignature) {
    return LoadStatus::NotBmp;
  }
  // A short OS/2 2.x header is kept in its own form by the reading mode,
  // which the module's job, writing a 40-byte header, would not.
  constexpr std::size_t kSizeEnd = kFileHeaderSize + 4;
  if (start.size() >= kSizeEnd && IsShortOs2InfoHeader(LoadLittleEndian32(&start[kFileHeaderSize]))) {
    return LoadStatus::UnsupportedCompression;
  }
  if (start.size() < static_cast<std::size_t>(kHeadersSize)) return LoadStatus::HeadersCutShort;
  FileHeader file;
  InfoHeader info;
  ParseHeaders(std::span<const std::uint8_t, kHeadersSize>(start.data(), kHeadersSize), file, info);
  return ClassifyHeaders(info);
}

}  // namespace quindle
