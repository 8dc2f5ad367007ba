#include "jobs/HeaderReport.h"

#include <algorithm>
#include <array>

#include "bmp/BmpLayout.h"
#include "files/ByteSource.h"
#include "files/PlatformFiles.h"
#include "jobs/LoadVerdict.h"

namespace quindle {

bool HeaderReport::HeadersRead() const {
  if (folder || openError || readError) return false;
  if (formStatus == FormStatus::Read) return true;
  return status != LoadStatus::NotBmp && status != LoadStatus::HeadersCutShort &&
         status != LoadStatus::CannotOpen;
}

bool HeaderReport::Reads() const {
  return !folder && !openError && !readError &&
         (status == LoadStatus::Loaded || formStatus == FormStatus::Read);
}

std::vector<std::uint8_t> ReadFirstBytes(int descriptor, std::error_code& readError) {
  std::vector<std::uint8_t> bytes(kInspectedBytes);
  bytes.resize(platform::ReadUpTo(descriptor, bytes.data(), bytes.size(), readError));
  return bytes;
}

HeaderReport InspectBytes(std::vector<std::uint8_t> firstBytes) {
  HeaderReport report;
  report.firstBytes = std::move(firstBytes);
  report.status = LoadStatus::HeadersCutShort;
  if (report.firstBytes.empty()) return report;
  // The reader's own judgement of the same bytes, and the jobs' choice of
  // path: a file the module's job does not take goes to the reading mode.
  MemorySource source(report.firstBytes);
  report.status = ReadHeaders(source, report.file, report.info);
  if (report.status == LoadStatus::Loaded) report.status = JudgeAsLoad(report.firstBytes);
  if (report.status != LoadStatus::Loaded && report.status != LoadStatus::NotBmp) {
    MemorySource again(report.firstBytes);
    std::vector<std::uint8_t> consumed;
    report.formStatus = ReadForm(again, report.form, consumed);
  }
  if (report.status == LoadStatus::HeadersCutShort && report.formStatus == FormStatus::Read) {
    // A file shorter than 54 bytes the reading mode reads (an OS/2 1.x
    // header): its fields as far as it holds them.
    std::array<std::uint8_t, kHeadersSize> padded{};
    std::copy_n(report.firstBytes.begin(), std::min(report.firstBytes.size(), padded.size()),
                padded.begin());
    ParseHeaders(padded, report.file, report.info);
  }
  return report;
}

HeaderReport InspectFile(const std::string& path) {
  platform::FileStart start = platform::ReadFileStart(path.c_str(), kInspectedBytes);
  if (start.openError || start.folder) {
    HeaderReport report;
    report.openError = start.openError;
    report.folder = start.folder;
    return report;
  }
  if (start.readError) {
    HeaderReport report;
    report.status = LoadStatus::HeadersCutShort;
    report.readError = start.readError;
    report.firstBytes = std::move(start.bytes);
    return report;
  }
  return InspectBytes(std::move(start.bytes));
}

}  // namespace quindle
