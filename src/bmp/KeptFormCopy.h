#pragma once

#include <cstdint>
#include <span>

#include "bmp/BmpForm.h"
#include "bmp/PixelValueMap.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"

namespace quindle {

// How a copy in the file's own form ended.
struct KeptFormCopyResult {
  bool written = true;        // every byte reached the sink
  std::int64_t rowsPresent = 0;  // rows the file holds whole (run-length: rows ended)
  std::int64_t rowsDeclared = 0;
  bool cutShort = false;      // the pixel data ends early, or a run-length stream never ends
};

// Copies a file the reading mode reads with only its pixel values mapped:
// every other byte (headers, masks, palette, gaps, run-length codes, deltas,
// padding, anything after the pixels) is copied as it is, and a file cut short
// stays cut short. `consumed` holds the bytes ReadForm took from the source.
// Reads and writes in file order in a fixed buffer; a read error stops the
// copy and the source reports it.
KeptFormCopyResult CopyKeptForm(const BmpForm& form, const PixelValueMap& map,
                                std::span<const std::uint8_t> consumed, ByteSource& source,
                                ByteSink& sink);

}  // namespace quindle
