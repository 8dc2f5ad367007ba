#include "FileIdentity.h"

#include <windows.h>

#include "files/SystemPathWindows.h"

namespace quindle::tool {
namespace {

// Names compare as Windows compares them: absolute, letters in either case.
bool SameName(const std::wstring& first, const std::wstring& second) {
  return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  platform::SystemPath system;
  if (platform::ToSystemPath(path.c_str(), system) || system.reservedDevice) return std::nullopt;
  // No access is asked for: only the identity is read, and a file another
  // program holds open is examined all the same. Folders need the backup flag.
  const HANDLE handle = CreateFileW(system.path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information = {};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

bool SameFile(const std::string& first, const std::string& second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = IdentityOf(second);
  if (a && b) return *a == *b;
  if (a || b) return false;
  platform::SystemPath firstPath;
  platform::SystemPath secondPath;
  if (platform::ToSystemPath(first.c_str(), firstPath) ||
      platform::ToSystemPath(second.c_str(), secondPath)) {
    return false;
  }
  return SameName(firstPath.path, secondPath.path);
}

}  // namespace quindle::tool
