/*
 * Runs the brightness subcommand. RunBrightness checks that exactly one destination is given and
 * that the inputs suit it. It then runs one job through RunSingle, with an optional
 * before-and-after preview, or many through RunBatch, either in place or into a folder checked by
 * RunIntoFolder. Every job goes through BrightenOne. A file that can be read twice is brightened
 * by name; anything else is streamed, and is first copied to a temporary file when options.choose
 * picks the percentages from the pixels. Each job's CommitHold is taken just before its output
 * takes its place, so the end of an interrupted process can wait for that commit.
 */
#include <algorithm>
#include <exception>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BrightnessRun.h"
#include "Commands.h"
#include "OptionValues.h"
#include "FileIdentity.h"
#include "jobs/HeaderReport.h"
#include "InputCopy.h"
#include "InputStream.h"
#include "Interruption.h"
#include "ToolPath.h"
#include "Messages.h"
#include "OutputFolder.h"
#include "Preview.h"
#include "Progress.h"
#include "jobs/RefusalReason.h"
#include "jobs/RowsWarning.h"
#include "StandardDescriptors.h"
#include "StreamBrightness.h"
#include "files/FileErrors.h"
#include "files/FileStream.h"
#include "jobs/BrightnessJob.h"
#include "jobs/OutputLimit.h"

