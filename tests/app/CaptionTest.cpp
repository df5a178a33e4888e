// Captions and title slides: where show files and flags put them, the boxes
// the plan gives them, how they fade and move, and the movie's font and
// text records.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "ExifFixture.h"
#include "ExternalReaders.h"
#include "PlanFixtures.h"
#include "app/build/Build.h"
#include "app/build/TextWriter.h"
#include "app/inspect/Inspect.h"
#include "app/show/ShowFile.h"
#include "app/show/SlideTexts.h"
#include "platform/ImageFixtures.h"
#include "swf/SWFConst.h"

namespace {

// Tests below load outlines from this path and also pass it as the movie font, so they depend on
// this file being present.
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(CaptionShowFile, ThirdColumnIsTheCaptionAndTitleLinesStandWhereTheyAre) {
  // Trace: "#delay 3" sets the delay of the title row that follows (Delay 3), a leading "4"
  // overrides it for the next row, the text after the "|" becomes the subtitle, and both title
  // lines lose their outer spaces.
  const ShowDocument show = ParseShowText(
      "#delay 3\n"
      "#title Summer 2026 | Norway and Sweden\n"
      "4\tphotos/IMG_2.jpg\t\xC3\x85lesund, the harbour at dawn\n"
      "IMG_3.jpg\n"
      "#title  Home again \n",
      "show.list", "/shows/", 6, false);
  ASSERT_EQ(show.Rows.size(), 4u);
  EXPECT_TRUE(show.Rows[0].TitleSlide);
  EXPECT_EQ(show.Rows[0].Title, "Summer 2026");
  EXPECT_EQ(show.Rows[0].Subtitle, "Norway and Sweden");
  EXPECT_EQ(show.Rows[0].Delay, 3);
  EXPECT_EQ(show.Rows[1].FullPath(), "/shows/photos/IMG_2.jpg");
  EXPECT_EQ(show.Rows[1].Caption, "\xC3\x85lesund, the harbour at dawn");
  EXPECT_EQ(show.Rows[1].Delay, 4);
  EXPECT_EQ(show.Rows[2].Caption, "");
  EXPECT_EQ(show.Rows[3].Title, "Home again");
  EXPECT_EQ(show.Rows[3].Subtitle, "");
  EXPECT_TRUE(show.Warnings.empty());
  // A title line with nothing before the bar is rejected, because a subtitle cannot stand without
  // a title.
  EXPECT_THROW(ParseShowText("#title | only a subtitle\n", "s", "/", 6, false), EShowOptionError);
}

// Saving with ShowFileText and parsing the result back shows what the text form keeps and what it
// must change.
TEST(CaptionShowFile, SavedShowReadsBackTheSame) {
  SlideShowSettings settings;
  settings.Captions = CaptionSource::Date;
  settings.CaptionsAtTop = true;
  settings.Font = "DejaVu Serif";
  std::vector<ImageRow> rows = {ImageRow::TitleRow("A | B", "second", 9),
                                ImageRow::FromPath("/s/a.jpg"), ImageRow::FromPath("/s/b.jpg")};
  rows[1].Caption = "tab\there";
  rows[2].Delay = 2;
  const std::string text = ShowFileText(settings, rows, "/s/");
  const ShowDocument back = ParseShowText(text, "s.show", "/s/", 6, false);
  ASSERT_EQ(back.Rows.size(), 3u);
  // The bar separates a title from its subtitle in the file, so a bar inside a title comes back as
  // a slash.
  EXPECT_EQ(back.Rows[0].Title, "A / B");
  EXPECT_EQ(back.Rows[0].Subtitle, "second");
  EXPECT_EQ(back.Rows[0].Delay, 9);
  // Columns in a row are split at tabs, so a tab inside a caption comes back as a space.
  EXPECT_EQ(back.Rows[1].Caption, "tab here");
  EXPECT_EQ(back.Rows[1].Delay, 6);
  EXPECT_EQ(back.Rows[2].Caption, "");
  EXPECT_EQ(back.Rows[2].Delay, 2);
  // Caption source, position and font travel in the saved text and are only set on a settings
  // object once ApplyDirectives runs over the parsed document.
  SlideShowSettings read;
  ApplyDirectives(back, read);
  EXPECT_EQ(read.Captions, CaptionSource::Date);
  EXPECT_TRUE(read.CaptionsAtTop);
  EXPECT_EQ(read.Font, "DejaVu Serif");
}

TEST(CaptionOptions, BadValuesNameWhatIsExpected) {
  SlideShowSettings s;
  // Values outside the accepted set throw for both options, and a known value such as
  // "description" sets the matching CaptionSource.
  EXPECT_THROW(ApplyShowOption(s, "captions", "filename", "x"), EShowOptionError);
  EXPECT_THROW(ApplyShowOption(s, "caption-position", "middle", "x"), EShowOptionError);
  ApplyShowOption(s, "captions", "description", "x");
  EXPECT_EQ(s.Captions, CaptionSource::Description);
}

// The date as the user's locale writes it: the plain ISO form without one.
class PlainLocale {
 public:
  // LC_ALL stays set to C for the object's lifetime, and the destructor unsets it again.
  PlainLocale() { setenv("LC_ALL", "C", 1); }
  ~PlainLocale() { unsetenv("LC_ALL"); }
};

TEST(CaptionSources, NameAndDate) {
  PlainLocale plain;
  // Only the folder and the last extension are removed, so "IMG_2.large.jpg" gives "IMG_2.large"
  // and a name without a dot stays whole.
  EXPECT_EQ(CaptionFromName("photos/IMG_2.large.jpg"), "IMG_2.large");
  EXPECT_EQ(CaptionFromName("README"), "README");
  // The colon-separated EXIF date becomes a dashed date. An impossible month such as 13, or an
  // empty input, gives no caption at all.
  EXPECT_EQ(CaptionFromDate("2026:06:13 18:04:00"), "2026-06-13");
  EXPECT_EQ(CaptionFromDate("2026:13:13 18:04:00"), "");
  EXPECT_EQ(CaptionFromDate(""), "");
}

// Words for an ordinary slide that carry only a caption.
SlideWords Caption(const std::string& text) {
  SlideWords words;
  words.Caption = text;
  return words;
}

// Words for a title card. Planned marks a slide as a card whenever Title is non-empty.
SlideWords Title(const std::string& title, const std::string& subtitle = "") {
  SlideWords words;
  words.Title = title;
  words.Subtitle = subtitle;
  return words;
}

// Keeps the plan together with the report from placing its texts, which lists cut slides and
// missing characters.
struct PlannedShow {
  ShowPlan Plan;
  SlideTextReport Report;
};

// Each words entry gets one 400 x 300 test image shown for 40 frames. Then PlaceSlideTexts lays
// the words onto the plan, with top choosing a band at the stage's top edge.
PlannedShow Planned(int32_t w, int32_t h, const std::vector<SlideWords>& words, bool top = false,
                    double fade = 0, bool motion = false, uint32_t background = 0) {
  PlanOptions o;
  o.StageWidth = w;
  o.StageHeight = h;
  o.FadeSeconds = fade;
  o.Motion = motion;
  o.Background = background;
  std::vector<PlanImage> images;
  for (const SlideWords& sw : words) {
    PlanImage image = TestImage(400, 300);
    image.TitleCard = !sw.Title.empty();
    images.push_back(image);
  }
  PlannedShow show;
  show.Plan = MakeShowPlan(o, images, std::vector<int32_t>(words.size(), 40));
  // The static means the font is read once, on the first call, and shared by every later call.
  static const std::unique_ptr<TFontOutlines> font = TFontOutlines::FromFile(DejaVuSans);
  show.Report = PlaceSlideTexts(show.Plan, words, *font, top);
  return show;
}

TEST(CaptionPlan, CaptionsStandOnABandAtTheBottomOrTopSizedToTheStage) {
  struct Case {
    int32_t W, H;
    bool Top;
  };
  for (const Case c : {Case{1024, 768, false}, Case{1920, 1080, false}, Case{640, 480, true}}) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const PlannedShow show =
        Planned(c.W, c.H, {Caption("\xC3\x85lesund, the harbour at dawn")}, c.Top);
    const PlanSlide& s = show.Plan.Slides[0];
    ASSERT_EQ(s.Texts.size(), 1u);
    const PlanText& t = s.Texts[0];
    // The size is about 4.5% of the stage height. For example, 768 gives 34.56, 1080 gives 48.6
    // and 480 gives 21.6, each within 1.
    EXPECT_NEAR(t.Size, c.H * 0.045, 1);
    // One line on a band across the stage, at its edge, the text inside.
    EXPECT_EQ(s.Band.Left, 0);
    EXPECT_EQ(s.Band.Right, c.W);
    // With the top position the band starts at 0; otherwise it ends at the stage height.
    EXPECT_EQ(c.Top ? s.Band.Top : s.Band.Bottom, c.Top ? 0 : c.H);
    EXPECT_LT(s.Band.Bottom - s.Band.Top, c.H * 0.1);
    EXPECT_GT(t.Top, s.Band.Top);
    EXPECT_LT(t.Bottom, s.Band.Bottom);
    // The test treats the low byte of Color as opacity, so a value below 0xFF means the band lets
    // the picture show through.
    EXPECT_LT(s.Band.Color & 0xFF, 0xFFu);  // translucent
    EXPECT_FALSE(s.TextMoves);
    EXPECT_TRUE(show.Report.Cut.empty());
    EXPECT_TRUE(show.Report.Missing.empty());
  }
}

