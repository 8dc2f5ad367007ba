/*
 * Starts the tool as a child process for tests and collects what it writes. The constructor puts
 * the emulator's words, the tool's path and the arguments into one command, and builds an
 * environment whose PATH comes from the setup. It wires three pipes to the child's standard
 * streams, and in the child it applies the setup's closings, redirection, size limit, privilege
 * drop and working directory before exec. Two threads drain standard output and standard error
 * while a third feeds standard input, so a child that fills a pipe is never stuck waiting on the
 * parent. Wait reaps the child and then joins the threads, and the destructor kills and reaps a
 * child still running.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace quindle::testing {
namespace {

// Reads until end of file or until an error other than an interrupted read, then closes the
// descriptor. End of file only comes once every copy of the write end is closed.
void ReadAll(int descriptor, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(descriptor);
}

// A short write carries on from where it stopped. Closing the descriptor at the end gives the tool
// end of file.
void WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // Since SIGPIPE is ignored, a tool that closed its input makes write fail here, and the bytes
    // still unsent are dropped.
    if (put <= 0) break;  // the tool stopped reading
    done += static_cast<std::size_t>(put);
  }
  close(descriptor);
}

// O_CLOEXEC keeps the pipe ends from reaching the tool through exec, while the copies made by dup2
// onto 0, 1 and 2 lose the flag and survive.
void MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
}

}  // namespace

std::string ToolPath() { return QUINDLE_TOOL_PATH; }

// Splits the emulator string on '|': "a|b" gives {"a", "b", tool}, and an empty string gives just
// the tool's path.
std::vector<std::string> ToolCommand() {
  std::vector<std::string> words;
  // The emulator's words, separated by '|'.
  const std::string_view emulator = QUINDLE_TOOL_EMULATOR;
  for (std::size_t start = 0; start < emulator.size();) {
    // find returns npos after the last '|', and min turns it into the end of the string.
    const std::size_t end = std::min(emulator.find('|', start), emulator.size());
    words.emplace_back(emulator.substr(start, end - start));
    start = end + 1;
  }
  words.push_back(ToolPath());
  return words;
}

// 1 when any emulator word comes before the tool's path.
int EmulatorThreads() { return ToolCommand().size() > 1 ? 1 : 0; }

std::filesystem::path ImageMagickPath(int version) {
  // Any version other than 7 or 6 maps to the folder "none".
  const char* folder = version == 7 ? "imagemagick7" : version == 6 ? "imagemagick6" : "none";
  return DataDir() / "path" / folder;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args, const ToolSetup& setup) {
  int input[2];
  int output[2];
  int error[2];
  MakePipe(input);
  MakePipe(output);
  MakePipe(error);
  std::vector<std::string> words = ToolCommand();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into the buffers of words, which must stay alive until execve; both are
  // locals of the constructor.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The environment as it is, with the PATH of the setup.
  std::vector<std::string> variables{"PATH=" + setup.searchPath.string()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).substr(0, 5) != "PATH=") variables.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // A test that writes into a closed pipe must see EPIPE, not die of it.
  std::signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    // The child has default signal dispositions whatever the test runner set.
    std::signal(SIGPIPE, SIG_DFL);
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    // Closing after dup2 leaves this descriptor number unused when the tool starts.
    if (setup.closeStandardInput) close(STDIN_FILENO);
    if (setup.closeStandardOutput) close(STDOUT_FILENO);
    if (!setup.standardOutputFile.empty()) {
      const int file = open(setup.standardOutputFile.c_str(), O_WRONLY);
      // Exit code 126 marks a setup failure in the child, apart from 127 for a failed exec.
      if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
      close(file);
    }
    if (setup.closeStandardError) close(STDERR_FILENO);
    if (setup.fileSizeLimit) {
      // Soft and hard limits are the same, so the tool cannot raise its own limit.
      const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.unprivileged) DropPrivileges();
    // chdir runs after the privilege drop, so the unprivileged user must be able to enter the
    // folder.
    if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) _exit(126);
    // argv[0] is the first word, the emulator or the tool, and is taken as a path without any PATH
    // search.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent closes the child's ends; otherwise the readers would never see end of file and the
  // child's input would never close.
  close(input[0]);
  close(output[1]);
  close(error[1]);
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  outReader_ = std::thread(ReadAll, output[0], std::ref(out_));
  errReader_ = std::thread(ReadAll, error[0], std::ref(err_));
  // A held write end stays open until Wait closes it, so a tool that reads standard input waits
  // instead of seeing end of file.
  if (setup.holdStandardInput) {
    inputWrite_ = input[1];
  } else {
    writer_ = std::thread(WriteAll, input[1], setup.standardInput);
  }
}

ToolProcess::~ToolProcess() {
  // Wait also joins the threads, which must be done before their destructors run, since destroying
  // a joinable std::thread terminates the program.
  if (!waitStatus_) {
    Signal(SIGKILL);
    Wait();
  }
}

void ToolProcess::Signal(int signal) const { kill(pid_, signal); }

bool ToolProcess::Ended() {
  if (waitStatus_) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs, and the status is stored only once it is
  // reaped.
  if (waitpid(pid_, &status, WNOHANG) == pid_) waitStatus_ = status;
  return waitStatus_.has_value();
}

ToolRun ToolProcess::Wait() {
  if (!waitStatus_) {
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waitStatus_ = status;
  }
  // The held input is closed before the joins.
  if (inputWrite_ >= 0) {
    close(inputWrite_);
    inputWrite_ = -1;
  }
  if (writer_.joinable()) writer_.join();
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
  ToolRun run;
  // status stays -1 when a signal ended the tool, and signal stays 0 when it exited.
  if (WIFEXITED(*waitStatus_)) run.status = WEXITSTATUS(*waitStatus_);
  if (WIFSIGNALED(*waitStatus_)) run.signal = WTERMSIG(*waitStatus_);
  run.out = out_;
  run.err = err_;
  return run;
}

ToolRun RunTool(const std::vector<std::string>& args, const ToolSetup& setup) {
  // Wait stores the status, so the temporary's destructor sends no kill.
  return ToolProcess(args, setup).Wait();
}

TerminalRun RunOnTerminal(const std::vector<std::string>& args, unsigned short columns) {
  std::vector<std::string> words = ToolCommand();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // 24 rows and the caller's width in columns.
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = columns;
  int terminal = -1;
  // forkpty makes the pseudo-terminal the child's controlling terminal and its standard input,
  // output and error.
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    // execv passes on the caller's own environment, PATH included, unlike the pipe runs.
    execv(argv[0], argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.screen.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the tool has ended
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  // -1 when the tool did not exit normally.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace quindle::testing
