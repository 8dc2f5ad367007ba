/*
 * Converts a UTF-16 path to UTF-8, turning unpaired surrogates into '?'.
 */
#include "export/NarrowPath.h"

#include <string_view>

#include "files/Wtf8.h"

namespace quindle {

std::string NarrowPath(const char16_t* widePath) {
  if (widePath == nullptr) return {};
  return Utf8FromUtf16(std::u16string_view(widePath), '?');
}

}  // namespace quindle
