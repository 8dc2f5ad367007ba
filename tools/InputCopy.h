#pragma once

#include <cstdio>
#include <system_error>

#include "files/FileStream.h"

namespace quindle::tool {

// The rest of a stream copied into a temporary file with no name, positioned
// at its start, so that an input read once (a pipe) can be read twice. Null,
// with `error` set, when the stream cannot be read or the copy written.
FileStream CopyToTemporary(std::FILE* stream, std::error_code& error);

}  // namespace quindle::tool