namespace quindle::tool {
namespace {

// The percent options take any int32_t value; the help text states that 0 or less gives 0.
constexpr std::int32_t kLeastPercent = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMostPercent = std::numeric_limits<std::int32_t>::max();

using Options = BrightnessOptions;

// One input and the path its result goes to. "-" in either stands for a standard stream, and an
// in-place job has the same path in both.
struct Job {
  std::string input;
  std::string output;
};

using Warn = std::function<void(const std::string& line)>;

// Tells of an input that held less than it declares.
void WarnOfRows(const Job& job, const BrightnessJobOutcome& outcome, const Warn& warn) {
  // RowsWarning returns an empty line when the rows are complete, so warn is only called with a
  // real message.
  if (const std::string warning = RowsWarning(outcome.rows, outcome.keptForm); !warning.empty()) {
    warn(FileMessage(InputName(job.input), warning));
  }
}

// A refused size is told against the input and names --allow-large, which lifts the limit through
// MaxOutputBytes.
std::string TooLargeMessage(const Job& job, const LargeOutput& refused) {
  return FileMessage(InputName(job.input),
                     LargeOutputReason(refused) + "; allow it with --allow-large");
}

// What a job's outcome says about the input, or nothing when it went well.
std::string InputProblem(const BrightnessJobOutcome& outcome, const HeaderReport& report,
                         const std::string& path) {
  // A successful read with no system error gives an empty string; anything else is explained from
  // the header report, load status and form.
  if (outcome.Read() && !outcome.openError) return {};
  return ReadFailureReason(report, outcome.load, outcome.form, path);
}

// Files are read in place when they can be read twice to explain a refusal;
// pipes, devices and standard streams are read once through a stream. `hold`
// is taken just before the output takes its place. Empty on success, else the
// message line.
std::string BrightenOne(const Job& job, const Options& options, CommitHold& hold,
                        const Warn& warn) {
  // Given to the job functions so that the hold is taken only at commit; Acquire returns at once
  // if the hold is already held.
  const auto beforeCommit = [&hold] { hold.Acquire(); };
  // Starts from the command-line values; choose may replace all three for this input.
  ChannelPercentages percent{options.red, options.green, options.blue};
  // Returns the chooser's failure line. When the chooser gives no percentages because it could not
  // read the input, the command-line values stay, and the job's own read failure is reported
  // instead.
  const auto choose = [&](std::FILE* copy) {
    PercentChoice choice = options.choose(job.input, copy);
    if (choice.percentages) percent = *choice.percentages;
    return choice.failure;
  };
  // Only a named file on both sides that can be read twice goes here: after a failure, InspectFile
  // reopens it to explain why.
  if (job.input != "-" && job.output != "-" && CanReadTwice(job.input)) {
    if (options.choose) {
      // A null copy tells the chooser that it reads the file itself by name.
      if (std::string failure = choose(nullptr); !failure.empty()) return failure;
    }
    BrightnessJobOutcome outcome;
    try {
      outcome = BrightenFileJob(job.input.c_str(), job.output.c_str(), percent.red,
                                percent.green, percent.blue, beforeCommit,
                                options.MaxOutputBytes());
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes a load status, so this file gets a message line like any
      // other load failure.
      outcome.load = LoadStatus::OutOfMemory;
    }
    // Warned before any failure check, so a short-rows warning is given even when the job then
    // fails.
    WarnOfRows(job, outcome, warn);
    if (outcome.tooLarge) return TooLargeMessage(job, *outcome.tooLarge);
    if (!outcome.Read() || outcome.openError) {
      // The file is read again here, only to explain the failure from its headers.
      HeaderReport report = InspectFile(job.input);
      // The system's reason comes with a failure to open and with a read error.
      if (outcome.load == LoadStatus::CannotOpen) {
        report.openError = outcome.openError;
      } else if (outcome.openError) {
        report.readError = outcome.openError;
      }
      return FileMessage(InputName(job.input), InputProblem(outcome, report, job.input));
    }
    // Reached only after the input was read, so a write error names the output rather than the
    // input.
    if (outcome.saveError) {
      return FileMessage(OutputName(job.output), "cannot write: " + outcome.saveError.message());
    }
    return {};
  }
  // Standard input, or a path that cannot be read twice, is read once through a stream; a null
  // stream skips the job and leaves outcome at its default.
  const InputStream input(job.input);
  std::FILE* stream = input.Stream();
  // An input read once is held in a temporary copy when its percentages
  // come from its pixels: one pass to choose them, one to apply them.
  FileStream copy;
  if (stream != nullptr && options.choose) {
    std::error_code error;
    // The whole input is copied before choosing, because the chooser consumes it and a pipe cannot
    // be rewound.
    copy = CopyToTemporary(stream, error);
    if (!copy) return FileMessage(InputName(job.input), "cannot hold a copy: " + error.message());
    if (std::string failure = choose(copy.get()); !failure.empty()) return failure;
    // Choosing may have read the copy to its end; the job must start again from its first byte.
    std::rewind(copy.get());
    stream = copy.get();
  }
  BrightnessJobOutcome outcome;
  if (stream != nullptr) {
    // Output "-" goes straight to standard output without beforeCommit, because no file takes its
    // place there.
    outcome = job.output == "-"
                  ? BrightenStream(stream, stdout, percent.red, percent.green, percent.blue,
                                   options.MaxOutputBytes())
                  : BrightenStreamIntoFile(stream, job.output.c_str(), percent.red,
                                           percent.green, percent.blue, beforeCommit,
                                           options.MaxOutputBytes());
  }
  WarnOfRows(job, outcome, warn);
  if (outcome.tooLarge) return TooLargeMessage(job, *outcome.tooLarge);
  // A spool that could not be written is no fault of the input.
  if (IsTemporaryFailure(outcome.openError)) {
    return FileMessage(InputName(job.input), outcome.openError.message());
  }
  if (!outcome.Read() || outcome.openError) {
    return FileMessage(InputName(job.input),
                       input.FailureReason(outcome.load, outcome.form, outcome.openError));
  }
  if (outcome.saveError) {
    return FileMessage(OutputName(job.output), "cannot write: " + outcome.saveError.message());
  }
  return {};
}

// Runs the jobs on worker threads, counts each outcome in Progress, and returns 1 when any file
// failed.
int RunBatch(const std::vector<Job>& jobs, const Options& options) {
  Progress progress(jobs.size(), options.quiet);
  const auto work = [&] {
    // hardware_concurrency may return 0; max keeps at least one worker.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // For example, --jobs left at 0 on 8 cores with 3 files gives min(8, 3) = 3 workers: two new
    // threads plus the calling thread.
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(
        options.jobs == 0 ? hardware : static_cast<unsigned>(options.jobs), jobs.size()));
    // Each worker claims the next index with an atomic increment, so every job is taken by exactly
    // one worker.
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
      // A signal stops the batch between files.
      for (std::size_t i = next++; i < jobs.size() && StopSignal() == 0; i = next++) {
        std::string failure;
        // Held from just before the output takes its place until it is counted.
        CommitHold hold;
        // An exception from one file becomes that file's message and the other files go on; left
        // uncaught in a std::thread it would end the process.
        try {
          failure = BrightenOne(jobs[i], options, hold,
                                [&progress](const std::string& line) { progress.Message(line); });
        } catch (const std::exception& error) {
          failure = FileMessage(InputName(jobs[i].input), error.what());
        }
        if (!failure.empty()) progress.Message(failure);
        // Counted after the message, so every failure is told before the file is counted as done.
        progress.FileDone(failure.empty());
      }
    };
    // The calling thread works as well, so only workers - 1 threads are started; all are joined
    // before the summary.
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads) thread.join();
    progress.Finish();
    return progress.Failed() == 0 ? 0 : 1;
  };
  // On a signal, Progress is told which signal ended the batch.
  return RunInterruptible(work, [&](int signal) { progress.Interrupted(signal); });
}

