#include "jobs/HeaderReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/ByteSource.h"
#include "files/FileStream.h"

namespace quindle {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

bool HeaderReport::HeadersRead() const {
  return !folder && !openError && !readError && status != LoadStatus::NotBmp &&
         status != LoadStatus::HeadersCutShort && status != LoadStatus::CannotOpen;
}

bool HeaderReport::Reads() const {
  return !folder && !openError && !readError &&
         (status == LoadStatus::Loaded || formStatus == FormStatus::Read);
}

std::vector<std::uint8_t> ReadFirstBytes(int descriptor, std::error_code& readError) {
  std::vector<std::uint8_t> bytes(kInspectedBytes);
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got = read(descriptor, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readError = std::error_code(errno, std::generic_category());
      break;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

HeaderReport InspectBytes(std::vector<std::uint8_t> firstBytes) {
  HeaderReport report;
  report.firstBytes = std::move(firstBytes);
  report.status = LoadStatus::HeadersCutShort;
  if (report.firstBytes.empty()) return report;
  // The reader's own judgement of the same bytes.
  MemorySource source(report.firstBytes);
  report.status = ReadHeaders(source, report.file, report.info);
  if (report.status != LoadStatus::Loaded && report.status != LoadStatus::NotBmp) {
    MemorySource again(report.firstBytes);
    std::vector<std::uint8_t> consumed;
    report.formStatus = ReadForm(again, report.form, consumed);
  }
  return report;
}

HeaderReport InspectFile(const std::string& path) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    HeaderReport report;
    report.openError = std::error_code(errno, std::generic_category());
    return report;
  }
  struct stat status = {};
  if (fstat(file.Get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    HeaderReport report;
    report.folder = true;
    return report;
  }
  std::error_code readError;
  std::vector<std::uint8_t> bytes = ReadFirstBytes(file.Get(), readError);
  if (readError) {
    HeaderReport report;
    report.status = LoadStatus::HeadersCutShort;
    report.readError = readError;
    report.firstBytes = std::move(bytes);
    return report;
  }
  return InspectBytes(std::move(bytes));
}

}  // namespace quindle
