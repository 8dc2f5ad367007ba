#pragma once

#include <cstdio>
#include <system_error>

#include "bmp/BmpHeaders.h"
#include "files/ByteSource.h"
#include "image/BitmapImage.h"

namespace quindle {

// Why a load ended as it did; only Loaded is a success.
enum class LoadStatus {
  Loaded,
  CannotOpen,
  NotBmp,                  // the first two bytes are not "BM"; the image is untouched
  HeadersCutShort,         // the file ends inside its 54 header bytes
  RunLengthEncoded,        // compression 1 or 2
  UnsupportedCompression,  // any other compression, or masks at a depth other than 16
  UnsupportedDepth,
  TopDown,                 // negative height: rows stored top-down
  NonPositiveSize,         // width of 0 or less, or height of 0
  TooManyPixels,           // width x height above kMaxPixelCount
  OutOfMemory,
  ReadError,               // reading failed for another reason than the file's end
};

const char* Describe(LoadStatus status);

// Fills the image from an uncompressed BMP file. True when its headers were
// read and accepted, also when pixel rows are missing (they stay white).
// A refused file leaves a 1 x 1 image of depth 1 (resolution from the file
// when its headers were read), except a foreign signature, which changes nothing.
bool Load(BitmapImage& image, const char* path);
// The same with the reason; `reason`, when given, receives the system's
// reason for CannotOpen and ReadError.
LoadStatus LoadWithStatus(BitmapImage& image, const char* path,
                          std::error_code* reason = nullptr);

// The same from a source positioned at the start of the file; a ReadError's
// reason is the source's.
LoadStatus LoadFromSource(BitmapImage& image, ByteSource& source);
LoadStatus LoadFromStream(BitmapImage& image, std::FILE* stream);

// What the reader makes of complete headers with a "BM" signature: Loaded
// when it accepts them.
LoadStatus ClassifyHeaders(const InfoHeader& info);

// Reads both headers from the start of a source as Load does and judges them:
// NotBmp, HeadersCutShort, ReadError, a refusal, or Loaded when Load would go
// on to read the pixels. A short OS/2 2.x info header (16 to 39 bytes) is
// read at its own length, the fields it does not hold whole as 0, and the
// source is left at its end.
LoadStatus ReadHeaders(ByteSource& source, FileHeader& file, InfoHeader& info);
LoadStatus ReadAndClassifyHeaders(std::FILE* stream, FileHeader& file, InfoHeader& info);

// The state a refused file leaves: 1 x 1, depth 1, standard palette, one
// white pixel; the resolution is kept.
void ResetImage(BitmapImage& image);

}  // namespace quindle
