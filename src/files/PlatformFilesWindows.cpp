#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/FileStream.h"
#include "files/PlatformFiles.h"
#include "files/SystemPathWindows.h"
#include "files/Temporaries.h"
#include "files/Wtf8.h"

// Every path reaches Windows as the UTF-16 name it came from, through the
// wide functions only (SystemPathWindows.h).

namespace quindle::platform {
namespace {

// An open Windows handle, closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (*this) ::CloseHandle(handle_);
  }

  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A Windows error as an error code; never "no error" for a failed call.
std::error_code SystemError(DWORD error = ::GetLastError()) {
  return {static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE),
          std::system_category()};
}

std::string Wtf8Of(const std::wstring& path) {
  return Wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
}

// A C stream on an open handle, which it owns from then on.
FileStream StreamOf(Handle& handle, int flags, const char* mode) {
  errno = 0;
  const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.Get()), flags);
  if (descriptor < 0) return FileStream();
  handle.Release();
  FileStream stream(::_fdopen(descriptor, mode));
  if (!stream) {
    const int error = errno;
    ::_close(descriptor);
    errno = error;
  }
  return stream;
}

// How the bytes reach the target.
enum class Delivery {
  kDirect,   // a device or pipe, written into as it is
  kCreate,   // a temporary, moved to a name that did not exist
  kReplace,  // a temporary beside the target, put in its place by ReplaceFileW
  kInPlace,  // a temporary beside the target, copied into it at the end
};

}  // namespace

struct OutputState {
  Delivery delivery = Delivery::kDirect;
  std::wstring target;
  std::wstring temporary;  // while it exists
  int slot = -1;
};

namespace {

// How an existing file on disk takes the output: refused when it is marked
// read-only (whoever the process runs as), written in place when it has other
// names that replacing it would split from it.
std::error_code ChooseDelivery(HANDLE file, Delivery& delivery) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return SystemError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return SystemError(ERROR_ACCESS_DENIED);
  }
  delivery = information.nNumberOfLinks > 1 ? Delivery::kInPlace : Delivery::kReplace;
  return {};
}

// The path the system reports for an open file, links resolved; empty when
// it reports none (a volume without a drive letter, some network drives).
std::wstring FinalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the size it needs, terminator included
  }
}

