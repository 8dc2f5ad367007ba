/*
 * Gets a file's identity from stat's device and inode. SameFile compares identities when both
 * paths exist and returns false when only one does; when neither exists it compares the weakly
 * canonical absolute paths, ignoring errors.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

#include <filesystem>

namespace quindle::tool {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

bool SameFile(const std::string& first, const std::string& second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = IdentityOf(second);
  if (a && b) return *a == *b;
  if (a || b) return false;
  std::error_code ignored;
  namespace fs = std::filesystem;
  return fs::weakly_canonical(fs::absolute(first, ignored), ignored) ==
         fs::weakly_canonical(fs::absolute(second, ignored), ignored);
}

}  // namespace quindle::tool
