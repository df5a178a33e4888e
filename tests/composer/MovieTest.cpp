/*
 * Checks how a movie turns the tags and frames it is given into body bytes, and what it reports
 * while doing so. Each test builds a fresh movie, adds raw tags and frames, then calls BuildBody
 * before reading the body stream or the resulting version, because the body only exists after that
 * call. RawTag writes a fixed body with a chosen required version, so the expected hex depends
 * only on how the movie orders, moves and frames the tags.
 */
#include <functional>

#include "TestUtil.h"
#include "composer/Movie.h"
#include "swf/SWFConst.h"

namespace {

// A raw tag with a fixed body and a chosen required version.
class RawTag : public TSWFObject {
 public:
  // The body is moved in; the tag code comes from the caller, so any tag kind can be imitated.
  RawTag(uint16_t code, Bytes body, uint8_t version = 1) : body_(std::move(body)), v_(version) {
    TagCode = code;
  }
  // Lets a test force the movie's version upward by adding a tag that demands a higher one.
  uint8_t RequiredVersion() const override { return v_; }
  void Assign(const TBasedSWFObject& s) override { TSWFObject::Assign(s); }
  // Writes the stored bytes verbatim, with no header; the movie adds the tag header around them.
  void WriteBody(TBitsEngine& be) override { be.WriteBytes(body_.data(), body_.size()); }

