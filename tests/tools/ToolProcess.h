#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quindle::testing {

// A folder holding a stand-in for ImageMagick 7 (magick) or 6 (convert), or
// for any other version none.
std::filesystem::path ImageMagickPath(int version);

// How a run of the tool ended and what it printed.
struct ToolRun {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

struct ToolSetup {
  // Written to the tool's standard input through a pipe, which is then closed.
  std::string standardInput{};
  // The pipe stays open and empty until the tool ends: a reader waits.
  bool holdStandardInput = false;
  bool closeStandardInput = false;
  bool closeStandardOutput = false;
  bool closeStandardError = false;
  // Standard output opened on this file (such as /dev/full) instead of a pipe.
  std::filesystem::path standardOutputFile{};
  std::optional<rlim_t> fileSizeLimit{};
  // Runs as the unprivileged user nobody when the tests run as root.
  bool unprivileged = false;
  std::filesystem::path workingDirectory{};
  // The tool's PATH: by default a folder whose only program stands in for
  // ImageMagick 7's magick, so that suggested commands do not depend on the
  // machine.
  std::filesystem::path searchPath = ImageMagickPath(7);
};

// The tool running as a child process, its output collected through pipes.
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& args, const ToolSetup& setup = {});
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  // Kills a tool still running.
  ~ToolProcess();

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Whether it has ended; reaps it when so.
  bool Ended();
  ToolRun Wait();

 private:
  pid_t pid_ = -1;
  int inputWrite_ = -1;
  std::thread writer_;
  std::thread outReader_;
  std::thread errReader_;
  std::string out_;
  std::string err_;
  std::optional<int> waitStatus_;
};

// Runs the tool to its end.
ToolRun RunTool(const std::vector<std::string>& args, const ToolSetup& setup = {});

// A run of the tool on a pseudo-terminal `columns` wide as its standard
// input, output and error.
struct TerminalRun {
  int status = -1;
  std::string screen;  // all the tool wrote to the terminal
};
TerminalRun RunOnTerminal(const std::vector<std::string>& args, unsigned short columns = 80);

// The path of the built tool.
std::string ToolPath();
// The words that start the tool: its path, after the emulator that runs it
// in a cross build.
std::vector<std::string> ToolCommand();
// Threads the emulator runs in the tool's process beside the tool's own:
// qemu-user keeps one of its own from the start.
int EmulatorThreads();

// Bytes the tool printed, as text.
inline std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace quindle::testing
