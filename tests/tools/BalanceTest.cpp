// balance as people run it: the percentages it prints, and output bytes that
// are exactly those brightness writes with them, from files, pipes and batches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "image/BitmapImage.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::Suite;
using testing::ToolRun;
using testing::ToolSetup;

using testing::Text;

// Kept as text because the numbers are passed straight back as command-line arguments.
struct Printed {
  std::string red;
  std::string green;
  std::string blue;
};

// The percentages of a "balance: red R green G blue B" line.
Printed Parse(const std::string& line) {
  // Left at -1 when sscanf fails, so a bad line gives "-1" arguments and the comparison that
  // follows fails instead of passing silently.
  int red = -1;
  int green = -1;
  int blue = -1;
  // Searched for rather than expected at the start, because batch output puts the file name and ":
  // " before it.
  const std::size_t at = line.find("balance: ");
  EXPECT_NE(at, std::string::npos) << line;
  if (at == std::string::npos) return {};
  EXPECT_EQ(std::sscanf(line.c_str() + at, "balance: red %d green %d blue %d", &red, &green, &blue), 3)
      << line;
  return {std::to_string(red), std::to_string(green), std::to_string(blue)};
}

std::vector<std::string> Brightness(const std::string& input, const std::string& output,
                                    const Printed& printed) {
  // The brightness command that the balance output must match byte for byte, with one percentage
  // per channel.
  return {"brightness", input, "-o", output, "-r", printed.red, "-g", printed.green, "-b", printed.blue};
}

TEST(Balance, WritesWhatBrightnessWritesWithThePrintedPercentages) {
  testing::TempDir dir;
  // The module's forms and every form the reading mode reads.
  const std::vector<std::string> names = {
      "g/rgb24.bmp",   "g/pal8.bmp",        "g/pal4.bmp",     "g/pal1.bmp",     "g/rgb16.bmp",
      "g/rgb32.bmp",   "g/pal8rle.bmp",     "g/pal4rle.bmp",  "g/pal8topdown.bmp",
      "g/pal8os2.bmp", "q/pal2.bmp",        "g/rgb32bf.bmp",  "q/rgba32abf.bmp", "q/rgb16-231.bmp"};
  // The default method, white-patch with its default and with a set percentile, a neutral point,
  // and a neutral colour.
  const std::vector<std::vector<std::string>> methods = {
      {}, {"--method", "white-patch"}, {"--method", "white-patch", "--percentile", "5"},
      {"--neutral", "10,20"}, {"--neutral-colour", "d0c0a0"}};
  for (const std::string& name : names) {
    for (const auto& method : methods) {
      SCOPED_TRACE(name + (method.empty() ? "" : " " + method[0] + " " + method[1]));
      std::vector<std::string> args = {"balance", Suite(name).string(), "-o", (dir / "b.bmp").string()};
      args.insert(args.end(), method.begin(), method.end());
      const ToolRun run = RunTool(args);
      ASSERT_EQ(run.status, 0) << run.err;
      // The numbers printed on standard output are what the reference brightness run is given.
      const Printed printed = Parse(run.out);
      const ToolRun reference = RunTool(Brightness(Suite(name), dir / "r.bmp", printed));
      ASSERT_EQ(reference.status, 0) << reference.err;
      EXPECT_EQ(testing::ReadBytes(dir / "b.bmp"), testing::ReadBytes(dir / "r.bmp"));
      // Through a pipe both ways: the numbers go to standard error beside the picture.
      std::vector<std::string> piped = {"balance", "-", "-o", "-"};
      // With "-o -" the picture takes standard output, so the percentages are read from standard
      // error instead.
      piped.insert(piped.end(), method.begin(), method.end());
      const ToolRun pipe =
          RunTool(piped, ToolSetup{.standardInput = Text(testing::ReadBytes(Suite(name)))});
      ASSERT_EQ(pipe.status, 0) << pipe.err;
      // Compared with the reference file, so file and pipe input must give the same bytes.
      EXPECT_EQ(pipe.out, Text(testing::ReadBytes(dir / "r.bmp")));
      EXPECT_EQ(Parse(pipe.err).red, printed.red);
    }
  }
}

TEST(Balance, PrintsEachFileOfABatchAndJsonAndWritesNothingWithPrint) {
  testing::TempDir dir;
  const std::string a = Suite("g/rgb24.bmp").string();
  const std::string b = Suite("g/pal8rle.bmp").string();
  const ToolRun batch = RunTool({"balance", "-q", "--jobs", "2", "--output-dir", dir / "out", a, b});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find(a + ": balance: red "), std::string::npos) << batch.out;
  // With two jobs the lines still come out in the order the files were given.
  EXPECT_LT(batch.out.find(a + ": "), batch.out.find(b + ": "));
  EXPECT_TRUE(fs::exists(dir / "out" / "pal8rle.bmp"));
  const ToolRun print = RunTool({"balance", "--print", "--json", a});
  ASSERT_EQ(print.status, 0) << print.err;
  // rfind at position 0 tests that the JSON array starts the output.
  EXPECT_EQ(print.out.rfind("[{\"file\": ", 0), 0u) << print.out;
  EXPECT_NE(print.out.find("\"method\": \"gray-world\", \"red\": "), std::string::npos) << print.out;
  // Only the batch's folder exists, so --print created no file.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
}