// Sixty copies of "harbour " (480 characters) do not fit in two lines on a 640-wide stage, so
// slide 1 alone is in Cut. The third caption's four-byte character is not in the font, so it is
// reported once in Missing.
TEST(CaptionPlan, LongCaptionIsCutAtTwoLinesAndMissingCharactersAreReported) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "harbour ";
  const PlannedShow show =
      Planned(640, 480, {Caption("short"), Caption(words), Caption("cat \xF0\x9F\x90\x88")});
  EXPECT_EQ(show.Report.Cut, std::vector<int32_t>{1});
  EXPECT_EQ(show.Report.Missing, U"\U0001F408");
  static const std::unique_ptr<TFontOutlines> font = TFontOutlines::FromFile(DejaVuSans);
  // Laying the planned text out again shows that the cut caption keeps exactly two lines and
  // carries the Cut flag.
  const TTextLayout cut = LayOutPlanText(show.Plan.Slides[1].Texts[0], *font);
  EXPECT_EQ(cut.Lines.size(), 2u);
  EXPECT_TRUE(cut.Cut);
  // A description of any length costs no more than a long caption.
  const PlannedShow huge = Planned(640, 480, {Caption(std::string(60000, 'x'))});
  EXPECT_EQ(huge.Report.Cut, std::vector<int32_t>{0});
  EXPECT_LE(huge.Plan.Slides[0].Texts[0].Text.size(), 1003u);
  // The two-line band is higher than the one-line band.
  EXPECT_GT(show.Plan.Slides[1].Band.Bottom - show.Plan.Slides[1].Band.Top,
            show.Plan.Slides[0].Band.Bottom - show.Plan.Slides[0].Band.Top);
}

