#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/MallocSink.h"
#include "support/Sanitizers.h"

namespace quindle::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes pieces of 1 to 5000 bytes up to `total`; gives what was written.
Bytes WritePieces(MallocSink& sink, std::size_t total) {
  Bytes written;
  for (std::size_t piece = 1; written.size() < total; piece = piece * 7 % 5000 + 1) {
    Bytes bytes(std::min(piece, total - written.size()));
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      bytes[k] = static_cast<std::uint8_t>(written.size() + k * 31);
    }
    EXPECT_TRUE(sink.Write(bytes.data(), bytes.size()));
    written.insert(written.end(), bytes.begin(), bytes.end());
  }
  return written;
}

// However far the expected length is off, the buffer holds exactly the bytes
// written.
TEST(MallocSink, HoldsTheBytesWrittenWhateverWasExpected) {
  constexpr std::size_t kTotal = 100000;
  for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, kTotal - 1, kTotal,
                                     kTotal + 1, 3 * kTotal}) {
    MallocSink sink;
    sink.Expect(expected);
    const Bytes written = WritePieces(sink, kTotal);
    std::size_t size = 0;
    const MallocBuffer buffer = sink.Release(size);
    ASSERT_EQ(size, kTotal) << expected;
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + size), written) << expected;
  }
}

// A refused input writes nothing: an expectation allocates nothing on its own.
TEST(MallocSink, AllocatesNothingBeforeTheFirstWrite) {
  MallocSink sink;
  sink.Expect(std::size_t{1} << 30);
  std::size_t size = 1;
  EXPECT_EQ(sink.Release(size), nullptr);
  EXPECT_EQ(size, 0u);
}

#if !defined(QUINDLE_SANITIZED)
// An expectation beyond what memory gives still lets the bytes through.
TEST(MallocSink, GrowsAsTheBytesComeWhenTheExpectedLengthCannotBeHad) {
  MallocSink sink;
  sink.Expect(SIZE_MAX / 4);
  const Bytes written = WritePieces(sink, 20000);
  std::size_t size = 0;
  const MallocBuffer buffer = sink.Release(size);
  EXPECT_EQ(Bytes(buffer.get(), buffer.get() + size), written);
}
#endif

}  // namespace
}  // namespace quindle::api