// The warning sink of single jobs, which have no progress line.
void WarnOnStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Brightens one file, then writes a before-and-after picture of it; exit status 0 or 1.
int RunSingleWithPreview(const Job& job, const Options& options) {
  PreviewSide before;
  // Every form the job reads, decoded as scale decodes it.
  const bool loaded = before.Read(job.input);
  CommitHold hold;
  const std::string failure = BrightenOne(job, options, hold, WarnOnStandardError);
  // The commit is done, so a signal may end the process while the picture is being read back; the
  // hold is taken again before the preview is written.
  hold.Release();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  PreviewSide after;
  // Either side failing to load ends with status 1, even though the brightened output has already
  // been written.
  if (!loaded || !after.Read(job.output)) {
    std::fprintf(stderr, "%s\n",
                 FileMessage(OutputName(options.preview),
                             "cannot read back the output for the preview")
                     .c_str());
    return 1;
  }
  // The preview's save may rewrite a target in place: a signal waits for it.
  hold.Acquire();
  if (const std::error_code error = WritePreview(before, after, options.preview)) {
    std::fprintf(stderr, "%s\n",
                 FileMessage(OutputName(options.preview), "cannot write: " + error.message()).c_str());
    return 1;
  }
  return 0;
}

// Runs one job, with or without a preview; an interruption prints the signal's name on standard
// error.
int RunSingle(const Job& job, const Options& options) {
  // The extension warnings come before any work, so they are printed even when the job later
  // fails.
  WarnIfForeignExtension(job.output);
  if (!options.preview.empty()) WarnIfForeignExtension(options.preview);
  const auto work = [&] {
    if (!options.preview.empty()) return RunSingleWithPreview(job, options);
    CommitHold hold;
    const std::string failure = BrightenOne(job, options, hold, WarnOnStandardError);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  };
  return RunInterruptible(work, [](int signal) {
    std::fprintf(stderr, "quindle-bmp: interrupted by %s\n", SignalName(signal));
  });
}

// Each file once, by device and inode: a name given twice, or a link to a
// file already given, would otherwise be brightened twice in place.
std::vector<std::string> DistinctInputs(const std::vector<std::string>& files) {
  std::vector<std::string> distinct;
  std::map<FileIdentity, std::string> seen;
  for (const std::string& file : files) {
    const std::optional<FileIdentity> identity = IdentityOf(file);
    if (identity) {
      const auto [first, inserted] = seen.emplace(*identity, file);
      if (!inserted) {
        std::fprintf(stderr, "%s\n",
                     FileMessage(InputName(file), "the same file as " + InputName(first->second) +
                                                      "; processed once")
                         .c_str());
        continue;
      }
    }
    distinct.push_back(file);
  }
  return distinct;
}