// Whether another process holds the target open without delete sharing, so
// that it can be neither renamed nor replaced (but may still be written).
bool HeldAgainstDelete(const std::wstring& path) {
  const Handle probe(::CreateFileW(path.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::error_code CreateTemporary(OutputState& state, FileStream& stream) {
  const std::wstring folder = state.target.substr(0, state.target.find_last_of(L'\\') + 1);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = NewTemporaryName();
    std::wstring temporary = folder;
    for (const char c : name) temporary += static_cast<wchar_t>(c);  // ASCII
    const int slot = RegisterTemporary(-1, Wtf8Of(temporary).c_str());
    Handle created(::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (created) {
      TemporaryCreated(slot);
      state.temporary = std::move(temporary);
      state.slot = slot;
      stream = StreamOf(created, _O_WRONLY | _O_BINARY, "wb");
      return stream ? std::error_code() : LastError();
    }
    const DWORD error = ::GetLastError();
    ReleaseTemporary(slot);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return SystemError(error);
  }
  return SystemError(ERROR_FILE_EXISTS);
}

// Stops tracking the temporary: its name is now the target's.
void ForgetTemporary(OutputState& state) noexcept {
  ReleaseTemporary(state.slot);
  state.temporary.clear();
  state.slot = -1;
}

bool SetLength(HANDLE file, LONGLONG length) {
  LARGE_INTEGER position{};
  position.QuadPart = length;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Copies the whole finished temporary over the target's bytes. The target is
// first grown to the output's length, so that a full disk fails before any
// byte changes; a failure after that leaves it partly rewritten.
std::error_code CopyIntoTarget(const OutputState& state) {
  const Handle from(::CreateFileW(state.temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return SystemError();
  const Handle to(::CreateFileW(state.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!to) return SystemError();
  LARGE_INTEGER size{};
  LARGE_INTEGER current{};
  if (!::GetFileSizeEx(from.Get(), &size) || !::GetFileSizeEx(to.Get(), &current)) {
    return SystemError();
  }
  if (size.QuadPart > current.QuadPart && !SetLength(to.Get(), size.QuadPart)) return SystemError();
  if (!::SetFilePointerEx(to.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return SystemError();
  std::vector<char> buffer(std::size_t{1} << 20);
  for (LONGLONG copied = 0; copied < size.QuadPart;) {
    DWORD got = 0;
    if (!::ReadFile(from.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return SystemError();
    }
    if (got == 0) return SystemError(ERROR_HANDLE_EOF);
    DWORD written = 0;
    if (!::WriteFile(to.Get(), buffer.data(), got, &written, nullptr)) return SystemError();
    if (written != got) return SystemError(ERROR_WRITE_FAULT);
    copied += got;
  }
  if (!SetLength(to.Get(), size.QuadPart)) return SystemError();
  return {};
}

// Puts the finished temporary in the existing target's place. ReplaceFileW
// keeps the replaced file's attributes and security; a target held without
// delete sharing cannot be replaced, and takes the bytes in place instead, as
// "wb" would have written them.
std::error_code ReplaceTarget(OutputState& state) {
  if (!HeldAgainstDelete(state.target)) {
    if (::ReplaceFileW(state.target.c_str(), state.temporary.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      ForgetTemporary(state);
      return {};
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_UNABLE_TO_REMOVE_REPLACED) {
      return SystemError(error);
    }
  }
  return CopyIntoTarget(state);
}

}  // namespace

PendingOutput::PendingOutput() = default;
PendingOutput::~PendingOutput() { Discard(); }

std::error_code PendingOutput::Open(const char* targetPath, FileStream& stream) {
  state_ = std::make_unique<OutputState>();
  OutputState& state = *state_;
  SystemPath target;
  if (auto error = ToSystemPath(targetPath, target)) return error;
  state.target = std::move(target.path);
  {
    // Opened as "wb" opens it, but without truncating: a device takes the
    // bytes as they come; a file on disk is only proved writable here.
    Handle opened(::CreateFileW(state.target.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND || target.reservedDevice) return SystemError(error);
      state.delivery = Delivery::kCreate;
    } else if (::GetFileType(opened.Get()) != FILE_TYPE_DISK) {
      state.delivery = Delivery::kDirect;
      stream = StreamOf(opened, _O_WRONLY | _O_BINARY, "wb");
      return stream ? std::error_code() : LastError();
    } else if (auto error = ChooseDelivery(opened.Get(), state.delivery)) {
      return error;
    } else if (std::wstring found = FinalPathOf(opened.Get()); !found.empty()) {
      // Replacing a symbolic link would put the output in the link's place
      // and leave the file it names as it was: the file found is replaced.
      state.target = std::move(found);
    }
  }
  return CreateTemporary(state, stream);
}

// NTFS allocates as the bytes arrive, and a rename costs the same either way.
void PendingOutput::Reserve(std::FILE*, std::uint64_t) noexcept {}

std::error_code PendingOutput::Commit(FileStream stream) {
  OutputState& state = *state_;
  errno = 0;
  if (std::fclose(stream.release()) != 0) return LastError();
  std::error_code error;
  switch (state.delivery) {
    case Delivery::kDirect:
      break;
    case Delivery::kCreate:
      if (::MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ForgetTemporary(state);
      } else {
        error = SystemError();
      }
      break;
    case Delivery::kReplace:
      error = ReplaceTarget(state);
      break;
    case Delivery::kInPlace:
      error = CopyIntoTarget(state);
      break;
  }
  if (error) return error;
  Discard();
  return {};
}

void PendingOutput::Discard() noexcept {
  if (!state_) return;
  if (!state_->temporary.empty()) ::DeleteFileW(state_->temporary.c_str());
  ReleaseTemporary(state_->slot);
  state_.reset();
}

std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

void RemoveTemporaryEntry(int, const char* name) noexcept {
  try {
    SystemPath path;
    if (!ToSystemPath(name, path)) ::DeleteFileW(path.path.c_str());
  } catch (...) {
    // Out of memory: the temporary stays, as one too long for the table does.
  }
}

namespace {

// Whether the path names a folder: opening one as a file fails.
bool NamesFolder(const char* path) {
  SystemPath system;
  if (ToSystemPath(path, system) || system.reservedDevice) return false;
  const DWORD attributes = ::GetFileAttributesW(system.path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

FileStream OpenInput(const char* path, bool& folder) {
  errno = 0;
  // "N": the handle is not inherited by a process the host starts meanwhile.
  FileStream stream = OpenFile(path, "rbN");
  folder = !stream && NamesFolder(path);
  return stream;
}

FileStart ReadFileStart(const char* path, std::size_t count) {
  FileStart start;
  // Only files on disk are opened for reading, so a stream reads nothing that
  // another reader would miss.
  FileStream file = OpenInput(path, start.folder);
  if (start.folder) return start;
  if (!file) {
    start.openError = LastError();
    return start;
  }
  start.bytes.resize(count);
  errno = 0;
  const std::size_t got = std::fread(start.bytes.data(), 1, count, file.get());
  if (got < count && std::ferror(file.get())) start.readError = LastError();
  start.bytes.resize(got);
  return start;
}

std::size_t ReadUpTo(int descriptor, std::uint8_t* data, std::size_t size, std::error_code& error) {
  std::size_t have = 0;
  while (have < size) {
    const unsigned int ask = static_cast<unsigned int>(std::min<std::size_t>(size - have, 1 << 30));
    errno = 0;
    const int got = ::_read(descriptor, data + have, ask);
    if (got < 0) {
      error = LastError();
      break;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return have;
}

bool ProgramOnPath(const char* name) {
  const DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (length == 0) return false;
  std::wstring folders(length, L'\0');
  folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), length));
  std::wstring program;
  for (const char* c = name; *c != '\0'; ++c) program += static_cast<wchar_t>(*c);  // ASCII
  program += L".exe";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(L';', start);
    if (end == std::wstring::npos) end = folders.size();
    std::wstring folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const DWORD attributes = ::GetFileAttributesW((folder + program).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace quindle::platform

namespace quindle {

FileStream OpenFile(const char* path, const char* mode) {
  platform::SystemPath system;
  if (path == nullptr || platform::ToSystemPath(path, system)) {
    errno = EINVAL;
    return FileStream();
  }
  const bool reading = mode[0] == 'r';
  // Refused before it is opened: opening a serial port alone may signal the
  // hardware at its other end.
  if (reading && system.reservedDevice) {
    errno = ENODEV;
    return FileStream();
  }
  std::wstring wideMode;
  for (const char* c = mode; *c != '\0'; ++c) wideMode += static_cast<wchar_t>(*c);
  FileStream stream(::_wfopen(system.path.c_str(), wideMode.c_str()));
  if (stream && reading &&
      ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream.get())))) !=
          FILE_TYPE_DISK) {
    stream.reset();
    errno = ENODEV;
  }
  return stream;
}

}  // namespace quindle