// Runs once on a dark background and once on a light one, since the text colour depends on it.
TEST(CaptionPlan, TitleSlideIsTheStageWithItsTextsCentredInAContrastingColour) {
  for (uint32_t background : {0x000000u, 0xF0F0E0u}) {
    const PlannedShow show =
        Planned(1024, 768, {Title("Summer 2026", "Norway and Sweden"), Caption("x")}, false, 0,
                false, background);
    const PlanSlide& s = show.Plan.Slides[0];
    EXPECT_EQ(s.Image.Width, 1024);
    EXPECT_EQ(s.Image.Height, 768);
    // A title card fills the stage, so it has the stage's size, the default matrix and no band.
    EXPECT_EQ(s.Place, PlanMatrix{});
    ASSERT_EQ(s.Texts.size(), 2u);
    EXPECT_TRUE(s.Band.Empty());
    EXPECT_GT(s.Texts[0].Size, s.Texts[1].Size);
    EXPECT_LT(s.Texts[0].Bottom, s.Texts[1].Top);
    // Centred as a whole.
    EXPECT_NEAR(s.Texts[0].Top + s.Texts[1].Bottom, 768, 2);
    // A black background (0) gives white text, and the light 0xF0F0E0 gives dark grey, both fully
    // opaque.
    EXPECT_EQ(s.Texts[0].Color, background ? 0x202020FFu : 0xFFFFFFFFu);
  }
}

