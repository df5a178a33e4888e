// The player page takes the movie's own background colour: read from the
// movie's SetBackgroundColor among its first tags, put into the page.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/player/Page.h"

namespace {

// An uncompressed movie of a 32 x 32 stage with the given tags after the
// header.
Bytes Movie(const std::string& tagsHex) {
  Bytes tags = Hex(tagsHex);
  // The stage: a RECT of 11-bit fields 0, 640, 0, 640 twips.
  Bytes b = StringBytes("FWS");
  b.push_back(6);
  PutLE32(b, static_cast<uint32_t>(8 + 7 + 4 + tags.size()));
  for (uint8_t x : Hex("58 00 50 00 01 40 00")) b.push_back(x);
  for (uint8_t x : Hex("00 14 01 00")) b.push_back(x);  // 20 fps, 1 frame
  b.insert(b.end(), tags.begin(), tags.end());
  return b;
}

TEST(PageBackground, ComesFromTheMovieOrStaysBlack) {
  ScratchFolder dir;
  const struct {
    const char* name;
    const char* tags;
    bool found;
    uint32_t colour;
  } cases[] = {
      // SetBackgroundColor (code 9, 3 bytes) first.
      {"first tag", "43 02 33 66 99 40 00 00 00", true, 0x336699},
      // After a FileAttributes (code 69) and a long-form Protect (24).
      {"after others", "44 11 08 00 00 00 3F 06 02 00 00 00 AB CD 43 02 01 02 03 00 00", true,
       0x010203},
      // Only after the first frame: too late to be the stage's.
      {"after the first frame", "40 00 43 02 33 66 99 00 00", false, 0},
      {"none", "00 00", false, 0},
      // Cut short inside the colour, and a tag longer than the file.
      {"cut short", "43 02 33", false, 0},
      {"tag past the end", "3F 06 FF FF FF 7F 00", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "m.swf", Movie(c.tags));
    const SwfStage stage = ReadSwfStage(dir / "m.swf");
    EXPECT_EQ(stage.Width, 32);
    EXPECT_EQ(stage.HasBackground, c.found);
    EXPECT_EQ(stage.Background, c.colour);
  }
}

TEST(PageBackground, IsWrittenIntoThePage) {
  ShowPage page;
  page.Background = 0x336699;
  EXPECT_EQ(ShowPageHtml(page, "body { background: {{BACKGROUND}}; }"),
            "body { background: #336699; }");
  page.Background = 0;
  EXPECT_EQ(ShowPageHtml(page, "{{BACKGROUND}}"), "#000000");
}

}  // namespace
