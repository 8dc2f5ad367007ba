#pragma once

#include <cstdint>

namespace quindle {

// How much of the image its headers declare a file held: a file cut short
// (a partial download) holds fewer rows than it declares, and the rows it
// lacks are made up.
struct RowsReport {
  std::int64_t rowsDeclared = 0;
  std::int64_t rowsPresent = 0;
  std::uint64_t bytesDeclared = 0;  // the size of the complete file
  std::uint64_t bytesPresent = 0;   // the bytes read up to the last row or the end
  bool dataEndsEarly = false;       // a run-length stream that never says it has ended

  bool CutShort() const { return rowsPresent < rowsDeclared || dataEndsEarly; }
};

}  // namespace quindle
