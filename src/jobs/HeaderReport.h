#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "bmp/BmpForm.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpReader.h"

namespace quindle {

// The file header, the longest info header (V5, 124 bytes), the masks that
// may follow a 40-byte one and the largest palette: all a description of the
// headers needs.
inline constexpr std::size_t kInspectedBytes = 14 + 124 + 16 + 1024;

// What a file's first bytes say, and what the reader makes of its headers.
struct HeaderReport {
  LoadStatus status = LoadStatus::CannotOpen;
  std::error_code openError;  // why it could not be opened
  std::error_code readError;  // why its first bytes could not be read
  bool folder = false;
  std::vector<std::uint8_t> firstBytes;  // up to kInspectedBytes, fewer when the file is shorter
  FileHeader file;
  InfoHeader info;
  // The reading mode's verdict and what it read, for files the reader refuses.
  FormStatus formStatus = FormStatus::ReadError;
  BmpForm form;

  // Both headers were there to read (whether or not the reader accepts them).
  bool HeadersRead() const;
  // The tool reads the file: the reader accepts it, or the reading mode does.
  bool Reads() const;
};

// Opens the file and reads its first bytes, never more.
HeaderReport InspectFile(const std::string& path);

// Reads up to kInspectedBytes from a descriptor (a pipe), keeping what came.
std::vector<std::uint8_t> ReadFirstBytes(int descriptor, std::error_code& readError);

// Judges bytes that were already read.
HeaderReport InspectBytes(std::vector<std::uint8_t> firstBytes);

}  // namespace quindle
