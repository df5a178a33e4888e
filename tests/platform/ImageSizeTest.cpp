// Image sizes from file headers: a table of headers as hex, the example images the
// project ships, and damaged headers that must fail with the file's name.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/ImageSize.h"

namespace {

// Wraps the hex bytes in a memory stream and reads them under the name "pic". The result is
// compared against the table's w, h order, so the pair's first value is the width and the second
// the height.
std::pair<int32_t, int32_t> SizeOf(const std::string& hex) {
  TMemoryStream ms(Hex(hex));
  return ReadImageSize(ms, "pic");
}

// Returns the message of the EImageSizeError thrown for the hex, or "no error" if the read
// succeeds. Any other exception type is not caught here, so it escapes and fails the test instead
// of matching a message. The name "pic.img" is why every expected message in kErrors starts with
// it.
std::string ErrorOf(const std::string& hex) {
  TMemoryStream ms(Hex(hex));
  try {
    ReadImageSize(ms, "pic.img");
  } catch (const EImageSizeError& e) {
    return e.what();
  }
  return "no error";
}

// One header case: a label shown through SCOPED_TRACE, the header bytes as space-separated hex,
// and the expected width and height.
struct SizeCase {
  const char* what;
  const char* hex;
  int32_t w, h;
};

// Each entry is only the start of a file, enough to reach the size. The cases cover PNG, both GIF
// versions and BMP headers of several sizes, including a negative height read as top-down. The
// JPEG cases put the frame marker after other segments, after fill bytes, or after a marker with
// no length.
const SizeCase kSizes[] = {
    {"PNG IHDR", "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 03 20 00 00 02 58 08 02",
     800, 600},
    {"GIF89a logical screen", "47 49 46 38 39 61 90 01 2C 01 F7 00 00", 400, 300},
    {"GIF87a", "47 49 46 38 37 61 01 00 01 00 00 00 00", 1, 1},
    {"BMP info header, bottom-up",
     "42 4D 36 E1 00 00 00 00 00 00 36 00 00 00 28 00 00 00 A0 00 00 00 78 00 00 00 01 00 18 00",
     160, 120},
    {"BMP info header, top-down (negative height)",
     "42 4D 00 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 E8 03 00 00 0C FE FF FF", 1000, 500},
    {"BMP V5 header",
     "42 4D 00 00 00 00 00 00 00 00 8A 00 00 00 7C 00 00 00 20 00 00 00 10 00 00 00", 32, 16},
    {"BMP core header",
     "42 4D 00 00 00 00 00 00 00 00 1A 00 00 00 0C 00 00 00 40 00 20 00 01 00 18 00", 64, 32},
    {"JPEG JFIF then baseline frame",
     "FF D8 FF E0 00 10 4A 46 49 46 00 01 02 00 00 01 00 01 00 00 "
     "FF C0 00 11 08 01 E0 02 80 03 01 22 00 02 11 01 03 11 01",
     640, 480},
    {"JPEG progressive frame after tables, with fill bytes",
     "FF D8 FF DB 00 04 00 00 FF FF FF C2 00 0B 08 02 58 03 20 01 01 11 00", 800, 600},
    {"JPEG restart-free marker without length (TEM) is skipped",
     "FF D8 FF 01 FF C1 00 0B 08 00 10 00 20 01 01 11 00", 32, 16},
};

TEST(ImageSize, ReadsTheSizeFromEachKindOfHeader) {
  // SCOPED_TRACE attaches the case's label to any failure. Without it, a loop inside one test
  // reports only the line of the check.
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.what);
    // make_pair of two int32_t gives the same pair type that SizeOf returns, so width and height
    // are compared together.
    EXPECT_EQ(SizeOf(c.hex), std::make_pair(c.w, c.h));
  }
}

struct ErrorCase {
  const char* what;
  const char* hex;
  const char* message;
};

