// A movie with a text played in a real Flash-compatible player (Ruffle in
// headless Chromium): the glyphs show in the text's colour inside its box,
// and the hole of an "O" stays the (black) background.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <stdexcept>

#include "BrowserSampling.h"
#include "composer/FlashObjects.h"

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The stage is 200 x 100 pixels; the 800 x 480 page shows it 4 times as
// large, with 40 pixels of black above and below.
constexpr double StageScale = 4, PageWidth = 800, PageHeight = 480, StageTop = 40;

struct TStagePoint {
  double X, Y;  // stage pixels
};

ColourSample SampleAt(TStagePoint p, const std::string& expect) {
  ColourSample s;
  s.AtMs = 300;
  s.UntilMs = 4000;
  s.X = p.X * StageScale / PageWidth;
  s.Y = (StageTop + p.Y * StageScale) / PageHeight;
  s.Expect = expect;
  s.Tolerance = 40;
  return s;
}

TEST(TextInBrowser, GlyphsShowInTheTextColourInsideTheirBox) {
  ScratchFolder dir;
  const std::string file = dir / "text.swf";
  TFlashMovie movie(0, 0, 200, 100, 12.0f, true);
  TFlashFont* font = movie.NewFont(TFontOutlines::FromFile(DejaVuSans));
  TTextStyle style;
  style.Size = 60;
  style.Color = PackRGBA(0xFF, 0xCC, 0x00, 0xFF);
  style.Box = Rect(10, 10, 190, 90);
  style.Align = TTextAlign::Center;
  // A full block and an O.
  TFlashText* text = movie.NewText(*font, "\xE2\x96\x88O", style);
  movie.NewPlacement(text, 1);
  movie.AddFrames(1);
  movie.BuildBody();
  movie.SaveToFile(file);

  // Where the glyphs went: their bounds (font units: 1024 x 20 to the em)
  // scaled to the text's size, from their pen positions.
  std::unique_ptr<TSWFDefineFont3> tag = font->MakeTag(1);
  const TLaidLine& line = text->Layout().Lines.at(0);
  auto glyphBox = [&](std::size_t i, char16_t code) {
    const TSWFFontGlyph* glyph = nullptr;
    for (const auto& g : tag->Glyphs)
      if (g->Code == code) glyph = g.get();
    if (!glyph) throw std::runtime_error("the font tag has no glyph for a drawn character");
    const double unit = style.Size / double(FontEmUnits);  // pixels per font unit
    const double x = style.Box.Left + line.Glyphs.at(i).X / 20.0;
    const double y = style.Box.Top + line.Baseline / 20.0;
    return std::array<double, 4>{x + glyph->Bounds.Xmin * unit, y + glyph->Bounds.Ymin * unit,
                                 x + glyph->Bounds.Xmax * unit, y + glyph->Bounds.Ymax * unit};
  };
  const auto block = glyphBox(0, u'\u2588');
  const auto o = glyphBox(1, u'O');
  const double oMiddleY = (o[1] + o[3]) / 2;
  const std::vector<ColourSample> samples = {
      SampleAt({(block[0] + block[2]) / 2, (block[1] + block[3]) / 2}, "#ffcc00"),
      // The movie sets no background colour: the player's stage is white,
      // as Flash Player's was.
      SampleAt({(o[0] + o[2]) / 2, oMiddleY}, "#ffffff"),  // the hole of the O
      SampleAt({o[0] + 2.5, oMiddleY}, "#ffcc00"),         // its left stroke
      SampleAt({5, 50}, "#ffffff"),                        // outside the box
  };

  BackgroundProgram play({std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", file},
                         dir.Path());
  const std::string address = play.ReadLine(30000);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(address, m, std::regex("(http://127\\.0\\.0\\.1:\\d+/)")))
      << address;
  SamplingReport report;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    report = SampleColours(m[1], samples, dir.Path(), "--viewport 800x480");
    if (report.Status == 0) break;
    std::fprintf(stderr, "run %d: status %d\n%s%s\n", attempt, report.Status, report.Json.c_str(),
                 report.Errors.c_str());
  }
  ASSERT_EQ(report.Samples.size(), samples.size()) << report.Json << report.Errors;
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_TRUE(report.Samples[i].Matched)
        << "sample " << i << ": " << report.Samples[i].Hex << " for " << samples[i].Expect;
  EXPECT_EQ(play.Stop(SIGTERM), 0);
}

}  // namespace
