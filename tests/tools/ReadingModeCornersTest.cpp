// Small files at the corners of the reading mode, each as found: a short
// OS/2 2.x header, a file shorter than 54 bytes, a field wider than 24 bits
// and a V5 profile that starts inside a run-length stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolProcess.h"
#include "bmp/BmpReader.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

using testing::RunTool;
using testing::ToolRun;

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// 1-bit 1 x 3 with a 20-byte OS/2 2.x header: rows red, blue, red.
const char* const kShortOs2 =
    "424d36000000000000002a00000014000000010000000300000001000100000000000000ff00ff0000000000"
    "00008000000000000000";
// OS/2 1.x 2 x 2 at 1 bit, 40 bytes in all.
const char* const kTinyOs2Core =
    "424d2800000000000000200000000c00000002000200010001000000ffff00004000000080000000";
// 1 x 1 at 32 bits, a 25-bit red field (masks after a 40-byte header), pixel 0x01000001.
const char* const kWideField =
    "424d460000000000000042000000280000000100000001000000010020000300000000000000000000000000"
    "00000000000000000000ffffff0100000006000000f801000001";
// RLE8 2 x 2 with a V5 header whose embedded profile starts after the first
// row's run and end of line, inside the stream (which goes on to its end).
const char* const kProfileInsideStream =
    "424d9a00000000000000920000007c0000000200000002000000010008000100000008000000130b0000130b"
    "00000200000000000000000000000000000000000000000000004445424d0000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000004000000880000000400"
    "00000000000000000000302010000201000002010001";

TEST(ReadingModeCorners, EachFileIsReadInItsOwnFormByEveryCommand) {
  testing::TempDir dir;
  const struct {
    const char* name;
    const char* hex;
    const char* warning;  // brightness's, at 100 %
  } cases[] = {
      {"short-os2.bmp", kShortOs2, ""},
      {"tiny-os2-core.bmp", kTinyOs2Core, ""},
      {"wide-field.bmp", kWideField, ""},
      {"profile-inside-stream.bmp", kProfileInsideStream, "cut short: 1 of 2 rows present"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> input = FromHex(c.hex);
    testing::WriteBytes(dir / c.name, input);
    const ToolRun info = RunTool({"info", dir / c.name});
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("  loads:         yes, kept in its own form\n"), std::string::npos)
        << info.out;
    // At 100 % every pixel value keeps its value: the copy is the file.
    const ToolRun same = RunTool({"brightness", dir / c.name, "-o", dir / "same.bmp", "-r", "100",
                                  "-g", "100", "-b", "100"});
    ASSERT_EQ(same.status, 0) << same.err;
    if (*c.warning == '\0') {
      EXPECT_EQ(same.err, "");
    } else {
      EXPECT_NE(same.err.find(c.warning), std::string::npos) << same.err;
    }
    EXPECT_EQ(testing::ReadBytes(dir / "same.bmp"), input);
    const ToolRun scale = RunTool({"scale", dir / c.name, "-o", dir / "scaled.bmp", "-p", "100"});
    EXPECT_EQ(scale.status, 0) << scale.err;
  }
}

TEST(ReadingModeCorners, ScaleDecodesAShortOs2HeaderAndStopsAStreamAtItsProfile) {
  testing::TempDir dir;
  const ColorQuad red = MakeColor(255, 0, 0);
  const ColorQuad blue = MakeColor(0, 0, 255);
  testing::WriteBytes(dir / "short-os2.bmp", FromHex(kShortOs2));
  ASSERT_EQ(RunTool({"scale", dir / "short-os2.bmp", "-o", dir / "a.bmp", "-p", "100"}).status, 0);
  BitmapImage image;
  ASSERT_TRUE(Load(image, (dir / "a.bmp").c_str()));
  ASSERT_EQ(image.Height(), 3);
  EXPECT_EQ(image.ReadPixel(0, 0), red);
  EXPECT_EQ(image.ReadPixel(0, 1), blue);
  EXPECT_EQ(image.ReadPixel(0, 2), red);

  // The second row lies past the profile's start: palette entry 0, as a row
  // a stream never reaches.
  testing::WriteBytes(dir / "profile.bmp", FromHex(kProfileInsideStream));
  ASSERT_EQ(RunTool({"scale", dir / "profile.bmp", "-o", dir / "b.bmp", "-p", "100"}).status, 0);
  ASSERT_TRUE(Load(image, (dir / "b.bmp").c_str()));
  EXPECT_EQ(image.ReadPixel(1, 1), MakeColor(0x10, 0x20, 0x30));
  EXPECT_EQ(image.ReadPixel(1, 0), MakeColor(0, 0, 0));
}

}  // namespace
}  // namespace quindle
