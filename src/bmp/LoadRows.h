#pragma once

#include "bmp/BmpHeaders.h"
#include "bmp/DecodedRows.h"
#include "files/ByteSource.h"

namespace quindle {

// Decodes the rows of a file whose headers Load accepted (the source standing
// after them), exactly as Load fills its grid: the colour area and rows
// judged and decoded alike, rows the file does not hold white. Hands `rows`
// only the rows and columns it wants, bottom-up, and stops reading once it
// wants no more. A read error stops it too; the source then reports it.
void DecodeRowsAsLoad(ByteSource& source, const FileHeader& file, const InfoHeader& info,
                      DecodedRows& rows);

}  // namespace quindle
