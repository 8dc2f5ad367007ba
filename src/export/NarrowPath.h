#pragma once

#include <string>

namespace quindle {

// The file-system path for a NUL-terminated UTF-16 path: UTF-8, whatever the
// process locale. An unpaired surrogate becomes '?' on POSIX; on Windows it
// is kept as WTF-8 (files/Wtf8.h), since Windows names may hold one.
std::string NarrowPath(const char16_t* widePath);

}  // namespace quindle
