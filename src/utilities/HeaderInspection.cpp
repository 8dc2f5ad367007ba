#include "utilities/HeaderInspection.h"

#include <cstdio>

#include "files/FileStream.h"
#include "files/ReadChecked.h"

namespace quindle {
namespace {

// bfType 0 is the caller's sign that the file did not open.
FileHeader NotOpened() {
  FileHeader header;
  header.bfType = 0;
  return header;
}

}  // namespace

// A file that opens but cannot be read, a folder included, counts as one that
// did not open; only a real end of file leaves defaults in the record.

FileHeader ReadFileHeaderOf(const char* path) {
  const FileStream stream = OpenFile(path, "rb");
  if (!stream) return NotOpened();
  FileHeader header;
  ReadField(header.bfType, stream.get());
  ReadFileHeaderAfterType(header, stream.get());
  return std::ferror(stream.get()) != 0 ? NotOpened() : header;
}

InfoHeader ReadInfoHeaderOf(const char* path) {
  InfoHeader header;
  const FileStream stream = OpenFile(path, "rb");
  if (!stream) {
    return header;
  }
  SkipBytes(stream.get(), kFileHeaderSize);
  ReadInfoHeader(header, stream.get());
  if (std::ferror(stream.get()) != 0) return InfoHeader{};
  return header;
}

std::int32_t BitDepthOfFile(const char* path) { return ReadInfoHeaderOf(path).biBitCount; }

}  // namespace quindle