TEST(CaptionPlan, CaptionsFadeWithTheirSlideAndStayStillWhileTheTitleMoves) {
  const PlannedShow show =
      Planned(640, 480, {Title("Title"), Caption("one"), Caption("two")}, false, 0.5, true);
  const ShowPlan& plan = show.Plan;
  const PlanSlide& a = plan.Slides[1];
  // In the fade from slide 1 to 2 the texts' opacities share 256 between them.
  for (int32_t f = a.FadeOutStart(); f <= a.LastShown; ++f) {
    const std::vector<PlanTextLayer> layers = plan.TextLayersAt(f);
    ASSERT_EQ(layers.size(), 2u) << f;
    EXPECT_EQ(layers[0].Slide, 1);
    EXPECT_EQ(layers[1].Slide, 2);
    EXPECT_EQ(layers[0].Alpha + layers[1].Alpha, 256);
    EXPECT_EQ(layers[1].Alpha, plan.AlphaAt(2, f));
    EXPECT_EQ(layers[0].Matrix, PlanMatrix{});
  }
  // The title grows from the stage's middle with its card.
  const int32_t late = plan.Slides[0].LastShown - 1;
  const PlanMatrix m = plan.TextMatrixAt(0, late);
  EXPECT_GT(m.A, 1.05);
  EXPECT_NEAR(m.MapX(320, 240), 320, 1e-6);
  EXPECT_NEAR(m.MapY(320, 240), 240, 1e-6);
  EXPECT_EQ(plan.TextMatrixAt(1, a.Start + 5), PlanMatrix{});
}

// ---------------------------------------------------------------- movies

std::vector<SwfTagLine> Tags(const std::string& file) {
  return InspectSwf(ReadFileBytes(file), file).Tags;
}

int Count(const std::vector<SwfTagLine>& tags, uint16_t code) {
  int n = 0;
  // The comparison adds 1 for each tag with the given code.
  for (const SwfTagLine& t : tags) n += t.Code == code;
  return n;
}