// Checks every job before anything is written: a usage error leaves the output folder untouched
// and no file brightened.
int RunIntoFolder(const CLI::App& command, const std::vector<std::string>& inputs,
                  const Options& options) {
  std::vector<Job> jobs;
  std::set<std::string> names;
  // All input identities are gathered first, so an output that lands on any input is caught, even
  // one listed later.
  std::map<FileIdentity, std::string> inputIdentities;
  for (const std::string& input : inputs) {
    if (const auto identity = IdentityOf(input)) inputIdentities.emplace(*identity, input);
  }
  for (const std::string& input : inputs) {
    // A path such as "scans/" has an empty file name, so it has no name to write under in the
    // folder.
    const std::string name = Utf8FromPath(PathFromUtf8(input).filename());
    if (name.empty() || name == "." || name == "..") {
      return UsageError(command, InputName(input) + " names no file to write into the folder");
    }
    // Names are compared through FolderEntryKey; for example, dir1/a.bmp and dir2/a.bmp both map
    // to a.bmp and are refused.
    if (!names.insert(FolderEntryKey(name)).second) {
      return UsageError(command, "two inputs are named " + InputName(name) +
                                     "; their results would collide in " +
                                     OutputName(options.outputDir));
    }
    const std::string output = Utf8FromPath(PathFromUtf8(options.outputDir) / PathFromUtf8(name));
    // Through any name or link, its own input included: only --in-place
    // replaces inputs.
    if (const auto identity = IdentityOf(output)) {
      const auto other = inputIdentities.find(*identity);
      if (other != inputIdentities.end()) {
        return UsageError(command, "the result of " + InputName(input) + " would replace the input " +
                                       InputName(other->second) +
                                       "; to replace the inputs, use --in-place");
      }
    }
    jobs.push_back({input, output});
  }
  // The folder is prepared only after every job has passed the checks; a failure here exits with 1
  // rather than a usage error.
  if (const std::string problem = PrepareOutputFolder(options.outputDir); !problem.empty()) {
    std::fprintf(stderr, "%s\n", FileMessage(OutputName(options.outputDir), problem).c_str());
    return 1;
  }
  return RunBatch(jobs, options);
}

}  // namespace

// Checks the destinations and the inputs, then runs the jobs; the checks give usage errors before
// any file is touched.
int RunBrightness(const CLI::App& command, const Options& options) {
  const int destinations = (options.output.empty() ? 0 : 1) +
                           (options.outputDir.empty() ? 0 : 1) + (options.inPlace ? 1 : 0);
  if (destinations == 0) {
    return UsageError(command,
                      "say where the results go: -o OUT for one input, or --output-dir DIR or "
                      "--in-place for any number of inputs");
  }
  if (destinations > 1) return UsageError(command, "-o, --output-dir and --in-place exclude each other");
  const bool readsStandardInput =
      std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
  // The -o case comes first because it is the only one that accepts "-" as input.
  if (!options.output.empty()) {
    if (options.files.size() != 1) {
      return UsageError(command, "-o names one output file, but " +
                                     std::to_string(options.files.size()) +
                                     " inputs were given; use --output-dir DIR or --in-place");
    }
    const Job job{options.files.front(), options.output};
    if (!options.preview.empty()) {
      // A preview reads both the input and the output back by name, so no standard stream can take
      // part.
      if (job.input == "-" || job.output == "-" || options.preview == "-") {
        return UsageError(command, "--preview needs an input file, -o FILE and a preview file, not -");
      }
      if (const std::string problem = StandardStreamProblem({}, options.preview); !problem.empty()) {
        return UsageError(command, "--preview: " + problem);
      }
      if (SameFile(options.preview, job.input) || SameFile(options.preview, job.output)) {
        return UsageError(command, "--preview must name a file other than the input and the output");
      }
    }
    if (const std::string problem = OutputFileIsAFolder(job.output); !problem.empty()) {
      return UsageError(command, problem);
    }
    if (const std::string problem = StandardStreamProblem(job.input, job.output);
        !problem.empty()) {
      return UsageError(command, problem);
    }
    return RunSingle(job, options);
  }
  // From here on there may be many inputs, and standard input can be only one of them.
  if (readsStandardInput) {
    return UsageError(command, "standard input (-) is one input and needs -o OUT");
  }
  if (options.outputDir == "-") {
    return UsageError(command, "--output-dir takes a folder; - (standard output) takes one result "
                               "with -o -");
  }
  if (!options.preview.empty()) return UsageError(command, "--preview takes a single input with -o OUT");
  // Duplicate inputs are dropped before in-place jobs are made, so no file is brightened twice in
  // place.
  const std::vector<std::string> inputs = DistinctInputs(options.files);
  if (options.inPlace) {
    std::vector<Job> jobs;
    // In place, each job's output is its own input.
    for (const std::string& input : inputs) jobs.push_back({input, input});
    return RunBatch(jobs, options);
  }
  return RunIntoFolder(command, inputs, options);
}