 private:
  Bytes body_;
  uint8_t v_;
};

// BuildBody has to run first, since the body stream is filled only by that call.
Bytes Body(TFlashMovie& m) {
  m.BuildBody();
  return m.BodyStream().Bytes();
}

std::unique_ptr<TFlashMovie> Movie() {
  return std::make_unique<TFlashMovie>(0, 0, 1024, 768, 20.0f, true);
}

TEST(Movie, BodiesOfSmallMovies) {
  struct Case {
    const char* name;
    std::function<void(TFlashMovie&)> fill;
    const char* body;
    uint16_t frames;
  };
  const Case cases[] = {
      {"empty", [](TFlashMovie&) {}, "00 00", 0},
      {"background first",
       [](TFlashMovie& m) {
         // The background tag is expected ahead of the first frame's ShowFrame.
         m.BackgroundColor().SetRGB(MakeRGBRec(1, 2, 3));
         m.AddFrames(1);
       },
       "43 02 01 02 03 40 00 00 00", 1},
      {"frames only", [](TFlashMovie& m) { m.AddFrames(3); }, "40 00 40 00 40 00 00 00", 3},
      {"AddFrames(0) adds one", [](TFlashMovie& m) { m.AddFrames(0); }, "40 00 00 00", 1},
      {"placement without frames gets a ShowFrame",
       [](TFlashMovie& m) {
         m.AddObject(std::make_unique<RawTag>(tag::PlaceObject2, Hex("02 01 00")));
       },
       "83 06 02 01 00 40 00 00 00", 1},
      {"pending label and object go before the frame",
       [](TFlashMovie& m) {
         // The pending label and object are written only when a frame is added, ahead of its
         // ShowFrame.
         m.PendingFrameLabel = "ab";
         m.PendingObject = std::make_unique<RawTag>(9, Hex("00 00 00"));
         m.AddFrames(1);
       },
       "C3 0A 61 62 00 43 02 00 00 00 40 00 00 00", 1},
  };
  for (const auto& c : cases) {
    auto m = Movie();
    c.fill(*m);
    EXPECT_EQ(ToHex(Body(*m)), ToHex(Hex(c.body))) << c.name;
    EXPECT_EQ(m->FrameCount, c.frames) << c.name;
  }
}

TEST(Movie, SavesTheThirtyByteEmptySlideShow) {
  auto m = std::make_unique<TFlashMovie>(0, 0, 1024 * 20, 768 * 20, 20.0f, false);
  m->SetVersion(6);
  m->SetUnitsInPixels(true);
  m->BackgroundColor().SetRGB(MakeRGBRec(0, 0, 0));
  m->AddFrames(1);
  m->BuildBody();
  TMemoryStream out;
  m->SaveToStream(out);
  EXPECT_EQ(ToHex(out.Bytes()),
            "46 57 53 06 1E 00 00 00 80 00 02 80 00 00 01 E0 00 00 14 01 00 "
            "43 02 00 00 00 40 00 00 00");
}

// Build raises the version from 6 to 8 to satisfy the tag, and at that version the bitmap fill
// correction is turned off.
TEST(Movie, RaisesVersionAndDropsFillCorrectionAtEight) {
  auto m = Movie();
  m->SetVersion(6);
  EXPECT_TRUE(m->BitmapFillCorrection());
  m->AddObject(std::make_unique<RawTag>(83, Hex("00"), 8));
  m->AddFrames(1);
  m->BuildBody();
  EXPECT_EQ(m->Version(), 8);
  EXPECT_FALSE(m->BitmapFillCorrection());
}

TEST(Movie, FrameToIndexAndInsertModes) {
  auto m = Movie();
  // An empty movie maps frame 0 to index 0.
  EXPECT_EQ(m->FrameToIndex(0), 0);
  m->AddObject(std::make_unique<RawTag>(9, Hex("01 01 01")));  // index 0
  m->AddFrames(2);                                             // 1, 2
  m->AddObject(std::make_unique<RawTag>(9, Hex("02 02 02")));  // 3
  m->AddFrames(1);                                             // 4
  EXPECT_EQ(m->FrameToIndex(1), 1);
  EXPECT_EQ(m->FrameToIndex(3), 4);
  // Frame numbers past the end give 4, the index of the last ShowFrame.
  EXPECT_EQ(m->FrameToIndex(9), 4);

  // Mode 2 inserts before the ShowFrame at or before the position.
  m->InsertMode = 2;
  m->InsertPosition = 3;
  // With position 3 the new tag lands before the ShowFrame at index 2, between the second frame's
  // ShowFrame and the later object.
  m->AddObject(std::make_unique<RawTag>(9, Hex("03 03 03")));
  EXPECT_EQ(ToHex(Body(*m)),
            "43 02 01 01 01 40 00 43 02 03 03 03 40 00 43 02 02 02 02 40 00 00 00");
  // The position moves up by one, from 3 to 4, because the list grew by one entry.
  EXPECT_EQ(m->InsertPosition, 4);

  // Mode 1 inserts at the position.
  auto n = Movie();
  n->AddFrames(2);
  n->InsertMode = 1;
  n->InsertPosition = 1;
  n->AddObject(std::make_unique<RawTag>(9, Hex("04 04 04")));
  // Position 1 is the second ShowFrame, so the tag is placed between the two frames.
  EXPECT_EQ(ToHex(Body(*n)), "40 00 43 02 04 04 04 40 00 00 00");
}

TEST(Movie, MovesResourcesToAnEarlierFrame) {
  auto m = Movie();
  m->AddObject(std::make_unique<RawTag>(9, Hex("00 00 00")));  // frame 0
  m->AddFrames(1);
  m->AddObject(std::make_unique<RawTag>(9, Hex("01 01 01")));  // frame 1: stays
  m->AddObject(std::make_unique<RawTag>(tag::DefineBitsJPEG2, Hex("01 00")));
  m->AddFrames(1);
  m->AddObject(std::make_unique<RawTag>(tag::DefineSound, Hex("02 00")));  // frame 2
  m->AddFrames(1);
  // The two resource tags from frames 1 and 2 move to the start of frame 0, while the plain tag 9
  // in frame 1 stays in place.
  m->MoveResourcesToFrame(0, 1, 2);
  EXPECT_EQ(ToHex(Body(*m)),
            "42 05 01 00 82 03 02 00 43 02 00 00 00 40 00 43 02 01 01 01 40 00 40 00 00 00");
}

TEST(Movie, MovesALoneResource) {
  auto m = Movie();
  m->AddObject(std::make_unique<RawTag>(9, Hex("00 00 00")));  // frame 0
  m->AddFrames(1);
  m->AddObject(std::make_unique<RawTag>(tag::DefineSound, Hex("02 00")));  // frame 1, alone
  m->AddFrames(1);
  // Once the only tag in frame 1 has moved, that frame keeps just its ShowFrame.
  m->MoveResourcesToFrame(0, 1, 1);
  EXPECT_EQ(ToHex(Body(*m)), "82 03 02 00 43 02 00 00 00 40 00 40 00 00 00");
}

TEST(Movie, ReportsBuildProgress) {
  auto m = Movie();
  m->AddFrames(4);
  std::vector<int> seen;
  m->OnProgress = [&](TBasedSWFStream&, int percent, int kind) {
    EXPECT_EQ(kind, ProgressBuild);
    seen.push_back(percent);
  };
  m->BuildBody();
  // Four frames give one report per quarter, in order, all of kind ProgressBuild.
  EXPECT_EQ(seen, (std::vector<int>{25, 50, 75, 100}));
}

}  // namespace
