// Run-length streams of any content, in a file of a few declared pixels: the
// copy in the file's own form and the decode never leave their buffers, agree
// on where the stream ends, keep every byte but the pixel values, and with
// percentages of 100 over a palette of distinct colours change nothing.
//
// Input: a word of shape: width and height (a byte each, six bits used, the
// height byte's top bit for top-down rows), a byte whose low bit picks RLE4
// over RLE8 and whose upper bits shorten the palette, then three bits for the
// info header (0: 40 bytes; 1: OS/2 2.x of 20 to 35 bytes, by the top four
// bits; 2: OS/2 2.x of 64; 3: V2; 4: V3; 5: V4; 6 and 7: V5); a V5 header
// takes two more words, where its embedded profile starts counted from the
// pixels (modulo 4096) and whether it has one (low bit); then three
// percentages, then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "jobs/BrightnessJob.h"
#include "jobs/DecodeJob.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t InfoHeaderSize(std::uint32_t shape) {
  switch (shape >> 25 & 7) {
    case 0: return 40;
    case 1: return 20 + (shape >> 28);
    case 2: return 64;
    case 3: return 52;
    case 4: return 56;
    case 5: return 108;
    default: return 124;
  }
}

Bytes MakeFile(quindle::fuzz::InputReader& input) {
  const std::uint32_t shape = input.U32();
  const std::int32_t width = static_cast<std::int32_t>(shape & 0x3F) + 1;
  const std::int32_t height = static_cast<std::int32_t>(shape >> 8 & 0x3F) + 1;
  const bool fourBit = (shape >> 16 & 1) != 0;
  const std::uint32_t full = fourBit ? 16 : 256;
  const std::uint32_t colours = full - (shape >> 17 & (full - 1));
  const std::uint32_t infoSize = InfoHeaderSize(shape);
  const std::uint32_t pixelStart = 14 + infoSize + 4 * colours;
  Bytes file(pixelStart);
  std::uint8_t* out = file.data();
  out = quindle::StoreLittleEndian16(out, 19778);
  out = quindle::StoreLittleEndian32(out, 0);
  out = quindle::StoreLittleEndian32(out, 0);
  out = quindle::StoreLittleEndian32(out, pixelStart);
  // The 40-byte header's fields as far as the header holds them.
  std::uint8_t fields[40] = {};
  std::uint8_t* field = fields;
  field = quindle::StoreLittleEndian32(field, infoSize);
  field = quindle::StoreLittleEndian32(field, static_cast<std::uint32_t>(width));
  // Top-down streams too, when the height byte's top bit says so.
  field = quindle::StoreLittleEndian32(
      field, static_cast<std::uint32_t>((shape >> 15 & 1) != 0 ? -height : height));
  field = quindle::StoreLittleEndian16(field, 1);
  field = quindle::StoreLittleEndian16(field, fourBit ? 4 : 8);
  field = quindle::StoreLittleEndian32(field, fourBit ? 2 : 1);
  field = quindle::StoreLittleEndian32(field, 0);
  field = quindle::StoreLittleEndian32(field, 2835);
  field = quindle::StoreLittleEndian32(field, 2835);
  field = quindle::StoreLittleEndian32(field, colours);
  std::copy_n(fields, std::min<std::uint32_t>(infoSize, 40), out);
  if (infoSize == 124) {
    const std::uint32_t profileAt = input.U32() % 4096;
    const std::uint32_t hasProfile = input.U32() & 1;
    quindle::StoreLittleEndian32(out + 112, pixelStart - 14 + profileAt);
    quindle::StoreLittleEndian32(out + 116, hasProfile);
  }
  // Distinct colours: entry i is i, 255 - i, i * 7.
  for (std::uint32_t i = 0; i < colours; ++i) {
    std::uint8_t* entry = file.data() + 14 + infoSize + 4 * i;
    entry[0] = static_cast<std::uint8_t>(i);
    entry[1] = static_cast<std::uint8_t>(255 - i);
    entry[2] = static_cast<std::uint8_t>(i * 7);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  using namespace quindle::fuzz;
  InputReader input(data, size);
  Bytes file = MakeFile(input);
  const std::int32_t red = input.I32();
  const std::int32_t green = input.I32();
  const std::int32_t blue = input.I32();
  file.insert(file.end(), input.Data(), input.Data() + input.Size());

  MemorySource source(file);
  MemorySink copy;
  const BrightnessJobOutcome outcome = BrightenStreamJob(source, copy, red, green, blue);
  Check(outcome.Succeeded() && outcome.keptForm, "a run-length file was not copied in its form");
  Check(copy.Bytes().size() == file.size(), "the copy's length differs");
  const std::size_t pixelStart = LoadLittleEndian32(file.data() + 10);
  for (std::size_t i = 0; i < pixelStart; ++i) {
    Check(copy.Bytes()[i] == file[i], "a byte before the pixels changed");
  }

  BitmapImage before;
  MemorySource decodeSource(file);
  const DecodeJobOutcome decoded = DecodeJob(decodeSource, before);
  Check(decoded.keptForm, "a run-length file was not decoded");
  Check(decoded.cutShort == outcome.rows.CutShort() && decoded.rowsPresent == outcome.rows.rowsPresent,
        "the copy and the decode disagree on where the stream ends");
  BitmapImage after;
  MemorySource copySource(copy.Bytes());
  const DecodeJobOutcome again = DecodeJob(copySource, after);
  Check(again.keptForm && again.cutShort == decoded.cutShort &&
            again.rowsPresent == decoded.rowsPresent,
        "the copy's codes read otherwise than the input's");

  MemorySource sameSource(file);
  MemorySink same;
  BrightenStreamJob(sameSource, same, 100, 100, 100);
  Check(same.Bytes() == file, "percentages of 100 changed a file of distinct colours");
  return 0;
}
