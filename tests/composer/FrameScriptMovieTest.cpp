// A whole movie with a frame script and a filtered, blended placement, read
// back record by record and handed to a standard SWF reader.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "ExternalReaders.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "platform/Streams.h"
#include "swf/SWFConst.h"

namespace {

struct Record {
  uint16_t code;
  std::vector<uint8_t> body;
};

// Splits an uncompressed SWF file into its records (code and body).
std::vector<Record> Records(const std::vector<uint8_t>& file) {
  std::size_t rectBits = 5 + 4 * (file.at(8) >> 3);
  std::size_t pos = 8 + (rectBits + 7) / 8 + 4;
  std::vector<Record> out;
  while (pos + 2 <= file.size()) {
    uint16_t head = static_cast<uint16_t>(file[pos] | file[pos + 1] << 8);
    pos += 2;
    std::size_t length = head & 0x3F;
    if (length == 0x3F) {
      length = file.at(pos) | file.at(pos + 1) << 8 | file.at(pos + 2) << 16 |
               static_cast<std::size_t>(file.at(pos + 3)) << 24;
      pos += 4;
    }
    if (pos + length > file.size()) throw std::runtime_error("record runs past the end");
    out.push_back({static_cast<uint16_t>(head >> 6),
                   std::vector<uint8_t>(file.begin() + pos, file.begin() + pos + length)});
    pos += length;
  }
  return out;
}

TEST(FrameScriptMovie, TraceStopAndADropShadowedBlendedShapeOpenInAStandardReader) {
  TFlashMovie movie(0, 0, 4000, 3000, 12.0f);
  movie.BackgroundColor().SetRGB({0xFF, 0xFF, 0xFF});

  TFlashShape* shape = movie.NewRectangleShape(400, 400, 2400, 1600);
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(0xFF3366CC);
  shape->AddFillStyle(std::move(fill));

  TFlashPlaceObject* place = movie.NewPlacement(shape, 1);
  place->PlaceTag->BlendMode = 3;  // multiply
  place->PlaceTag->HasBlendMode = true;
  auto& shadow = static_cast<TSWFDropShadowFilter&>(
      place->PlaceTag->GetFilterList().AddFilter(filter::DropShadow));
  shadow.BlurX = shadow.BlurY = 4;
  shadow.Distance = 4;
  shadow.Angle = 0.785398;
  shadow.Strength = 1;
  shadow.Passes = 1;

  auto script = std::make_unique<TFlashActionScript>(&movie);
  auto* push = script->Actions().Add(std::make_unique<TSWFActionPush>());
  push->AddValue("slide show ready");
  script->Actions().Add(std::make_unique<TSWFActionTrace>());
  script->Actions().Add(std::make_unique<TSWFActionStop>());
  movie.Add(std::move(script));
  movie.AddFrames(1);
  movie.BuildBody();

  const std::string file = testing::TempDir() + "frame_script_movie.swf";
  movie.SaveToFile(file);
  TFileStream in(file, TFileMode::OpenRead);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(in.Size()));
  in.Read(bytes.data(), static_cast<int32_t>(bytes.size()));

  EXPECT_EQ(bytes[3], 8) << "blend mode and filters need version 8";
  std::vector<uint16_t> codes;
  for (const Record& r : Records(bytes)) {
    codes.push_back(r.code);
    if (r.code == tag::DoAction) {
      // Push "slide show ready" (type 0), Trace, Stop, end of actions.
      EXPECT_EQ(ToHex(r.body),
                ToHex(Hex("96 12 00 00 73 6C 69 64 65 20 73 68 6F 77 20 72 65 61 64 79 00 "
                          "26 07 00")));
    }
    if (r.code == tag::PlaceObject3) {
      // Flags: HasCharacter | HasBlendMode | HasFilterList; depth 1, id 1,
      // one drop shadow (id 0), blend mode 3 last.
      ASSERT_GE(r.body.size(), 8u);
      EXPECT_EQ(ToHex({r.body.begin(), r.body.begin() + 7}), ToHex(Hex("02 03 01 00 01 00 01")));
      EXPECT_EQ(r.body[7], 0) << "drop shadow filter id";
      EXPECT_EQ(r.body.back(), 3) << "blend mode";
    }
  }
  // The shape goes out as DefineShape2 (code 22): one solid RGB fill.
  const std::vector<uint16_t> expected = {
      tag::SetBackgroundColor, 22, tag::PlaceObject3, tag::DoAction, tag::ShowFrame, tag::End};
  EXPECT_EQ(codes, expected);

  EXPECT_EQ(ExternalReaderComplaints(file), "");
  std::filesystem::remove(file);
}

}  // namespace
