/*
 * Builds, once per file, lookup tables that rewrite stored pixel values by per-channel brightness
 * factors, then applies them to pixel bytes in place. Indexed forms get, for each index, the
 * palette entry nearest its own scaled colour, plus a table giving every byte value with all its
 * packed indices remapped. Direct-colour fields up to 16 bits get a table of every value; 24-bit
 * and plain 32-bit pixels then use three byte tables, 16-bit pixels one table of all 65536 words,
 * and other 32-bit layouts are mapped field by field. The constructor fills every table, so the
 * map methods only read them.
 */
#include "bmp/PixelValueMap.h"

#include <cstring>

#include "bmp/LittleEndian.h"
#include "bmp/NearestPaletteIndex.h"

namespace quindle {
namespace {

// Wider fields are scaled per pixel, since a table would need 2^width entries.
constexpr std::uint32_t kLargestTabledWidth = 16;
// Every value of a field up to 24 bits wide is exact in single precision.
constexpr std::uint32_t kLargestSingleValue = (std::uint32_t{1} << 24) - 1;

// The largest value a field of `width` bits holds, e.g. 31 for width 5; width 32 is handled apart
// because shifting a 32-bit 1 by 32 is undefined.
std::uint32_t MostOf(std::uint32_t width) {
  return width >= 32 ? std::uint32_t{0xFFFFFFFF} : (std::uint32_t{1} << width) - 1;
}

}  // namespace

std::uint32_t ScaleField(std::uint32_t value, float factor, std::uint32_t most) {
  if (most > kLargestSingleValue) {
    // Single precision would round a value this wide before the multiply.
    const double product = static_cast<double>(value) * static_cast<double>(factor);
    // A negative factor gives a negative product, which clamps to 0.
    if (product < 0.0) return 0;
    if (product >= static_cast<double>(most)) return most;
    return static_cast<std::uint32_t>(product);
  }
  const float product = static_cast<float>(value) * factor;
  if (product < 0.0f) return 0;
  // Compared in single precision as the product is.
  if (product >= static_cast<float>(most)) return most;
  // Truncation toward zero: value 100 with factor 0.5 gives 50; value 200 with factor 1.5 gives
  // 300, which clamps to 255 when most is 255.
  return static_cast<std::uint32_t>(product);
}

std::uint32_t PixelValueMap::Field::Map(std::uint32_t pixel) const {
  // A channel the form lacks contributes no bits.
  if (place.width == 0) return 0;
  const std::uint32_t value = place.Get(pixel);
  const std::uint32_t mapped =
      table.empty() ? ScaleField(value, factor, MostOf(place.width)) : table[value];
  // The result holds only this field's bits at their place; callers OR the three fields with the
  // bits they keep.
  return mapped << place.shift;
}

PixelValueMap::PixelValueMap(const BmpForm& form, ChannelFactors factors) : depth_(form.depth) {
  if (form.Indexed()) {
    const PaletteSearch search(form.palette);
    for (std::size_t i = 0; i < indices_.size(); ++i) {
      // Indices with no palette entry map to themselves.
      if (i >= form.palette.size()) {
        indices_[i] = static_cast<std::uint8_t>(i);
        continue;
      }
      const ColorQuad entry = form.palette[i];
      const ColorQuad adjusted{
          static_cast<std::uint8_t>(ScaleField(entry.blue, factors.blue, 255)),
          static_cast<std::uint8_t>(ScaleField(entry.green, factors.green, 255)),
          static_cast<std::uint8_t>(ScaleField(entry.red, factors.red, 255)), entry.alpha};
      indices_[i] = search.Nearest(adjusted);
    }
    // Each byte value with all 8/depth indices remapped, so MapPackedBytes rewrites a whole byte
    // with one lookup. At depth 4, byte 0x12 holds indices 1 and 2 and becomes indices_[1] << 4 |
    // indices_[2].
    for (std::size_t byte = 0; byte < packed_.size(); ++byte) {
      packed_[byte] = MapLeadingFields(static_cast<std::uint8_t>(byte), 8 / depth_);
    }
    return;
  }
  fields_ = {Field{form.red, factors.red, {}}, Field{form.green, factors.green, {}},
             Field{form.blue, factors.blue, {}}};
  for (Field& field : fields_) {
    if (field.place.width == 0 || field.place.width > kLargestTabledWidth) continue;
    field.table.resize(std::size_t{1} << field.place.width);
    for (std::uint32_t value = 0; value < field.table.size(); ++value) {
      field.table[value] = ScaleField(value, field.factor, MostOf(field.place.width));
    }
  }
  // Here each channel is one whole byte at a fixed place, so three 256-entry tables replace field
  // extraction.
  byteChannels_ = depth_ == 24 || (depth_ == 32 && form.blue.mask == 0xFF &&
                                    form.green.mask == 0xFF00 && form.red.mask == 0xFF0000);
  if (byteChannels_) {
    for (std::size_t c = 0; c < 3; ++c) {
      // fields_ runs red, green, blue while the pixel bytes run blue, green, red, hence the
      // reversed index.
      const Field& field = fields_[2 - c];  // blue, green, red in byte order
      for (std::uint32_t value = 0; value < 256; ++value) {
        bytes_[c][value] = static_cast<std::uint8_t>(field.table[value]);
      }
    }
  } else if (depth_ == 16) {
    words_.resize(std::size_t{1} << 16);
    for (std::uint32_t word = 0; word < words_.size(); ++word) {
      // Starting from the bits outside every mask keeps alpha and unused bits as stored.
      std::uint32_t mapped = word & ~(form.red.mask | form.green.mask | form.blue.mask);
      for (const Field& field : fields_) mapped |= field.Map(word);
      words_[word] = static_cast<std::uint16_t>(mapped);
    }
  }
}

std::uint8_t PixelValueMap::MapLeadingFields(std::uint8_t byte, std::int32_t fields) const {
  const unsigned fieldMask = (1u << depth_) - 1u;
  unsigned result = byte;
  for (std::int32_t field = 0; field < fields; ++field) {
    // The leftmost pixel sits in the most significant bits.
    const auto shift = static_cast<unsigned>(8 - depth_ * (field + 1));
    const unsigned index = (unsigned{byte} >> shift) & fieldMask;
    // Clears this field's bits and inserts the mapped index; bits after the first `fields` fields
    // keep their stored value.
    result = (result & ~(fieldMask << shift)) | (unsigned{indices_[index]} << shift);
  }
  return static_cast<std::uint8_t>(result);
}

void PixelValueMap::MapPixels(std::uint8_t* bytes, std::size_t count) const {
  if (byteChannels_) {
    // Three or four bytes per pixel; the fourth byte of a 32-bit pixel is left as stored.
    const std::size_t size = static_cast<std::size_t>(depth_ / 8);
    for (std::size_t i = 0; i < count; ++i, bytes += size) {
      bytes[0] = bytes_[0][bytes[0]];
      bytes[1] = bytes_[1][bytes[1]];
      bytes[2] = bytes_[2][bytes[2]];
    }
    return;
  }
  if (depth_ == 16) {
    for (std::size_t i = 0; i < count; ++i, bytes += 2) {
      // Pixel words are stored little-endian, so they are read and written as such whatever the
      // host order.
      StoreLittleEndian16(bytes, words_[LoadLittleEndian16(bytes)]);
    }
    return;
  }
  // Alpha and bits outside every channel mask pass through unchanged.
  const std::uint32_t kept = ~(fields_[0].place.mask | fields_[1].place.mask | fields_[2].place.mask);
  for (std::size_t i = 0; i < count; ++i, bytes += 4) {
    const std::uint32_t pixel = LoadLittleEndian32(bytes);
    StoreLittleEndian32(bytes, (pixel & kept) | fields_[0].Map(pixel) | fields_[1].Map(pixel) |
                                   fields_[2].Map(pixel));
  }
}

}  // namespace quindle
