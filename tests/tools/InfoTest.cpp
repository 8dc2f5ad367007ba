// What `info` says of a file's headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "ToolProcess.h"
#include "support/MiniJson.h"
#include "support/TestFiles.h"

namespace quindle {
namespace {

namespace fs = std::filesystem;
using testing::Card24;
using testing::RunTool;
using testing::Suite;
using testing::ToolRun;

// Each line is a substring that must appear in info's stdout. Lines ending in "\n" must match a
// whole line; the others only match its beginning.
TEST(Info, NamesHeaderKindCompressionAndMasks) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"g/pal8.bmp",
       {"  info header:   40-byte BITMAPINFOHEADER: biSize 40, ",
        "  compression:   none (BI_RGB, 0)\n",
        "  resolution:    2835 x 2835 pixels per metre (72 x 72 dpi)\n"}},
      {"g/pal8v4.bmp", {"  info header:   V4 BITMAPV4HEADER (108 bytes): biSize 108, "}},
      {"g/pal8v5.bmp", {"  info header:   V5 BITMAPV5HEADER (124 bytes): biSize 124, "}},
      {"q/pal8os2v2.bmp", {"  info header:   OS/2 2.x (64 bytes): biSize 64, "}},
      {"g/pal8os2.bmp",
       {"  info header:   OS/2 1.x BITMAPCOREHEADER (12 bytes): bcSize 12, bcWidth 127, "
        "bcHeight 64, bcPlanes 1, bcBitCount 8\n",
        "  size:          127 x 64\n"}},
      {"g/rgb16-565.bmp",
       {"  compression:   bit fields (BI_BITFIELDS, 3)\n",
        "  channel masks: red 0x0000f800, green 0x000007e0, blue 0x0000001f\n",
        "  loads:         yes\n"}},
      {"q/rgba32abf.bmp",
       {"  compression:   alpha bit fields (BI_ALPHABITFIELDS, 6)\n",
        "  channel masks: red 0xff000000, green 0x0000ff00, blue 0x000000ff, alpha 0x00ff0000\n"}},
      {"g/pal8rle.bmp", {"  compression:   RLE8 (BI_RLE8, 1)\n"}},
      {"q/rgb24jpeg.bmp", {"  compression:   JPEG (BI_JPEG, 4)\n"}},
      {"q/rgb24rle24.bmp", {"  compression:   RLE24 (BCA_RLE24, 4)\n"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"info", Suite(c.file)});
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.out.find(line), std::string::npos) << c.file << "\n" << run.out;
    }
  }
}

TEST(Info, AResolutionOfZeroIsNotRecorded) {
  testing::TempDir dir;
  auto bytes = testing::ReadBytes(Card24());
  // Bytes 38 to 45 of a 40-byte-header BMP are the horizontal and vertical pixels-per-metre
  // fields, so this clears both.
  std::fill(bytes.begin() + 38, bytes.begin() + 46, 0);
  testing::WriteBytes(dir / "none.bmp", bytes);
  // Only the horizontal field becomes 0x1313 = 4883 pixels per metre, and 4883 × 0.0254 ≈ 124 dpi;
  // the vertical field stays 0.
  std::fill(bytes.begin() + 38, bytes.begin() + 40, 0x13);
  testing::WriteBytes(dir / "half.bmp", bytes);
  ToolRun run = RunTool({"info", dir / "none.bmp", dir / "half.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  resolution:    not recorded\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  resolution:    horizontal 4883 pixels per metre (124 dpi), "
                         "vertical not recorded\n"),
            std::string::npos)
      << run.out;

  // The JSON output is an array with one object per file, in argument order.
  run = RunTool({"info", "--json", dir / "none.bmp", Suite("g/rgb16-565.bmp"), Suite("g/pal8os2.bmp")});
  const testing::JsonValue files = testing::JsonParser::Parse(run.out);
  // A zero resolution gives a null dpi but keeps the raw 0.
  EXPECT_TRUE(files[0]["resolution"]["xDpi"].IsNull());
  EXPECT_EQ(files[0]["resolution"]["xPixelsPerMeter"].Number(), 0);
  EXPECT_EQ(files[0]["headerKind"].String(), "40-byte");
  EXPECT_EQ(files[0]["compression"].String(), "none");
  EXPECT_TRUE(files[0]["channelMasks"].IsNull());
  EXPECT_EQ(files[1]["compression"].String(), "bit fields");
  EXPECT_EQ(files[1]["channelMasks"]["green"].Number(), 0x7e0);
  // A 16-bit bit-fields file has no alpha mask, which shows as null.
  EXPECT_TRUE(files[1]["channelMasks"]["alpha"].IsNull());
  EXPECT_EQ(files[2]["headerKind"].String(), "OS/2 1.x");
  // OS/2 1.x files report their core header fields under coreHeader.
  EXPECT_EQ(files[2]["coreHeader"]["bcWidth"].Number(), 127);
  EXPECT_EQ(files[2]["width"].Number(), 127);
}

}  // namespace
}  // namespace quindle
