#include "jobs/HeaderReport.h"

#include "files/ByteSource.h"
#include "files/PlatformFiles.h"

namespace quindle {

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
  bytes.resize(platform::ReadUpTo(descriptor, bytes.data(), bytes.size(), readError));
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
