// Every file the tool cannot read is named for what it is, with the fix where
// there is one, and file names cannot garble a message or the JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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

// Copies each character as one byte, so a string_view made with the sv suffix keeps any zero bytes
// inside it.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A signature followed by filler, 64 bytes in all.
std::vector<std::uint8_t> Signed(std::string_view signature, char filler = '\0') {
  // Starts from the signature's own bytes, such as "GIF89a" at 6 bytes.
  std::vector<std::uint8_t> bytes = Bytes(signature);
  // Pads with the filler up to 64 bytes: "GIF89a" is followed by 58 zero bytes, and the 16-byte
  // WebP signature by 48.
  bytes.resize(64, static_cast<std::uint8_t>(filler));
  return bytes;
}

// Each case is run through brightness and through info, so both commands must give the same reason
// for the same file.
TEST(Refusals, SayWhatTheFileIsAndHowToFixIt) {
  testing::TempDir dir;
  const auto card = testing::ReadBytes(Card24());
  // Only the first 30 bytes of a valid card are kept, and the expected message counts them against
  // the 54 header bytes it names.
  testing::WriteBytes(dir / "cut.bmp", std::vector<std::uint8_t>(card.begin(), card.begin() + 30));
  // Zero bytes, which the tool must report as an empty file rather than as a file that is not a
  // BMP.
  testing::WriteBytes(dir / "empty.bmp", {});
  using namespace std::string_view_literals;
  // The sv suffix keeps the whole literal, so signatures that contain a zero byte are not cut
  // short at it.
  testing::WriteBytes(dir / "photo.bmp", Signed("\x89PNG\r\n\x1A\n"sv));
  testing::WriteBytes(dir / "shot.bmp", Signed("\xFF\xD8\xFF\xE0"sv));
  testing::WriteBytes(dir / "anim.bmp", Signed("GIF89a"sv));
  testing::WriteBytes(dir / "scan.bmp", Signed("II*\0"sv));
  testing::WriteBytes(dir / "web.bmp", Signed("RIFF\x10\0\0\0WEBPVP8 "sv));
  // The filler 'x' keeps the file printable, and the message shows its first four bytes in hex:
  // '#', ' ', 'N' and 'o' are 23 20 4E 6F.
  testing::WriteBytes(dir / "notes.bmp", Signed("# Notes\n"sv, 'x'));
  // A folder whose name ends in .bmp, so the tool must tell it from a file by its kind, not by its
  // name.
  fs::create_directory(dir / "folder.bmp");
  // An OS/2 1.x header (16-bit sizes) of width 0.
  testing::WriteBytes(dir / "core.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0,
                                         0, 0, 5, 0, 1, 0, 24, 0});
  // The cases that use this also append "\n", so their message must end right there, with no
  // conversion command after it.
  const std::string unsupported = ", which is not supported";
  struct Case {
    fs::path input;
    std::string words;
  };
  // Each entry's words must follow "quindle-bmp: <path>: " at the very start of standard error;
  // the PNG case spells out the whole command, including the "-converted" name built from the
  // input's name, while the JPEG case checks only its start.
  const Case cases[] = {
      {dir / "missing.bmp", "cannot open: No such file or directory"},
      {dir / "folder.bmp", "a folder, not a file"},
      {dir / "empty.bmp", "an empty file, not a BMP"},
      {dir / "cut.bmp", "the file ends inside its headers (30 of 54 bytes)"},
      {dir / "photo.bmp", "this is a PNG file, not a BMP; to convert it: magick " +
                              (dir / "photo.bmp").string() + " -compress none BMP3:" +
                              (dir / "photo-converted.bmp").string()},
      {dir / "shot.bmp", "this is a JPEG file, not a BMP; to convert it: magick "},
      {dir / "anim.bmp", "this is a GIF file, not a BMP"},
      {dir / "scan.bmp", "this is a TIFF file, not a BMP"},
      {dir / "web.bmp", "this is a WebP file, not a BMP"},
      {dir / "notes.bmp", "not a BMP file (it starts with 23 20 4E 6F, not \"BM\")"},
      // Kinds no reader here reads, nor ImageMagick 6: no command to suggest.
      {Suite("q/rgb24png.bmp"), "a PNG image inside a BMP file (compression 5)" + unsupported + "\n"},
      {Suite("q/rgb24jpeg.bmp"), "a JPEG image inside a BMP file (compression 4)" + unsupported + "\n"},
      {Suite("q/pal1huffmsb.bmp"), "OS/2 Huffman 1D compression (3)" + unsupported + "\n"},
      {Suite("q/rgb24rle24.bmp"), "OS/2 24-bit run-length compression (RLE24)" + unsupported + "\n"},
      {Suite("q/rgba64.bmp"), "64-bit pixels" + unsupported + "\n"},
      {Suite("b/badwidth.bmp"), "width -127 and height 64 must both be positive"},
      {dir / "core.bmp", "width 0 and height 5 must both be positive; the file is damaged"},
  };
  for (const Case& c : cases) {
    // Every case names the same output, which is checked after the loop to show that no refused
    // input left a file behind.
    const ToolRun run = RunTool({"brightness", c.input, "-o", dir / "out.bmp"});
    EXPECT_EQ(run.status, 1) << c.input;
    // A position of 0 means the message starts at the first byte of standard error, not merely
    // somewhere inside it.
    EXPECT_EQ(run.err.find("quindle-bmp: " + c.input.string() + ": " + c.words), 0u) << run.err;
    // Exactly one newline, so the message is one line and nothing else is printed with it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const ToolRun info = RunTool({"info", c.input});
    EXPECT_EQ(info.status, 1);
    // info still exits with 1, yet it reports the same reason on its "loads:" line of standard
    // output.
    EXPECT_NE(info.out.find("  loads:         no: " + c.words), std::string::npos) << info.out;
  }
  EXPECT_FALSE(fs::exists(dir / "out.bmp"));

  // The input is the valid card and the folder "no" does not exist, so this refusal comes from
  // writing, not from reading.
  const ToolRun run = RunTool({"brightness", Card24(), "-o", dir / "no" / "out.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("out.bmp: cannot write: No such file or directory"), std::string::npos)
      << run.err;
}

TEST(Refusals, TheFixNamesTheFileAsAShellWord) {
  testing::TempDir dir;
  // The apostrophe and the spaces both need shell quoting.
  const fs::path quoted = dir / "it's a scan.bmp";
  using namespace std::string_view_literals;
  testing::WriteBytes(quoted, Signed("\x89PNG\r\n\x1A\n"sv));
  const ToolRun run = RunTool({"brightness", quoted, "-o", dir / "out.bmp"});
  // Each word is wrapped in single quotes, and each ' inside it becomes '\'' (close the quote, an
  // escaped quote, reopen), so a shell reads the name back as one word; the BMP3: prefix sits
  // inside the quoted word.
  EXPECT_NE(run.err.find("magick '" + dir.Path().string() + "/it'\\''s a scan.bmp' -compress none "
                         "'BMP3:" + dir.Path().string() + "/it'\\''s a scan-converted.bmp'"),
            std::string::npos)
      << run.err;
}

TEST(Refusals, TheFixIsTheCommandOfTheSystemsImageMagickOrNone) {
  testing::TempDir dir;
  using namespace std::string_view_literals;
  testing::WriteBytes(dir / "photo.bmp", Signed("\x89PNG\r\n\x1A\n"sv));
  const std::string refusal = "quindle-bmp: " + (dir / "photo.bmp").string() +
                              ": this is a PNG file, not a BMP";
  // The leading space joins the command to "magick" or "convert", and the trailing newline ends
  // the message.
  std::string command = " ";
  command += (dir / "photo.bmp").string() + " -compress none BMP3:";
  command += (dir / "photo-converted.bmp").string() + "\n";
  const struct {
    int version;
    std::string expected;
  } cases[] = {
      {7, refusal + "; to convert it: magick" + command},
      {6, refusal + "; to convert it: convert" + command},
      {0, refusal + "\n"},
  };
  // Each run gets a PATH folder for ImageMagick 7, for 6, or for neither, and the whole of
  // standard error must match.
  for (const auto& c : cases) {
    const ToolRun run = RunTool({"brightness", dir / "photo.bmp", "-o", dir / "out.bmp"},
                                {.searchPath = testing::ImageMagickPath(c.version)});
    EXPECT_EQ(run.err, c.expected) << c.version;
  }
}

TEST(Refusals, NamesAreEscapedInMessagesAndValidInJson) {
  testing::TempDir dir;
  // Holds a raw newline, an escape sequence and the byte 0xFF, which cannot stand alone in UTF-8.
  const std::string strange = "bad\nname\x1B[31m\xFF.bmp";
  testing::WriteBytes(dir / strange, Bytes("not an image at all"));
  const ToolRun run = RunTool({"brightness", dir / strange, "-o", dir / "out.bmp"});
  EXPECT_EQ(run.status, 1);
  // The newline, the escape character and 0xFF appear as \n, \x1B and \xFF, while the printable
  // "[31m" stays as it is.
  EXPECT_NE(run.err.find("bad\\nname\\x1B[31m\\xFF.bmp: not a BMP file"), std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // No raw escape character is left in standard error.
  EXPECT_EQ(run.err.find('\x1B'), std::string::npos);

  // One unreadable file and one good one, so info exits with 1 yet writes JSON covering both.
  const ToolRun info = RunTool({"info", "--json", dir / strange, Card24()});
  EXPECT_EQ(info.status, 1);
  // Valid JSON has no raw control characters in strings and is UTF-8 throughout.
  for (const char c : info.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || c == '\n') << static_cast<int>(byte);
    // 0xFF, 0xC0 and 0xC1 never occur in valid UTF-8, so the name's raw 0xFF must not pass
    // through.
    EXPECT_TRUE(byte != 0xFF && byte != 0xC0 && byte != 0xC1) << static_cast<int>(byte);
  }
  // Two newlines in all, so the newline inside the name was not written raw.
  EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 2) << info.out;
  const testing::JsonValue files = testing::JsonParser::Parse(info.out);
  const std::string path = (dir / strange).string();
  // Once parsed, "path" gives back the name's control characters, and the byte 0xFF has become EF
  // BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(files[0]["path"].String(),
            dir.Path().string() + "/bad\nname\x1B[31m\xEF\xBF\xBD.bmp");
  // pathBytes keeps each original byte of the path as a number, so the exact name can be rebuilt;
  // for example 0xFF is 255.
  const testing::JsonValue& bytes = files[0]["pathBytes"];
  ASSERT_EQ(bytes.Size(), path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    EXPECT_EQ(bytes[i].Number(), static_cast<unsigned char>(path[i])) << i;
  }
  // The card's plain path carries no pathBytes.
  EXPECT_FALSE(files[1].Has("pathBytes"));
}

