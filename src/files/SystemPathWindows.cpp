/*
 * Converts a WTF-8 path into the wide form the Windows file calls take. Verbatim and device forms
 * are kept as given; anything else is made absolute with GetFullPathNameW, and gets a long-path
 * prefix when it, plus room for a temporary name, would reach MAX_PATH.
 */
#include "files/SystemPathWindows.h"

#include <windows.h>

#include <optional>
#include <string_view>

#include "files/Wtf8.h"

namespace quindle::platform {
namespace {

constexpr std::wstring_view kVerbatimPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
// The longest temporary name beside a target, with room to spare.
constexpr std::size_t kTemporaryNameRoom = 32;

std::error_code PathError() {
  const DWORD error = ::GetLastError();
  // A failure that left no error code still reports one, so a failed call never reads as success.
  return {static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_BAD_PATHNAME), std::system_category()};
}

}  // namespace

std::error_code ToSystemPath(const char* path, SystemPath& result) {
  const std::optional<std::u16string> utf16 = Utf16FromWtf8(path);
  if (!utf16 || utf16->empty()) return std::make_error_code(std::errc::invalid_argument);
  const std::wstring given(utf16->begin(), utf16->end());
  if (given.starts_with(kVerbatimPrefix) || given.starts_with(kDevicePrefix)) {
    result.path = given;
    return {};
  }
  std::wstring full;
  DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) return PathError();
    full.resize(size);
    const DWORD length = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (length == 0) return PathError();
    // A length below the buffer size means the name fit, terminator excluded; otherwise it is the
    // size now needed.
    if (length < size) {
      full.resize(length);
      break;
    }
    size = length;  // the current folder changed between the calls
  }
  result.reservedDevice = full.starts_with(kDevicePrefix);
  if (result.reservedDevice || full.size() + kTemporaryNameRoom < MAX_PATH) {
    result.path = std::move(full);
  } else if (full.starts_with(L"\\\\")) {
    result.path = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    result.path = std::wstring(kVerbatimPrefix) + full;
  }
  return {};
}

}  // namespace quindle::platform
