// A movie written in steps (BeginBody, WriteObjects after each slide,
// EndBody) through a TSWFFileWriter gives the bytes of the same movie built
// whole in memory and saved with SaveToStream: plain and compressed, with
// JPEG data kept as it is, lossless bitmaps, shapes, placements, a stream
// sound and slides of several frames; into memory and into an output file.
#include <png.h>

#include <filesystem>
#include <memory>
#include <numeric>

#include "ExternalReaders.h"
#include "ImageFixtures.h"
#include "composer/FlashObjects.h"
#include "output/SWFFileWriter.h"
#include "platform/OutputFile.h"
#include "readers/SoundFixtures.h"

namespace {

using fixtures::BmpLayout;
using fixtures::MakeBmp;
using fixtures::MakeJpeg;
using fixtures::PngLayout;
using fixtures::SaveBytes;
using fixtures::TempFile;
using fixtures::TestCard;
using fixtures::WritePng;

struct Slide {
  std::string file;
  uint16_t frames;
};

struct Inputs {
  std::vector<Slide> slides;
  std::string music;
};

const Inputs& MakeInputs() {
  static const Inputs inputs = [] {
    Inputs in;
    const std::string jpeg = TempFile("photo.jpg");
    SaveBytes(jpeg, MakeJpeg(120, 90, fixtures::JpegKind::Baseline));
    const std::string jpeg2 = TempFile("second.jpeg");
    SaveBytes(jpeg2, MakeJpeg(64, 48, fixtures::JpegKind::Baseline, 60));
    const std::string png = TempFile("card.png");
    WritePng(png, TestCard(40, 30), PngLayout());
    const std::string alpha = TempFile("alpha.png");
    WritePng(alpha, TestCard(33, 21, true), PngLayout(PNG_COLOR_TYPE_RGB_ALPHA));
    const std::string bmp = TempFile("card.bmp");
    SaveBytes(bmp, MakeBmp(TestCard(17, 9), BmpLayout{}));
    in.slides = {{jpeg, 2}, {png, 3}, {alpha, 1}, {bmp, 2}, {jpeg2, 1}, {jpeg, 4}};
    in.music = TempFile("tone.wav");
    SaveBytes(in.music, sound_fixtures::PcmWave(
                            1, 11025, 16, sound_fixtures::Pcm16(sound_fixtures::Tone(9000, 1))));
    return in;
  }();
  return inputs;
}

struct Options {
  bool compressed;
  uint16_t soundStart;  // the stream sound's StartFrame
};

std::unique_ptr<TFlashMovie> NewMovie(const Options& o) {
  auto m = std::make_unique<TFlashMovie>(0, 0, 320, 240, 12.0f, true);
  m->Compressed = o.compressed;  // the version stays 5 until the file is written
  m->BackgroundColor().SetRGB(MakeRGBRec(10, 20, 30));
  TFlashSound& sound = m->StreamSound();
  sound.LoadFromFile(MakeInputs().music);
  sound.StartFrame = o.soundStart;
  return m;
}

void AddSlide(TFlashMovie& m, const Slide& slide, bool first) {
  TFlashShape* shape = m.NewImageShape(slide.file);
  TFlashPlaceObject* place = m.NewPlacement(shape, 1);
  place->SetReplace(!first);
  place->SetScale(0.5f, 0.75f);
  place->SetTranslate(7, 9);
  if (first) {
    // A second character of its own: a plain rectangle above the pictures.
    TFlashShape* frame = m.NewRectangleShape(0, 0, 30, 20);
    frame->AddLineStyle();
    m.NewPlacement(frame, 2);
  }
  m.AddFrames(slide.frames);
}

uint16_t TotalFrames() {
  const auto& slides = MakeInputs().slides;
  return static_cast<uint16_t>(std::accumulate(slides.begin(), slides.end(), 1,
                                               [](int n, const Slide& s) { return n + s.frames; }));
}

Bytes BuiltWhole(const Options& o) {
  auto m = NewMovie(o);
  bool first = true;
  for (const Slide& s : MakeInputs().slides) {
    AddSlide(*m, s, first);
    first = false;
  }
  m->AddFrames(1);
  // The JPEG files are kept as they are, read when written.
  EXPECT_EQ(m->Images().Item(0)->DataState, TFlashImage::StateJpegFile);
  m->BuildBody();
  TMemoryStream out;
  m->SaveToStream(out);
  return out.Bytes();
}

void WriteInSteps(const Options& o, TStream& out) {
  auto m = NewMovie(o);
  const uint16_t frames = TotalFrames();
  TSWFFileWriter writer(*m, out, frames);
  TBitsEngine be(writer.Body());
  m->BeginBody(be, frames);
  bool first = true;
  for (const Slide& s : MakeInputs().slides) {
    AddSlide(*m, s, first);
    first = false;
    m->WriteObjects(be);
    // Written and freed: nothing is left to point at them.
    EXPECT_TRUE(m->Objects().empty());
    EXPECT_EQ(m->Images().Count(), 0);
    EXPECT_EQ(m->Shapes().Count(), 0);
  }
  m->AddFrames(1);
  m->WriteObjects(be);
  m->EndBody(be);
  EXPECT_EQ(m->FrameCount, frames);
  writer.Finish();
}

TEST(StreamingMovie, StepsGiveTheBytesOfTheWholeMovie) {
  const Options cases[] = {{false, 0}, {true, 0}, {false, 5}, {true, 5}};
  for (const Options& o : cases) {
    SCOPED_TRACE(std::string(o.compressed ? "CWS" : "FWS") + ", sound from frame " +
                 std::to_string(o.soundStart));
    const Bytes whole = BuiltWhole(o);
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_EQ(whole[3], o.compressed ? 6 : 5);

    TMemoryStream memory;
    WriteInSteps(o, memory);
    EXPECT_EQ(memory.Size(), static_cast<int64_t>(whole.size()));
    EXPECT_TRUE(memory.Bytes() == whole);

    const std::string name = TempFile(o.compressed ? "steps.cws.swf" : "steps.swf");
    {
      TOutputFile file(name);
      WriteInSteps(o, file.Stream());
      file.Commit();
    }
    const Bytes written = fixtures::LoadBytes(name);
    EXPECT_EQ(written.size(), whole.size());
    EXPECT_TRUE(written == whole);
    EXPECT_EQ(ExternalReaderComplaints(name), "");
  }
}

TEST(StreamingMovie, BuildBodyKeepsItsObjectsAndWriteObjectsFreesThem) {
  auto m = NewMovie({false, 0});
  AddSlide(*m, MakeInputs().slides[0], true);
  m->BuildBody();
  const Bytes first = m->BodyStream().Bytes();
  // Bitmap, shape, placement, rectangle, placement, two frames.
  EXPECT_EQ(m->Objects().size(), 7u);
  EXPECT_EQ(m->Images().Count(), 1);
  EXPECT_EQ(m->Shapes().Count(), 2);
  m->BuildBody();
  EXPECT_TRUE(m->BodyStream().Bytes() == first);

  TMemoryStream body;
  TBitsEngine be(body);
  m->BeginBody(be);
  m->WriteObjects(be);
  m->EndBody(be);
  EXPECT_TRUE(body.Bytes() == first);
  EXPECT_TRUE(m->Objects().empty());
  // Appending goes on after the freed objects, in every insert mode.
  for (uint8_t mode : {0, 1, 2}) {
    m->InsertMode = mode;
    auto* shape = m->NewRectangleShape(0, 0, 5, 5);
    ASSERT_FALSE(m->Objects().empty());
    EXPECT_EQ(m->Objects().back().get(), shape);
    EXPECT_EQ(m->Shapes().Item(0), shape);
    m->WriteObjects(be);
  }
}

}  // namespace
