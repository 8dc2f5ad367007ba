#pragma once

#include <string>

#include "files/FileStream.h"

namespace quindle {

// The folder for temporary files: TMPDIR when set, else the system's.
std::string TemporaryFolder();

// A new file with no name in the temporary folder, read and written through
// the stream and gone once closed; null with errno set when it cannot be made.
FileStream OpenUnnamedTemporary();

}  // namespace quindle
