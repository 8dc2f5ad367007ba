#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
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
#include "bmp/BmpWriter.h"
#include "files/ByteSource.h"
#include "utilities/ScaleImage.h"
#include "jobs/ScaleJob.h"

namespace quindle::tool {
namespace {

constexpr std::int32_t kMostSize = std::numeric_limits<std::int32_t>::max();

struct Options {
  std::string input;
  std::string output;
  std::int32_t percent = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t fit = 0;
  CLI::Option* percentOption = nullptr;
  CLI::Option* widthOption = nullptr;
  CLI::Option* heightOption = nullptr;
};

// What was read in a form the output does not keep, said once on standard
// error: the output is the uncompressed, bottom-up form at the decoded depth.
void NoteOwnForm(const DecodeJobOutcome& outcome, const std::string& path) {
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
  what.resize(what.size() - 2);
  std::fprintf(stderr, "%s\n",
               FileMessage(InputName(path), "note: read " + what +
                                                "; the output is an uncompressed, bottom-up BMP")
                   .c_str());
}

// Empty on success, else the message line.
std::string LoadInput(BitmapImage& image, const std::string& path) {
  DecodeJobOutcome outcome;
  if (path != "-" && CanReadTwice(path)) {
    const std::string failure = LoadForScaling(image, path, outcome);
    if (failure.empty()) {
      NoteOwnForm(outcome, path);
      return {};
    }
    return FileMessage(InputName(path), failure);
  }
  const InputStream input(path);
  if (input.Stream() != nullptr) {
    try {
      FileSource source(input.Stream());
      outcome = DecodeJob(source, image);
    } catch (const std::bad_alloc&) {
      outcome.load = LoadStatus::OutOfMemory;
    }
  }
  if (outcome.Read() && !outcome.openError) {
    NoteOwnForm(outcome, path);
    return {};
  }
  return FileMessage(InputName(path), input.FailureReason(outcome.load, outcome.status));
}

std::string WriteOutput(const BitmapImage& image, const std::string& path) {
  std::error_code error;
  if (path == "-") {
    errno = 0;
    if (!SaveToStream(image, stdout) || std::fflush(stdout) != 0) {
      error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
  } else {
    error = SaveWithReason(image, path.c_str());
  }
  return error ? FileMessage(OutputName(path), "cannot write: " + error.message()) : std::string();
}

int Scale(const Options& options) {
  BitmapImage image;
  if (const std::string failure = LoadInput(image, options.input); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  char mode = 'F';
  std::int32_t size = options.fit;
  if (options.percentOption->count() > 0) {
    mode = 'P';
    size = options.percent;
  } else if (options.widthOption->count() > 0) {
    mode = 'W';
    size = options.width;
  } else if (options.heightOption->count() > 0) {
    mode = 'H';
    size = options.height;
  }
  if (const ScaleStatus status = ScaleLoaded(image, mode, size); status != ScaleStatus::Scaled) {
    std::fprintf(stderr, "%s\n",
                 FileMessage(InputName(options.input), ScaleFailureReason(status)).c_str());
    return 1;
  }
  // A save may rewrite a target in place: a signal waits for it.
  CommitHold hold;
  if (options.output != "-") hold.Acquire();
  if (const std::string failure = WriteOutput(image, options.output); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  return 0;
}

int Run(const CLI::App& command, const Options& options) {
  if (const std::string problem = OutputFileIsAFolder(options.output); !problem.empty()) {
    return UsageError(command, problem);
  }
  if (const std::string problem = StandardStreamProblem(options.input, options.output);
      !problem.empty()) {
    return UsageError(command, problem);
  }
  WarnIfForeignExtension(options.output);
  return RunInterruptible([&] { return Scale(options); }, [](int signal) {
    std::fprintf(stderr, "quindle-bmp: interrupted by %s\n", SignalName(signal));
  });
}

}  // namespace

void AddScaleCommand(CLI::App& app, int& exitStatus) {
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
  size->require_option(1);
  command->footer(
      "Examples:\n"
      "  quindle-bmp scale photo.bmp -o thumb.bmp --fit 128\n"
      "  quindle-bmp scale photo.bmp -o half.bmp --percent 50");
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
