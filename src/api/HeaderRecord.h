#pragma once

#include <string>

#include "jobs/HeaderReport.h"
#include "quindle-bmp.h"

namespace quindle::api {

// A header report as the C interface hands it out: the fields, and the texts
// they point to.
class HeaderRecord {
 public:
  HeaderRecord() = default;
  HeaderRecord(const HeaderRecord&) = delete;
  HeaderRecord& operator=(const HeaderRecord&) = delete;

  // `name` stands for the file in the reason and the JSON ("-" for memory).
  void Fill(const HeaderReport& report, const std::string& name);
  const quindle_bmp_header_info& Info() const { return info_; }

 private:
  quindle_bmp_header_info info_{};
  std::string reason_;
  std::string kind_;
  std::string compression_;
  std::string json_;
};

}  // namespace quindle::api