// Messages must match in full. A zero or negative dimension reports both values as read, such as
// "(-5 x 120)", rather than a general failure.
const ErrorCase kErrors[] = {
    {"empty", "", "pic.img: the file is too short to be an image"},
    {"text", "48 65 6C 6C 6F 20 77 6F 72 6C 64 0A", "pic.img: not a JPEG, PNG, GIF or BMP image"},
    {"PNG without IHDR first",
     "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 67 41 4D 41 00 00 03 20 00 00 02 58",
     "pic.img: the PNG file does not begin with its IHDR chunk"},
    {"PNG cut inside IHDR", "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48",
     "pic.img: the file ends inside its PNG header"},
    {"PNG of width 0", "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 00 00 00 02 58",
     "pic.img: the image has no pixels (0 x 600)"},
    {"PNG width above 2^31-1",
     "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 80 00 00 00 00 00 02 58",
     "pic.img: the PNG image size is out of range"},
    {"GIF of height 0", "47 49 46 38 39 61 90 01 00 00 F7 00 00",
     "pic.img: the image has no pixels (400 x 0)"},
    {"GIF unknown version", "47 49 46 38 38 61 90 01 2C 01 F7 00 00",
     "pic.img: unknown GIF version"},
    {"BMP unknown header size",
     "42 4D 00 00 00 00 00 00 00 00 36 00 00 00 10 00 00 00 A0 00 00 00 78 00 00 00",
     "pic.img: unknown BMP header (size 16)"},
    {"BMP cut short", "42 4D 00 00 00 00 00 00 00 00 36 00 00 00 28 00",
     "pic.img: the file ends inside its BMP header"},
    {"BMP of width -5",
     "42 4D 00 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 FB FF FF FF 78 00 00 00",
     "pic.img: the image has no pixels (-5 x 120)"},
    {"JPEG segment running past the end", "FF D8 FF E0 7F FF 4A 46 49 46 00",
     "pic.img: the JPEG file ends inside a segment"},
    {"JPEG segment length below 2", "FF D8 FF E0 00 01 FF C0 00 11",
     "pic.img: damaged JPEG segment length"},
    {"JPEG scan before any frame", "FF D8 FF DA 00 08 01 01 00 00 3F 00",
     "pic.img: the JPEG file has no frame header before its image data"},
    {"JPEG ends after SOI", "FF D8", "pic.img: the JPEG file ends before its frame header"},
    {"JPEG stray data between segments", "FF D8 FF E0 00 02 12 34",
     "pic.img: damaged JPEG file (a segment is followed by stray data)"},
    {"JPEG frame header cut short", "FF D8 FF C0 00 11 08 01",
     "pic.img: the file ends inside its JPEG frame header"},
    {"JPEG frame of 0 lines", "FF D8 FF C0 00 11 08 00 00 02 80 03",
     "pic.img: the image has no pixels (640 x 0)"},
    {"JPEG EOI before any frame", "FF D8 FF D9", "pic.img: the JPEG file has no frame header"},
};

TEST(ImageSize, DamagedHeadersFailNamingTheFile) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.hex), c.message);
  }
}

// These cases read real files by path through the overload that takes only a name. SOURCE_DIR is
// where the examples folder lies.
TEST(ImageSize, ExamplesWrittenByOtherEncoders) {
  const struct {
    const char* file;
    int32_t w, h;
  } examples[] = {
      {"01_testcard.jpg", 640, 480}, {"02_bars.png", 800, 600},      {"03_pattern.gif", 400, 300},
      {"04_colours.bmp", 160, 120},  {"05_gradient.jpg", 1000, 500},
  };
  for (const auto& s : examples) {
    SCOPED_TRACE(s.file);
    // The path is built with std::string so the operands of + concatenate instead of adding char
    // pointers.
    EXPECT_EQ(ReadImageSize(std::string(SOURCE_DIR) + "/examples/" + s.file),
              std::make_pair(s.w, s.h));
  }
}

// A missing file must fail with an EFileError whose text contains the full path. The name holds
// spaces, so the check also shows the path is reported as given.
TEST(ImageSize, MissingFileIsAFileError) {
  const std::string name = std::string(BINARY_DIR) + "/no such picture.jpg";
  try {
    ReadImageSize(name);
    // FAIL returns from the test at once, so reaching it means the read did not throw.
    FAIL() << "no error";
  } catch (const EFileError& e) {
    // The stream message after << prints the actual text when the path is not found in it.
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
}

}  // namespace
