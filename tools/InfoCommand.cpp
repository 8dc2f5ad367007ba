#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "OptionValues.h"
#include "jobs/HeaderDescription.h"
#include "jobs/HeaderJson.h"
#include "jobs/HeaderReport.h"
#include "Messages.h"
#include "jobs/RefusalReason.h"
#include "StandardDescriptors.h"

namespace quindle::tool {
namespace {

struct Options {
  std::vector<std::string> files;
  bool json = false;
};

std::string Reason(const std::string& path, const HeaderReport& report) {
  return report.status == LoadStatus::Loaded && report.HeadersRead()
             ? std::string()
             : LoadFailureReason(report, report.status, path);
}

bool Loads(const HeaderReport& report) {
  return report.status == LoadStatus::Loaded && report.HeadersRead();
}

std::string ResolutionText(std::int32_t x, std::int32_t y) {
  const auto axis = [](std::int32_t value) {
    return value == 0 ? std::string("not recorded")
                      : std::to_string(value) + " pixels per metre (" +
                            std::to_string(DotsPerInch(value)) + " dpi)";
  };
  if (x == 0 && y == 0) return "not recorded";
  if (x == 0 || y == 0) return "horizontal " + axis(x) + ", vertical " + axis(y);
  return std::to_string(x) + " x " + std::to_string(y) + " pixels per metre (" +
         std::to_string(DotsPerInch(x)) + " x " + std::to_string(DotsPerInch(y)) + " dpi)";
}

std::string Text(const std::string& path, const HeaderReport& report) {
  std::ostringstream out;
  const FileHeader& f = report.file;
  const InfoHeader& i = report.info;
  out << InputName(path) << "\n";
  if (report.HeadersRead()) {
    out << "  file header:   bfType 0x" << std::hex << f.bfType << std::dec << " (\"BM\"), bfSize "
        << f.bfSize << ", bfReserved1 " << f.bfReserved1 << ", bfReserved2 " << f.bfReserved2
        << ", bfOffBits " << f.bfOffBits << "\n";
    if (const std::optional<CoreHeader> core = CoreHeaderOf(report)) {
      out << "  info header:   " << HeaderKindLong(i.biSize) << ": bcSize " << i.biSize
          << ", bcWidth " << core->bcWidth << ", bcHeight " << core->bcHeight << ", bcPlanes "
          << core->bcPlanes << ", bcBitCount " << core->bcBitCount << "\n"
          << "  depth:         " << core->bcBitCount << " bits per pixel\n"
          << "  size:          " << core->bcWidth << " x " << core->bcHeight << "\n";
    } else {
      out << "  info header:   " << HeaderKindLong(i.biSize) << ": biSize " << i.biSize
          << ", biWidth " << i.biWidth << ", biHeight " << i.biHeight << ", biPlanes "
          << i.biPlanes << ", biBitCount " << i.biBitCount << ", biCompression "
          << i.biCompression << ", biSizeImage " << i.biSizeImage << ", biXPelsPerMeter "
          << i.biXPelsPerMeter << ", biYPelsPerMeter " << i.biYPelsPerMeter << ", biClrUsed "
          << i.biClrUsed << ", biClrImportant " << i.biClrImportant << "\n"
          << "  compression:   " << CompressionNameLong(i) << "\n";
      if (const std::optional<ChannelMasks> masks = ChannelMasksOf(report)) {
        out << "  channel masks: red " << MaskText(masks->red) << ", green "
            << MaskText(masks->green) << ", blue " << MaskText(masks->blue);
        if (masks->alpha) out << ", alpha " << MaskText(*masks->alpha);
        out << "\n";
      }
      out << "  depth:         " << i.biBitCount << " bits per pixel\n"
          << "  size:          " << i.biWidth << " x " << i.biHeight << "\n"
          << "  resolution:    " << ResolutionText(i.biXPelsPerMeter, i.biYPelsPerMeter) << "\n"
          << "  palette:       ";
      if (PaletteEntries(i.biBitCount) > 0) {
        out << PaletteEntries(i.biBitCount) << " entries\n";
      } else {
        out << "none\n";
      }
    }
  }
  out << "  loads:         " << (Loads(report) ? "yes" : "no: " + Reason(path, report)) << "\n";
  return out.str();
}

HeaderReport Inspect(const std::string& path) {
  if (path != "-") return InspectFile(path);
  struct stat status = {};
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode)) {
    HeaderReport report;
    report.folder = true;
    return report;
  }
  std::error_code readError;
  std::vector<std::uint8_t> bytes = ReadFirstBytes(STDIN_FILENO, readError);
  HeaderReport report = InspectBytes(std::move(bytes));
  report.readError = readError;
  return report;
}

int Run(const CLI::App& command, const Options& options) {
  const auto standardInputs = std::count(options.files.begin(), options.files.end(), "-");
  if (standardInputs > 1) return UsageError(command, "standard input (-) can be read only once");
  if (standardInputs == 1) {
    if (const std::string problem = StandardStreamProblem("-", {}); !problem.empty()) {
      return UsageError(command, problem);
    }
  }
  bool allLoad = true;
  std::string output = options.json ? "[" : "";
  for (std::size_t n = 0; n < options.files.size(); ++n) {
    const std::string& path = options.files[n];
    const HeaderReport report = Inspect(path);
    allLoad &= Loads(report);
    if (options.json) {
      output += (n > 0 ? ",\n " : "") + HeaderJson(path, report);
    } else {
      output += Text(path, report);
    }
    if (report.openError || report.readError) {
      std::fprintf(stderr, "%s\n", FileMessage(InputName(path), Reason(path, report)).c_str());
    }
  }
  if (options.json) output += "]\n";
  std::fputs(output.c_str(), stdout);
  if (std::fflush(stdout) != 0) {
    std::perror("quindle-bmp: standard output");
    return 1;
  }
  return allLoad ? 0 : 1;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exitStatus) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "info", "Show the headers of BMP files and whether they load; status 1 when one does not");
  command->add_option("files", options->files, "BMP files; - reads standard input")
      ->required()
      ->check(NonEmpty())
      ->type_name("FILE...");
  command->add_flag("--json", options->json, "print a JSON array, one object per file");
  command->footer(
      "Examples:\n"
      "  quindle-bmp info photo.bmp\n"
      "  quindle-bmp info --json scans/*.bmp\n"
      "  magick photo.png BMP3:- | quindle-bmp info -");
  command->callback([command, options, &exitStatus] { exitStatus = Run(*command, *options); });
}

}  // namespace quindle::tool
