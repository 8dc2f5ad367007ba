/*
 * Checks the adapters that turn read and write callbacks into byte sources and sinks, and a source
 * that keeps a stream's first bytes. A short read is asked again until ReadAll is met, the
 * callback's last answer becomes the end or an errno, and a sink keeps its first failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/CallbackStreams.h"
#include "files/PeekedSource.h"

namespace quindle {
namespace {

// Gives `bytes` in pieces of `piece`, then answers `last` once the bytes are
// gone (0: the end).
struct Script {
  std::vector<std::uint8_t> bytes;
  std::size_t piece;
  // Answered once every byte is given: 0 for the end, a negative errno for a failure, or any other
  // count.
  std::ptrdiff_t last = 0;
  std::size_t position = 0;
};

std::ptrdiff_t Play(void* context, void* buffer, std::size_t size) {
  auto& script = *static_cast<Script*>(context);
  if (script.position == script.bytes.size()) return script.last;
  // Never more than asked, than one piece or than is left.
  const std::size_t count = std::min({size, script.piece, script.bytes.size() - script.position});
  std::memcpy(buffer, script.bytes.data() + script.position, count);
  script.position += count;
  return static_cast<std::ptrdiff_t>(count);
}

TEST(CallbackSource, ShortPiecesAreAskedAgainAndTheEndOrAFailureIsTold) {
  const struct Case {
    std::ptrdiff_t last;
    int error;  // 0: none, the end
  } cases[] = {{0, 0}, {-ENOSPC, ENOSPC}, {-1, EPERM}, {-100000, EIO}, {1000, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    Script script{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, c.last};
    CallbackSource source(Play, &script);
    std::uint8_t bytes[16] = {};
    // Pieces of 3 make ReadAll of 8 take three calls: 3, 3 and 2.
    ASSERT_TRUE(source.ReadAll(bytes, 8));
    EXPECT_EQ(bytes[7], 8);
    // Only 2 of the 10 bytes are left; the next call answers with `last`.
    EXPECT_EQ(source.Read(bytes, 16), 2u);
    EXPECT_TRUE(source.Ended());
    EXPECT_EQ(source.Error().value(), c.error);
  }
}

int Refuse(void* context, const void*, std::size_t) { return *static_cast<int*>(context); }

TEST(CallbackSink, AFailureIsKeptAndLeftInErrno) {
  int reason = ENOSPC;
  CallbackSink sink(Refuse, &reason);
  // An empty write succeeds even though the callback would refuse.
  EXPECT_TRUE(sink.Write("", 0));
  errno = 0;
  EXPECT_FALSE(sink.Write("ab", 2));
  EXPECT_EQ(errno, ENOSPC);
  reason = 0;
  EXPECT_FALSE(sink.Write("ab", 2));  // no write after a failure
  EXPECT_EQ(sink.Error().value(), ENOSPC);
  reason = -3;
  // -3 is no errno value, so the sink reports EIO.
  CallbackSink odd(Refuse, &reason);
  EXPECT_FALSE(odd.Write("a", 1));
  EXPECT_EQ(odd.Error().value(), EIO);
}

TEST(PeekedSource, KeepsTheFirstBytesAndCountsAll) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  MemorySource inner(bytes);
  PeekedSource source(inner, 4);
  EXPECT_EQ(source.FirstBytes(), std::vector<std::uint8_t>({1, 2, 3, 4}));
  // Peeking consumed nothing: all 9 bytes remain.
  EXPECT_EQ(source.Remaining(), 9u);
  std::uint8_t got[9] = {};
  ASSERT_TRUE(source.ReadAll(got, 2));
  EXPECT_EQ(source.Remaining(), 7u);
  ASSERT_TRUE(source.ReadAll(got + 2, 5));
  EXPECT_EQ(source.Read(got + 7, 5), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 9), bytes);
  EXPECT_EQ(source.Consumed(), 9u);
  EXPECT_TRUE(source.Ended());

  Script failing{{1, 2}, 5, -EIO};
  CallbackSource broken(Play, &failing);
  // Asks to peek 10 bytes, but the source fails after 2: only those are kept, and the read still
  // hands them over before the error shows.
  PeekedSource peeked(broken, 10);
  EXPECT_EQ(peeked.FirstBytes().size(), 2u);
  EXPECT_EQ(peeked.Read(got, 5), 2u);
  EXPECT_EQ(peeked.Error().value(), EIO);
}

}  // namespace
}  // namespace quindle
