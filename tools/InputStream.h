#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "bmp/BmpForm.h"
#include "jobs/HeaderReport.h"
#include "PeekedInput.h"

namespace quindle::tool {

// Whether a path can be read a second time to explain a refusal: a regular
// file, a folder, or nothing at all. Pipes and devices cannot.
bool CanReadTwice(const std::string& path);

// An input named on the command line and read once, front to back: "-" is
// standard input, anything else is opened. Its first bytes are kept to explain
// a refusal.
class InputStream {
 public:
  explicit InputStream(const std::string& path);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  // Null when the input could not be opened or is a folder.
  std::FILE* Stream() const { return peeked_ ? peeked_->Stream() : nullptr; }

  // Why the load ended with `status`: the reason for not opening, or what the
  // first bytes say.
  // `form` is the reading mode's verdict when Load refused; `readError`, when
  // set, is the reason the job met while reading (a spool that could not be
  // written).
  std::string FailureReason(LoadStatus status, FormStatus form = FormStatus::ReadError,
                            std::error_code readError = {}) const;

 private:
  std::string path_;
  int descriptor_ = -1;
  bool owned_ = false;
  HeaderReport openFailure_;
  std::unique_ptr<PeekedInput> peeked_;
};

}  // namespace quindle::tool
