/*
 * Adds the "scale" subcommand. Run first rejects an output that is a folder or a standard stream
 * that cannot be used, then runs Scale so that a signal can stop it. Scale opens the input either
 * directly, when it can be read twice, or through InputStream. It then hands the open source to
 * ScaleSource, which drives StreamedScale in order: Start reads the header, Plan sets the size,
 * TooLarge checks the output limit, and WriteOutput writes. Every failure comes back as one
 * message line, which Scale prints once before returning exit status 1.
 */
#include <cerrno>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "Commands.h"
#include "OptionValues.h"
#include "OutputFolder.h"
#include "jobs/DecodeJob.h"
#include "jobs/HeaderReport.h"
#include "InputStream.h"
#include "Interruption.h"
#include "Messages.h"
#include "jobs/RefusalReason.h"
#include "StandardDescriptors.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "files/FileStream.h"
#include "files/ReplacingFile.h"
#include "jobs/OutputLimit.h"
#include "jobs/ScaleJob.h"

namespace quindle::tool {
namespace {

// This is the upper bound given to each size option; the lower bound is 1.
constexpr std::int32_t kMostSize = std::numeric_limits<std::int32_t>::max();

// The size values all default to 0, so the option pointers are what tell which size option was
// given.
struct Options {
  std::string input;
  std::string output;
  std::int32_t percent = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t fit = 0;
  bool allowLarge = false;
  CLI::Option* percentOption = nullptr;
  CLI::Option* widthOption = nullptr;
  CLI::Option* heightOption = nullptr;
};

// What was read in a form the output does not keep, said once on standard
// error: the output is the uncompressed, bottom-up form at the decoded depth.
void NoteOwnForm(const DecodeJobOutcome& outcome, const std::string& path) {
  // Nothing is said when the outcome does not mark the form as kept.
  if (!outcome.keptForm) return;
  const BmpForm& form = outcome.form;
  std::string what;
  if (form.kind == InfoHeaderKind::Os2Core) what += "an OS/2 1.x header, ";
  if (form.kind == InfoHeaderKind::Os2V2) what += "an OS/2 2.x header, ";
  if (form.RunLength()) what += form.encoding == PixelEncoding::Rle8 ? "RLE8, " : "RLE4, ";
  if (form.encoding == PixelEncoding::BitFields) {
    what += "bit fields at " + std::to_string(form.depth) + " bits, ";
  }
  if (form.topDown) what += "top-down rows, ";
  if (form.depth == 2) what += "2-bit indices, ";
  if (what.empty()) return;
  // This drops the ", " after the last item.
  what.resize(what.size() - 2);
  std::fprintf(stderr, "%s\n",
               FileMessage(InputName(path), "note: read " + what +
                                                "; the output is an uncompressed, bottom-up BMP")
                   .c_str());
}

// Empty on success, else the message line.
char ModeOf(const Options& options, std::int32_t& size) {
  // The size option group requires exactly one option. When none of percent, width or height was
  // counted, --fit must be the one given, so its value is the default.
  size = options.fit;
  if (options.percentOption->count() > 0) {
    size = options.percent;
    return 'P';
  }
  if (options.widthOption->count() > 0) {
    size = options.width;
    return 'W';
  }
  if (options.heightOption->count() > 0) {
    size = options.height;
    return 'H';
  }
  return 'F';
}

// Writes the rescaled file; the reason, in one line, when a write failed.
std::string WriteOutput(StreamedScale& scale, const std::string& path) {
  std::error_code error;
  // errno is cleared first, so that a value left by an earlier call is not reported; EIO stands in
  // when a write failed without setting errno.
  errno = 0;
  if (path == "-") {
    FileSink sink(stdout);
    if (!scale.Write(sink) || std::fflush(stdout) != 0) {
      // The spool's error comes first, because a failed Write may be caused by reading back the
      // spooled rows rather than by the output.
      error = scale.SpoolError() ? scale.SpoolError()
                                 : std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
  } else {
    CommitHold hold;
    std::error_code writeError;
    // The writer's error is kept in writeError because SaveReplacing only learns that the writer
    // returned false.
    error = SaveReplacing(
        path.c_str(), scale.OutputSize(),
        [&](ByteSink& sink) {
          errno = 0;
          if (scale.Write(sink)) return true;
          writeError = scale.SpoolError() ? scale.SpoolError()
                                          : std::error_code(errno != 0 ? errno : EIO, std::generic_category());
          return false;
        },
        [&hold] { hold.Acquire(); });
    // SaveReplacing's own error wins; the writer's error is reported only when SaveReplacing
    // returned none.
    if (!error) error = writeError;
  }
  return error ? FileMessage(OutputName(path), "cannot write: " + error.message()) : std::string();
}

// Rescales a source already open; the message, when it fails.
std::string ScaleSource(ByteSource& source, const Options& options,
                        const std::function<std::string(const DecodeJobOutcome&)>& readFailure) {
  StreamedScale scale(source);
  DecodeJobOutcome outcome = scale.Start();
  // An open error counts as a failure even when the header was read.
  if (!outcome.Read() || outcome.openError) return readFailure(outcome);
  NoteOwnForm(outcome, options.input);
  std::int32_t size = 0;
  const char mode = ModeOf(options, size);
  if (const ScaleStatus status = scale.Plan(mode, size); status != ScaleStatus::Scaled) {
    return FileMessage(InputName(options.input), ScaleFailureReason(status));
  }
  if (const std::optional<LargeOutput> refused =
          scale.TooLarge(options.allowLarge ? kNoOutputLimit : kDefaultMaxOutputBytes)) {
    return FileMessage(InputName(options.input),
                       LargeOutputReason(*refused) + "; allow it with --allow-large");
  }
  // This check comes before anything is written, so a read error met while planning is reported as
  // a read failure and no output is created.
  if (source.Error()) {
    outcome.load = LoadStatus::ReadError;
    outcome.status = FormStatus::ReadError;
    outcome.openError = source.Error();
    return readFailure(outcome);
  }
  std::string failure;
  // Running out of memory while writing becomes the out-of-memory message instead of ending the
  // tool.
  try {
    failure = WriteOutput(scale, options.output);
  } catch (const std::bad_alloc&) {
    return FileMessage(InputName(options.input), ScaleFailureReason(ScaleStatus::OutOfMemory));
  }
  // This is checked after a write that may have succeeded, because the source may have failed
  // while it was being streamed.
  if (source.Error()) {
    // A read failed on the way: the output was not put in place.
    outcome.load = LoadStatus::ReadError;
    outcome.status = FormStatus::ReadError;
    outcome.openError = source.Error();
    return readFailure(outcome);
  }
  return failure;
}

int Scale(const Options& options) {
  const std::string& path = options.input;
  std::string failure;
  // A named file that can be read twice is opened directly; "-" and any other input go through
  // InputStream.
  if (path != "-" && CanReadTwice(path)) {
    errno = 0;
    const FileStream stream = OpenFile(path.c_str(), "rb");
    const auto reason = [&path](const DecodeJobOutcome& outcome) {
      return FileMessage(InputName(path), ScaleReadFailure(path, outcome));
    };
    if (!stream) {
      DecodeJobOutcome outcome;
      // errno was cleared just before OpenFile, so whatever it holds here was set during that
      // call.
      outcome.openError = std::error_code(errno, std::generic_category());
      failure = reason(outcome);
    } else {
      FileSource source(stream.get());
      failure = ScaleSource(source, options, reason);
    }
  } else {
    const InputStream input(path);
    const auto reason = [&input, &path](const DecodeJobOutcome& outcome) {
      return FileMessage(InputName(path),
                         input.FailureReason(outcome.load, outcome.status));
    };
    if (input.Stream() == nullptr) {
      // With no stream, an empty outcome lets InputStream give its own reason for the failure.
      failure = reason(DecodeJobOutcome{});
    } else {
      FileSource source(input.Stream());
      failure = ScaleSource(source, options, reason);
    }
  }
  if (failure.empty()) return 0;
  std::fprintf(stderr, "%s\n", failure.c_str());
  return 1;
}

int Run(const CLI::App& command, const Options& options) {
  // Both checks run before the input is opened, so a usage error is reported without reading
  // anything.
  if (const std::string problem = OutputFileIsAFolder(options.output); !problem.empty()) {
    return UsageError(command, problem);
  }
  if (const std::string problem = StandardStreamProblem(options.input, options.output);
      !problem.empty()) {
    return UsageError(command, problem);
  }
  WarnIfForeignExtension(options.output);
  // If a signal stops the work, its name is printed on standard error.
  return RunInterruptible([&] { return Scale(options); }, [](int signal) {
    std::fprintf(stderr, "quindle-bmp: interrupted by %s\n", SignalName(signal));
  });
}

}  // namespace

void AddScaleCommand(CLI::App& app, int& exitStatus) {
  // The options are shared with the callback, which runs after this function has returned.
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "scale", "Rescale a BMP file by bilinear interpolation; the result is 24-bit");
  command->add_option("input", options->input, "BMP file to read; - reads standard input")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE");
  command->add_option("-o,--output", options->output, "BMP file to write; - writes standard output")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE");
  CLI::Option_group* size = command->add_option_group("size", "the new size, exactly one of");
  options->percentOption =
      AddDecimalOption(*size, "-p,--percent", options->percent, 1, kMostSize, "percent of both sides");
  options->widthOption = AddDecimalOption(*size, "-W,--width", options->width, 1, kMostSize,
                                          "new width in pixels, height in proportion");
  options->heightOption = AddDecimalOption(*size, "-H,--height", options->height, 1, kMostSize,
                                           "new height in pixels, width in proportion");
  AddDecimalOption(*size, "-f,--fit", options->fit, 1, kMostSize,
                   "fit into a square of this side in pixels");
  // Exactly one of the four size options must be given; CLI11 rejects none or more than one.
  size->require_option(1);
  command->add_flag("--allow-large", options->allowLarge,
                    "write an output over 64 MiB and 100 times the input's length");
  command->footer(
      "Examples:\n"
      "  quindle-bmp scale photo.bmp -o thumb.bmp --fit 128\n"
      "  quindle-bmp scale photo.bmp -o half.bmp --percent 50");
  // The exit status is stored by reference, so the caller's variable must outlive the parse.
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