// A right-to-left override would show "photo<RLO>gpj.bmp" as "photopmb.jpg".
TEST(Refusals, BidirectionalControlsInNamesAreEscaped) {
  testing::TempDir dir;
  // Each of these is a bidirectional control of two or three bytes in UTF-8.
  for (const std::string control : {"\u202E", "\u2066", "\u200F", "\u061C"}) {
    const std::string name = "photo" + control + "gpj.bmp";
    testing::WriteBytes(dir / name, Bytes("not an image at all"));
    std::string escaped;
    for (const char c : control) {
      char hex[8];
      // Casting to unsigned char first keeps bytes above 0x7F from sign-extending, so U+202E (E2
      // 80 AE) becomes \xE2\x80\xAE.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      escaped += hex;
    }
    const ToolRun run = RunTool({"brightness", dir / name, "-o", dir / "out.bmp"});
    EXPECT_NE(run.err.find("photo" + escaped + "gpj.bmp: not a BMP file"), std::string::npos)
        << run.err;
    // The raw control must not appear anywhere in standard error.
    EXPECT_EQ(run.err.find(control), std::string::npos) << run.err;
    const ToolRun info = RunTool({"info", "--json", dir / name});
    EXPECT_EQ(info.out.find(control), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("photo\\u"), std::string::npos) << info.out;
    // Removed so that each pass starts from a folder with no other entries in it.
    std::filesystem::remove(dir / name);
  }
}

}  // namespace
}  // namespace quindle
