#include "InputStream.h"

#include <io.h>

#include <cerrno>

#include "files/PlatformFiles.h"
#include "files/SystemPathWindows.h"

namespace quindle::tool {

bool CanReadTwice(const std::string& path) {
  // Only files on disk are opened by name (devices are refused), and standard
  // input is never read twice.
  platform::SystemPath system;
  return path != "-" && (platform::ToSystemPath(path.c_str(), system) || !system.reservedDevice);
}

InputStream::InputStream(const std::string& path) : path_(path) {
  if (path == "-") {
    descriptor_ = 0;
  } else {
    bool folder = false;
    const FileStream file = platform::OpenInput(path.c_str(), folder);
    if (folder) {
      openFailure_.folder = true;
      return;
    }
    descriptor_ = file ? _dup(_fileno(file.get())) : -1;
    owned_ = descriptor_ >= 0;
    if (descriptor_ < 0) {
      openFailure_.openError = platform::LastError();
      return;
    }
  }
  peeked_ = std::make_unique<PeekedInput>(descriptor_);
}

}  // namespace quindle::tool