TEST(CaptionMovie, FontOnceTextPerSlideAboveThePictures) {
  ScratchFolder dir;
  std::vector<ImageRow> rows = {ImageRow::TitleRow("Summer 2026", "Norway and Sweden", 2)};
  for (int i = 0; i < 4; ++i) {
    WriteBmp(dir / ("p" + std::to_string(i) + ".bmp"), 64, 48);
    ImageRow row = ImageRow::FromPath(dir / ("p" + std::to_string(i) + ".bmp"));
    row.Delay = 2;
    // The third picture gets no caption, so only three of the four pictures produce a caption
    // text.
    row.Caption = i == 2 ? "" : "Caption " + std::to_string(i);
    rows.push_back(row);
  }
  // Row 1 is p0, so the movie stores four bitmaps, but six texts in total: title, subtitle, the
  // captions of p0, p1 and p3, and p0's caption again.
  rows.push_back(rows[1]);  // a picture shown again, with its caption
  for (const bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fades" : "cuts");
    SlideShowSettings settings;
    settings.ResultFile = dir / "captions.swf";
    settings.FadeSeconds = fade ? 0.5 : 0;
    settings.Motion = fade;
    settings.Font = DejaVuSans;
    std::vector<std::string> warnings;
    BuildHooks hooks;
    hooks.Warning = [&](const std::string& w) { warnings.push_back(w); };
    BuildSlideShow(rows, settings, {}, {}, hooks);
    EXPECT_TRUE(warnings.empty());
    const std::vector<SwfTagLine> tags = Tags(settings.ResultFile);
    EXPECT_EQ(Count(tags, 75), 1);  // DefineFont3
    EXPECT_EQ(Count(tags, 33), 6);  // DefineText2: title, subtitle, four captions
    EXPECT_EQ(Count(tags, tag::DefineBitsJPEG2) + Count(tags, tag::DefineBitsLossless), 4);
    // A movie with texts is version 8, while the one without words in the next test stays at 6.
    EXPECT_EQ(InspectSwf(ReadFileBytes(settings.ResultFile), "x").Version, 8);
    for (const SwfTagLine& t : tags) {
      if (t.Code != tag::PlaceObject2) continue;
      // Reads the number that follows "depth " in the listing's field text.
      const int depth = std::stoi(t.Fields.substr(t.Fields.find("depth ") + 6));
      // Slides at 1-3, texts at 10-18, the pause mark at 20.
      EXPECT_TRUE(depth <= 3 || (depth >= 10 && depth <= 18) || depth == 20) << t.Fields;
    }
    EXPECT_EQ(ExternalReaderComplaints(settings.ResultFile), "");
  }
}

TEST(CaptionMovie, ShowWithoutWordsNeedsNoFont) {
  ScratchFolder dir;
  WriteBmp(dir / "a.bmp", 32, 32);
  SlideShowSettings settings;
  settings.ResultFile = dir / "plain.swf";
  // A font path that does not exist causes no failure, because a show with no caption or title
  // never loads the font.
  settings.Font = "/no/such/font.ttf";  // never loaded
  BuildSlideShow({ImageRow::FromPath(dir / "a.bmp")}, settings);
  const std::vector<SwfTagLine> tags = Tags(settings.ResultFile);
  EXPECT_EQ(Count(tags, 75) + Count(tags, 33), 0);
  EXPECT_EQ(InspectSwf(ReadFileBytes(settings.ResultFile), "x").Version, 6);
}

TEST(CaptionMovie, WarningsNameMissingCharactersAndCutCaptionsOnce) {
  ScratchFolder dir;
  std::vector<ImageRow> rows;
  std::string longText;
  // 80 copies of "fjord " make p0's caption too long, and p1 and p2 share a caption that has a
  // character outside the font.
  for (int i = 0; i < 80; ++i) longText += "fjord ";
  for (int i = 0; i < 3; ++i) {
    WriteBmp(dir / ("p" + std::to_string(i) + ".bmp"), 32, 32);
    ImageRow row = ImageRow::FromPath(dir / ("p" + std::to_string(i) + ".bmp"));
    row.Caption = i == 0 ? longText : "cat \xF0\x9F\x90\x88 \xE2\x98\x83";
    rows.push_back(row);
  }
  SlideShowSettings settings;
  settings.ResultFile = dir / "w.swf";
  settings.Font = DejaVuSans;
  std::vector<std::string> warnings;
  BuildHooks hooks;
  hooks.Warning = [&](const std::string& w) { warnings.push_back(w); };
  BuildSlideShow(rows, settings, {}, {}, hooks);
  // Exactly two warnings are given. The missing character is reported once even though two
  // captions contain it, and the cut caption is reported by its file name.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("U+1F408"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("fallback glyph"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("\"p0.bmp\""), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("ellipsis"), std::string::npos) << warnings[1];
}

