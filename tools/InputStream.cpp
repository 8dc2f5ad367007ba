/*
 * Releases the input and explains a failed load: from the open failure when nothing was peeked,
 * and otherwise from the headers in the peeked bytes.
 */
#include "InputStream.h"

#include <unistd.h>

#include "jobs/RefusalReason.h"

namespace quindle::tool {

InputStream::~InputStream() {
  // The stream goes before the descriptor it reads is closed.
  peeked_.reset();
  if (owned_) close(descriptor_);
}

std::string InputStream::FailureReason(LoadStatus status, FormStatus form,
                                       std::error_code readError) const {
  if (!peeked_) return LoadFailureReason(openFailure_, LoadStatus::CannotOpen, path_);
  HeaderReport report = InspectBytes(peeked_->FirstBytes());
  // A reason passed by the caller wins over the stream's own.
  report.readError = readError ? readError : peeked_->ReadError();
  return ReadFailureReason(report, status, form, path_);
}

}  // namespace quindle::tool
