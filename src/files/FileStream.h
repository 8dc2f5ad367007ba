#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>

namespace quindle {

struct FileCloser {
  void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};

// An open C stream that is closed when it goes out of scope.
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

#if defined(_WIN32)
// Opens the file a UTF-8 (WTF-8) path names by its UTF-16 name, never through
// the ANSI code page. Reading takes only a file on disk: a device or a pipe
// could block forever. Sets errno when it fails.
FileStream OpenFile(const char* path, const char* mode);
#else
// Opens a file as fopen does; opening a FIFO waits for its other end, and a
// signal meanwhile is no failure.
inline FileStream OpenFile(const char* path, const char* mode) {
  if (path == nullptr) return FileStream();
  for (;;) {
    FileStream stream(std::fopen(path, mode));
    if (stream || errno != EINTR) return stream;
  }
}
#endif

}  // namespace quindle