TEST(CaptionCli, TitleFlagsAndCaptionSource) {
  ScratchFolder dir;
  WriteBmp(dir / "IMG_1.bmp", 32, 32);
  // --title adds a title slide, so one picture counts as "2 images". With --captions name that
  // gives three texts: title, subtitle and "IMG_1".
  const RunResult ok =
      RunSlideshow(dir.Path(), {"build", "-o", "t.swf", "--title", "Summer 2026", "--subtitle",
                                "Norway", "--captions", "name", "--font", DejaVuSans, "IMG_1.bmp"});
  ASSERT_EQ(ok.Status, 0) << ok.Err;
  EXPECT_NE(ok.Out.find("2 images"), std::string::npos) << ok.Out;
  const std::vector<SwfTagLine> tags = Tags(dir / "t.swf");
  EXPECT_EQ(Count(tags, 33), 3);
  const RunResult lone = RunSlideshow(dir.Path(), {"build", "--subtitle", "x", "IMG_1.bmp"});
  // Both misuses are option errors with status 2, and the second message lists the accepted
  // caption sources.
  EXPECT_EQ(lone.Status, 2);
  EXPECT_NE(lone.Err.find("--subtitle needs --title"), std::string::npos) << lone.Err;
  const RunResult bad = RunSlideshow(dir.Path(), {"build", "--captions", "exif", "IMG_1.bmp"});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("name, date or description"), std::string::npos) << bad.Err;
}

}  // namespace

namespace {

TEST(CaptionMovie, CharacterIdsOfPicturesAndTextsAreCountedTogether) {
  // 32,767 different pictures take 65,534 IDs and the music one (a movie
  // without keys): one caption more is too many.
  std::vector<PlanImage> images;
  // Distinct file names keep each of the 32,767 pictures a separate character.
  for (int i = 0; i < 32767; ++i) images.push_back(TestImage(4, 3, 1, std::to_string(i) + ".jpg"));
  ShowPlan plan = MakeShowPlan({}, images, std::vector<int32_t>(images.size(), 1));
  // With no texts the plan still fits, with the one extra character for music.
  EXPECT_NO_THROW(CheckTextCharacters(plan, 1));
  plan.Slides[5].Texts.push_back(PlanText{});
  plan.Slides[5].Band = PlanBand{0, 0, 10, 10, 0x00000099u};
  // A single caption adds three characters, because the font and the band come along with the
  // text.
  EXPECT_EQ(TextCharacters(plan), 3);  // font, text, band
  EXPECT_THROW(CheckTextCharacters(plan, 1), EFlashError);
}

}  // namespace

namespace {

TEST(CaptionSources, ShowWideSourceForRowsWithoutTheirOwn) {
  PlainLocale plain;
  ScratchFolder dir;
  const std::vector<Bytes> rows(8, Bytes(8 * 3, 0x80));
  // A tiny JPEG carrying an EXIF date but no caption of its own tests how the show-wide source
  // fills in a caption.
  WriteFileBytes(dir / "IMG_7.jpg", WithExif(MakeJpeg(8, 8, 3, rows), 1, "2026:06:13 18:04:00"));
  ImageRow own = ImageRow::FromPath(dir / "IMG_7.jpg");
  own.Caption = "Bergen";
  const std::vector<ImageRow> show = {ImageRow::FromPath(dir / "IMG_7.jpg"), own};
  struct Case {
    CaptionSource Source;
    std::string First;
  };
  for (const Case& c : {Case{CaptionSource::Name, "IMG_7"}, Case{CaptionSource::Date, "2026-06-13"},
                        Case{CaptionSource::Description, ""}}) {
    SlideShowSettings settings;
    settings.Captions = c.Source;
    settings.Font = DejaVuSans;
    const ShowPlan plan = PlanSlideShow(show, settings);
    ASSERT_EQ(plan.Slides.size(), 2u);
    EXPECT_EQ(plan.Slides[0].HasText() ? plan.Slides[0].Texts[0].Text : "", c.First);
    ASSERT_TRUE(plan.Slides[1].HasText());
    EXPECT_EQ(plan.Slides[1].Texts[0].Text, "Bergen");
    // The settings' font is passed into the plan options as FontFile.
    EXPECT_EQ(plan.Options.FontFile, DejaVuSans);
  }
}

}  // namespace
