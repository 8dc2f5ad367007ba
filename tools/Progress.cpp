/*
 * Keeps a count of finished and failed files under one mutex and shows it as a single line on
 * standard error. Every count, message and end goes through DrawLocked and ClearLocked, so the
 * progress line is erased before any other text is printed, then drawn again. Redraws come at most
 * every 100 ms unless forced. Nothing is drawn when quiet or when standard error is not a
 * terminal. ProgressLine only builds text: from the counts, the elapsed seconds and the width, it
 * drops the bar, the rate and the time left until the text fits.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>

#include "Interruption.h"
#include "StandardDescriptors.h"

namespace quindle::tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kWidestBar = 24;
constexpr std::size_t kNarrowestBar = 8;

std::size_t TerminalWidth() {
  const std::size_t columns = StandardErrorColumns();
  // A width of 0 means the width could not be read, for example when standard error is not a
  // terminal; 80 columns is then assumed.
  return columns == 0 ? kDefaultWidth : columns;
}

std::string RateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f files/s", rate);
  return text;
}

std::string TimeLeftText(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld left", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, double seconds, std::size_t width) {
  // A width of 0 or 1 leaves no room, and the line then comes out empty.
  const std::size_t room = width > 1 ? width - 1 : 0;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  // With no rate yet (no file done, or no time passed), the time left shows as "0:00 left".
  const auto left = rate > 0 ? static_cast<long>(static_cast<double>(total - done) / rate) : 0L;
  const std::string fraction = std::to_string(done) + "/" + std::to_string(total);
  const std::string counts = fraction + " files";
  const std::string speed = RateText(rate);
  const std::string remaining = TimeLeftText(left);
  const std::string full = counts + ", " + speed + ", " + remaining;
  // "[" bar "] " before the text.
  if (full.size() + kNarrowestBar + 3 <= room) {
    const std::size_t bar = std::min(kWidestBar, room - full.size() - 3);
    // An empty batch shows a full bar rather than dividing by zero.
    const std::size_t filled = total == 0 ? bar : bar * done / total;
    std::string line(1, '[');
    line.append(filled, '#').append(bar - filled, '.').append("] ").append(full);
    return line;
  }
  // Each fallback is shorter than the one before, so the first that fits keeps the most
  // information.
  for (const std::string& text : {full, counts + ", " + remaining, counts}) {
    if (text.size() <= room) return text;
  }
  // The last resort is the bare "done/total", cut at the room.
  return fraction.substr(0, room);
}

Progress::Progress(std::size_t total, bool quiet)
    : total_(total),
      quiet_(quiet),
      terminal_(!quiet && StandardErrorIsTerminal()),
      start_(Clock::now()),
      lastDraw_(start_) {}

void Progress::FileDone(bool succeeded) {
  const std::lock_guard lock(mutex_);
  ++done_;
  if (!succeeded) ++failed_;
  // The last file forces a draw, so the final count is shown even within 100 ms of the previous
  // draw.
  DrawLocked(done_ == total_);
}

void Progress::Message(const std::string& line) {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  std::fprintf(stderr, "%s\n", line.c_str());
  // The message cleared the line, so it is drawn again at once, without waiting for the throttle.
  DrawLocked(true);
}

void Progress::Finish() {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  if (quiet_) return;
  std::fprintf(stderr, "done %zu, failed %zu, %.2f s\n", done_ - failed_, failed_,
               SecondsSinceStart());
}

void Progress::Interrupted(int signal) {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  if (quiet_) return;
  std::fprintf(stderr, "interrupted by %s: done %zu, failed %zu, not done %zu, %.2f s\n",
               SignalName(signal), done_ - failed_, failed_, total_ - done_, SecondsSinceStart());
}

double Progress::SecondsSinceStart() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::DrawLocked(bool force) {
  if (!terminal_) return;
  const auto now = Clock::now();
  // This throttle caps redraws at about ten a second.
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // Read the width at each draw: the terminal may have been resized.
  const std::string line = ProgressLine(done_, total_, SecondsSinceStart(), TerminalWidth());
  // The carriage return goes back to column 0, and the escape sequence erases whatever a longer
  // earlier line left to the right.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::ClearLocked() {
  // Without a drawn line nothing is written, so a standard error that is not a terminal never
  // receives escape codes.
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  drawn_ = false;
}

}  // namespace quindle::tool
