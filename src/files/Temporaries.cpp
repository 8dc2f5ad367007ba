#include "files/Temporaries.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "files/PlatformFiles.h"
#include "files/ReplacingFile.h"

namespace quindle {
namespace {

// Enough for every save a process runs at once; a name is one directory
// entry on POSIX, a whole path of at most MAX_PATH characters on Windows.
constexpr std::size_t kSlotCount = 128;
constexpr std::size_t kNameCapacity = 264;

// A slot is free, busy (being filled, or being removed by the remover),
// creating (its file may appear at any moment) or live (its name may be
// removed). Only the thread that moves a slot to busy touches its name, so
// the remover never reads a half-written one.
enum SlotState : int { kFree, kBusy, kCreating, kLive };

// How long the remover waits, in all, for files being created to appear: long
// enough for any open to finish, short enough should the remover run in a
// signal handler on the very thread that is creating one.
constexpr auto kCreationWait = std::chrono::seconds(2);

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  std::array<char, kNameCapacity> name{};
};

static_assert(std::atomic<int>::is_always_lock_free, "the remover runs in signal handlers");

constinit std::array<Slot, kSlotCount> slots;
// Set once the remover has begun: no temporary may appear after it.
constinit std::atomic<bool> ending{false};

[[noreturn]] void WaitForTheEnd() noexcept {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

std::string NewTemporaryName() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string name = ".bmp-000000000000.tmp";
  for (std::size_t i = 5; i < 17; ++i) {
    name[i] = kDigits[generator() % (sizeof kDigits - 1)];
  }
  return name;
}

int RegisterTemporary(int folder, const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  if (length >= kNameCapacity) return -1;
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      slots[i].folder = folder;
      std::memcpy(slots[i].name.data(), name, length + 1);
      // Announced before the process's end is looked at, and the remover
      // announces the end before it looks at slots: one of the two sees the
      // other.
      slots[i].state.store(kCreating, std::memory_order_seq_cst);
      if (ending.load(std::memory_order_seq_cst)) {
        slots[i].state.store(kFree, std::memory_order_release);
        WaitForTheEnd();
      }
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TemporaryCreated(int slot) noexcept {
  if (slot < 0) return;
  slots[static_cast<std::size_t>(slot)].state.store(kLive, std::memory_order_release);
}

void ReleaseTemporary(int slot) noexcept {
  if (slot < 0) return;
  std::atomic<int>& state = slots[static_cast<std::size_t>(slot)].state;
  for (;;) {
    int expected = kLive;
    if (state.compare_exchange_weak(expected, kFree, std::memory_order_acq_rel)) return;
    if (expected == kCreating &&
        state.compare_exchange_weak(expected, kFree, std::memory_order_acq_rel)) {
      return;
    }
    // The remover holds the slot for one unlink on another thread.
    std::this_thread::yield();
  }
}

void RemoveTemporariesInFlight() noexcept {
  ending.store(true, std::memory_order_seq_cst);
  const auto deadline = std::chrono::steady_clock::now() + kCreationWait;
  for (Slot& slot : slots) {
    while (slot.state.load(std::memory_order_seq_cst) == kCreating &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    int expected = kLive;
    if (slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      platform::RemoveTemporaryEntry(slot.folder, slot.name.data());
      slot.state.store(kLive, std::memory_order_release);
    }
  }
}

}  // namespace quindle
