#include "export/NarrowPath.h"

#include "files/Wtf8.h"

namespace quindle {

// The file functions are called with the wide name again (PlatformFiles):
// no code page stands between the caller's name and the file, and an
// unpaired surrogate, which Windows allows in a name, comes through intact.
std::string NarrowPath(const char16_t* widePath) {
  if (widePath == nullptr) {
    return {};
  }
  return Wtf8FromUtf16(widePath);
}

}  // namespace quindle