void AddDestinationOptions(CLI::App& command, BrightnessOptions& options) {
  command.add_option("-o,--output", options.output,
                     "the output file of a single input; - writes standard output")
      ->check(NonEmpty())
      ->type_name("FILE");
  command.add_option("--output-dir", options.outputDir,
                     "write each input under its own name into this folder, created if missing")
      ->check(NonEmpty())
      ->type_name("DIR");
  command.add_flag("-i,--in-place", options.inPlace, "replace each input with its result");
  // Limits --jobs to 1 to 1024; left unset it stays 0, which RunBatch reads as one worker per
  // core.
  AddDecimalOption(command, "-j,--jobs", options.jobs, 1, 1024,
                   "files processed at once (default: one per core)");
  command.add_flag("-q,--quiet", options.quiet, "no progress line and no summary");
  command.add_flag("--allow-large", options.allowLarge,
                   "write outputs over 64 MiB and 100 times their input's length, which a "
                   "few bytes of headers may declare (refused by default)");
  command.add_option("--preview", options.preview,
                     "also write a 24-bit before-and-after picture (with -o FILE only)")
      ->check(NonEmpty())
      ->type_name("FILE");
}

void AddBrightnessCommand(CLI::App& app, int& exitStatus) {
  // Shared with the callback, so the options live as long as the callback that CLI11 runs after
  // parsing.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "brightness", "Scale the red, green and blue of every pixel by a percentage each");
  command->add_option("files", options->files, "input BMP files; - reads standard input")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE...");
  AddDecimalOption(*command, "-r,--red", options->red, kLeastPercent, kMostPercent,
                   "red in percent (default 100; 0 or less gives 0)");
  AddDecimalOption(*command, "-g,--green", options->green, kLeastPercent, kMostPercent,
                   "green in percent (default 100)");
  AddDecimalOption(*command, "-b,--blue", options->blue, kLeastPercent, kMostPercent,
                   "blue in percent (default 100)");
  AddDestinationOptions(*command, *options);
  command->footer(ExamplesForThisSystem(
      "Examples:\n"
      "  quindle-bmp brightness photo.bmp -o warmer.bmp --red 120 --blue 80\n"
      "  quindle-bmp brightness --output-dir out/ --green 90 scans/*.bmp\n"
      "  quindle-bmp brightness --in-place --blue 110 scans/*.bmp\n"
      "  magick photo.png BMP3:- | quindle-bmp brightness - -o - --red 120 > warmer.bmp"));
  // exitStatus is captured by reference, so it must outlive the app's parse.
  command->callback([command, options, &exitStatus] { exitStatus = RunBrightness(*command, *options); });
}

}  // namespace quindle::tool
