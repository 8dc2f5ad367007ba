#pragma once

#include <cstdint>
#include <system_error>

#include "bmp/BmpForm.h"
#include "bmp/BmpReader.h"
#include "files/ByteSource.h"
#include "image/BitmapImage.h"

namespace quindle {

// How decoding a file for the tool and the doors ended.
struct DecodeJobOutcome {
  LoadStatus load = LoadStatus::CannotOpen;  // Load's verdict
  FormStatus status = FormStatus::ReadError; // the reading mode's, when that reader refuses
  bool keptForm = false;                     // decoded by the reading mode
  BmpForm form;                              // what the reading mode read, when it did
  std::error_code openError;                 // why the input could not be opened or read
  bool cutShort = false;                     // reading mode only
  std::int64_t rowsPresent = 0;

  bool Read() const { return load == LoadStatus::Loaded || status == FormStatus::Read; }
};

// Decodes a file into an image: through Load when it
// accepts the file, else through the reading mode, which holds 2-bit indices
// at depth 4 and every other form at its own depth.
DecodeJobOutcome DecodeJob(ByteSource& source, BitmapImage& image);
DecodeJobOutcome DecodeFileJob(const char* path, BitmapImage& image);

}  // namespace quindle