TEST(Balance, MakesACastGreyCardNeutralWithEveryMethod) {
  testing::TempDir dir;
  struct Cast {
    int red;
    int green;
    int blue;
  };
  // Each cast is a grey card of level 128 tinted by channel percentages; for example 80/100/115
  // gives 102, 128 and 147.
  for (const Cast cast : {Cast{80, 100, 115}, Cast{120, 95, 70}, Cast{100, 60, 100}}) {
    BitmapImage card;
    card.SetDepth(24);
    card.SetDimensions(24, 16);
    // Integer division truncates: 128 * 115 = 14720, and 14720 / 100 = 147.
    const auto level = [](int percent) { return static_cast<std::uint8_t>(128 * percent / 100); };
    for (std::int32_t y = 0; y < 16; ++y) {
      for (std::int32_t x = 0; x < 24; ++x) {
        card.WritePixel(x, y, MakeColor(level(cast.red), level(cast.green), level(cast.blue)));
      }
    }
    ASSERT_TRUE(Save(card, (dir / "card.bmp").c_str()));
    for (const std::vector<std::string>& method :
         std::vector<std::vector<std::string>>{{}, {"--method", "white-patch"}, {"--neutral", "0,0"},
                                               {"--neutral", "23,15"}}) {
      SCOPED_TRACE(std::to_string(cast.red) + "/" + std::to_string(cast.green) + "/" +
                   std::to_string(cast.blue) + (method.empty() ? "" : " " + method[1]));
      std::vector<std::string> args = {"balance", dir / "card.bmp", "-o", dir / "out.bmp"};
      args.insert(args.end(), method.begin(), method.end());
      const ToolRun run = RunTool(args);
      ASSERT_EQ(run.status, 0) << run.err;
      BitmapImage out;
      ASSERT_TRUE(Load(out, (dir / "out.bmp").c_str()));
      const ColorQuad pixel = out.ReadPixel(5, 5);
      // Neutral means all three channels lie within 1 of each other, which allows for rounding.
      EXPECT_LE(std::max({pixel.red, pixel.green, pixel.blue}) - std::min({pixel.red, pixel.green, pixel.blue}), 1)
          << int{pixel.red} << " " << int{pixel.green} << " " << int{pixel.blue};
    }
  }
}

TEST(Balance, InfoStatsShowsTheStatisticsAndEachMethodsChoiceFromFilesAndPipes) {
  const std::string file = Suite("g/pal8rle.bmp").string();
  const ToolRun text = RunTool({"info", "--stats", file});
  ASSERT_EQ(text.status, 0) << text.err;
  // pal8rle.bmp is 127 x 64, so 127 * 64 = 8128 pixels in all 64 rows.
  EXPECT_NE(text.out.find("statistics:    8128 pixels in 64 of 64 rows\n"), std::string::npos) << text.out;
  const ToolRun grayWorld = RunTool({"balance", "--print", file});
  const ToolRun whitePatch = RunTool({"balance", "--print", "--method", "white-patch", file});
  // The tail from "red " on is what balance --print prints, so info must report each method's
  // choice with the same numbers.
  EXPECT_NE(text.out.find("gray-world:    " + grayWorld.out.substr(grayWorld.out.find("red "))),
            std::string::npos) << text.out;
  EXPECT_NE(text.out.find("white-patch:   " + whitePatch.out.substr(whitePatch.out.find("red "))),
            std::string::npos) << text.out;
  const ToolRun json = RunTool({"info", "--stats", "--json", "-"},
                               ToolSetup{.standardInput = Text(testing::ReadBytes(file))});
  ASSERT_EQ(json.status, 0) << json.err;
  // Read from a pipe, the stats still count every row.
  EXPECT_NE(json.out.find("\"stats\": {\"pixels\": 8128, \"rows_present\": 64"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"gray_world\": {\"red\": " + Parse(grayWorld.out).red + ","), std::string::npos)
      << json.out;
}

TEST(Balance, RefusesWhatItCannotDo) {
  testing::TempDir dir;
  const std::string in = Suite("g/rgb24.bmp").string();
  const std::string out = (dir / "o.bmp").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 2 is for arguments refused before any reading; status 1 is for a file read that then
  // fails, such as a point outside the picture or an unreadable bit count.
  const std::vector<Case> cases = {
      {{"balance", in, "-o", out, "--method", "average"}, 2, "gray-world or white-patch"},
      {{"balance", in, "-o", out, "--method", "white-patch", "--percentile", "0"}, 2, "above 0"},
      {{"balance", in, "-o", out, "--percentile", "5"}, 2, "goes with --method white-patch"},
      {{"balance", in, "-o", out, "--neutral", "3"}, 2, "X,Y"},
      {{"balance", in, "-o", out, "--neutral-colour", "12345g"}, 2, "RRGGBB"},
      {{"balance", in, "-o", out, "--neutral", "1,1", "--neutral-colour", "808080"}, 2, "exclude"},
      {{"balance", in, "--print", "-o", out}, 2, "writes nothing"},
      {{"balance", in, "-o", out, "--neutral", "127,0"}, 1, "lies outside the 127 x 64 picture"},
      {{"balance", Suite("b/badbitcount.bmp").string(), "--print"}, 1, "badbitcount.bmp"},
  };
  for (const Case& c : cases) {
    // The trace names each case by its last argument.
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Every case shares one output path, so no refused run may leave a file there.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace quindle
