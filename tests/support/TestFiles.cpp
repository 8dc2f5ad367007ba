/*
 * Helpers for file handling in tests: a temporary folder that deletes itself, sorted folder
 * listings, whole-file reads and writes, loading from bytes in memory, and the data and source
 * folders fixed at build time.
 */
#include "support/TestFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "files/FileStream.h"

namespace quindle::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quindle-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern then holds the path of the
  // folder it created.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added back first, so a folder a test made unreadable or unwritable can
  // still be emptied; errors go to ignored, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const { return testing::Entries(path_); }

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  // In blocks rather than a character at a time: sanitized builds read the
  // tests' files of many megabytes ten times faster so.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  std::vector<char> block(1 << 16);
  // The test also takes the last, partial block: read reports failure on it, but gcount still
  // holds the bytes delivered. An unopenable file gives an empty vector.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
  }
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

LoadStatus LoadBytes(BitmapImage& image, const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  return LoadFromSource(image, source);
}

// Both paths come from macros the build defines.
std::filesystem::path DataDir() { return QUINDLE_TEST_DATA_DIR; }
std::filesystem::path SourceDir() { return QUINDLE_SOURCE_DIR; }

}  // namespace quindle::testing
