#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quindle::tool {

// A file as the system knows it, whatever name or link leads to it.
struct FileIdentity {
  std::uint64_t device = 0;  // on Windows, the volume's serial number
  std::uint64_t inode = 0;   // on Windows, the file's index on its volume
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a path names, symbolic links followed; none when
// it does not exist or cannot be examined.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether two paths name one file: the same identity when both exist,
// otherwise the same absolute path once links in their folders are resolved.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace quindle::tool
