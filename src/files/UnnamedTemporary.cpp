/*
 * Makes a scratch file with no name in the temporary folder. On Windows this goes through tmpfile;
 * elsewhere it uses O_TMPFILE where allowed, otherwise a named mkostemp file that is unlinked at
 * once, so the file lasts only as long as its stream.
 */
#include "files/UnnamedTemporary.h"

#include "files/Interrupted.h"

#include <cstdio>
#include <cstdlib>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace quindle {

#if defined(_WIN32)

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMP");
  return folder != nullptr && *folder != '\0' ? folder : "the temporary folder";
}

FileStream OpenUnnamedTemporary() { return FileStream(std::tmpfile()); }

#else

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : P_tmpdir;
}

FileStream OpenUnnamedTemporary() {
  const std::string folder = TemporaryFolder();
  int descriptor = -1;
#ifdef O_TMPFILE
  descriptor = RetryInterrupted(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600); });
  // A file system without unnamed files (or an old kernel) gets a named one.
  if (descriptor < 0 && errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) {
    // Reached only for errors other than those meaning unnamed files are unsupported, such as a
    // missing folder; errno stays as open set it.
    return FileStream();
  }
#endif
  if (descriptor < 0) {
    std::string pattern = folder + "/.quindle-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return FileStream();
    ::unlink(name.data());
  }
  FileStream stream(::fdopen(descriptor, "w+b"));
  if (!stream) {
    const int error = errno;
    ::close(descriptor);
    // close may change errno, so the fdopen error is put back.
    errno = error;
  }
  return stream;
}

#endif

}  // namespace quindle
