// Show movies the viewer steers: the frame-1 script and the pause mark, the
// stop frames of a manual show, the options that ask for them, and movies
// without keys that stay what they were before steering existed.
#include <gtest/gtest.h>

#include <set>

#include "AppTestUtil.h"
#include "ExternalReaders.h"
#include "TestUtil.h"
#include "app/inspect/Inspect.h"
#include "app/show/Options.h"
#include "output/SWFmd5.h"
#include "swf/Actions.h"
#include "swf/SWFConst.h"

namespace {

struct Tag {
  uint16_t Code = 0;
  uint32_t Frame = 0;  // 0-based frame the tag stands in
  Bytes Body;
};

// The tags of a movie with their bodies and frames.
std::vector<Tag> Tags(const std::string& file) {
  const Bytes bytes = ReadFileBytes(file);
  const SwfListing listing = InspectSwf(bytes, file);
  std::vector<Tag> out;
  uint32_t frame = 0;
  for (const SwfTagLine& t : listing.Tags) {
    const auto start = static_cast<std::size_t>(t.Offset);
    const std::size_t header = (bytes.at(start) & 0x3F) == 0x3F ? 6 : 2;
    Tag tag;
    tag.Code = t.Code;
    tag.Frame = frame;
    tag.Body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start + header),
                    bytes.begin() + static_cast<std::ptrdiff_t>(start + header + t.Length));
    if (t.Code == tag::ShowFrame) ++frame;
    out.push_back(std::move(tag));
  }
  return out;
}

// The names of the functions a DoAction body defines, in order.
std::vector<std::string> FunctionNames(const Bytes& body) {
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  TSWFActionList list;
  ReadActionList(be, list, static_cast<uint32_t>(body.size()));
  std::vector<std::string> names;
  for (const auto& a : list)
    if (auto* f = dynamic_cast<TSWFActionDefineFunction*>(a.get()))
      names.push_back(f->FunctionName);
  return names;
}

// The frames holding a DoAction that only stops.
std::set<uint32_t> StopFrames(const std::vector<Tag>& tags) {
  std::set<uint32_t> frames;
  for (const Tag& t : tags)
    if (t.Code == tag::DoAction && ToHex(t.Body) == "07 00") frames.insert(t.Frame);
  return frames;
}

std::string Md5Hex(const std::string& file) {
  const Bytes b = ReadFileBytes(file);
  const TMD5Digest d = MD5(std::string(b.begin(), b.end()));
  std::string out;
  char buf[3];
  for (uint8_t byte : d) {
    std::snprintf(buf, sizeof buf, "%02x", byte);
    out += buf;
  }
  return out;
}

class SteeringMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 2, 2);
    WriteBmp(dir / "b.bmp", 3, 2);
    WriteBmp(dir / "c.bmp", 4, 2);
  }
  void Build(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"build", "-q"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = RunSlideshow(dir.Path(), all);
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  ScratchFolder dir;
};

TEST_F(SteeringMovie, WithoutKeysTheMovieIsByteForByteWhatItWasBefore) {
  // The MD5 sums of these movies as built before the keys existed.
  const struct {
    std::vector<std::string> args;
    uint64_t length;
    const char* md5;
  } cases[] = {
      {{"-d", "1", "-s", "32x32", "--fade", "0.5", "--no-loop"},
       575,
       "9f4adfe4abd694b1740f8e6d488bb770"},
      {{"-d", "1", "-s", "32x32", "--motion"}, 788, "643aea194b6053c1b4ed544af27764bb"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--no-keys", "-o", "plain.swf", "a.bmp", "b.bmp"});
    Build(args);
    EXPECT_EQ(ReadFileBytes(dir / "plain.swf").size(), c.length) << c.md5;
    EXPECT_EQ(Md5Hex(dir / "plain.swf"), c.md5);
  }
}

TEST_F(SteeringMovie, FrameOneHoldsTheScriptAndTheUnseenPauseMark) {
  Build({"-d", "1", "-s", "64x48", "-o", "keys.swf", "a.bmp", "b.bmp", "c.bmp"});
  Build({"-d", "1", "-s", "64x48", "--no-keys", "-o", "plain.swf", "a.bmp", "b.bmp", "c.bmp"});
  const std::vector<Tag> tags = Tags(dir / "keys.swf");
  int sprites = 0, scripts = 0;
  bool markPlaced = false;
  for (const Tag& t : tags) {
    if (t.Code == tag::DefineSprite) {
      ++sprites;
      EXPECT_EQ(t.Frame, 0u);
      // Its one frame places the bars' shape (defined before it) at depth 1.
      EXPECT_EQ(ToHex(Bytes(t.Body.end() - 4, t.Body.end())), "40 00 00 00");
    }
    if (t.Code == tag::PlaceObject2 && t.Body.size() > 3 && t.Body[1] == 20 && t.Body[2] == 0) {
      markPlaced = true;
      EXPECT_EQ(t.Frame, 0u);
      // Character, matrix, colour transform (opacity 0) and the name.
      EXPECT_EQ(t.Body[0], 0x2E);
      const std::string tail(t.Body.end() - 10, t.Body.end());
      EXPECT_EQ(tail, std::string("steerMark") + '\0');
    }
    if (t.Code == tag::DoAction && t.Frame == 0) {
      ++scripts;
      EXPECT_EQ(FunctionNames(t.Body),
                (std::vector<std::string>{"steerNow", "steerGo", "steerNext", "steerToggle",
                                          "steerFade", "", ""}));
    }
  }
  EXPECT_EQ(sprites, 1);
  EXPECT_EQ(scripts, 1);
  EXPECT_TRUE(markPlaced);
  // A show that loops and plays on stops nowhere.
  EXPECT_TRUE(StopFrames(tags).empty());
  const uint64_t added =
      ReadFileBytes(dir / "keys.swf").size() - ReadFileBytes(dir / "plain.swf").size();
  std::printf("steering adds %llu bytes to a show of three slides\n",
              static_cast<unsigned long long>(added));
  EXPECT_EQ(ExternalReaderComplaints(dir / "keys.swf"), "");
}

TEST_F(SteeringMovie, AManualShowStopsBeforeEachFadeAndOnItsLastSlide) {
  // 20 frames a slide, fades of 10: a slide stops in the frame before its
  // fade into the next one begins.
  Build({"-d", "1", "-s", "64x48", "--fade", "0.5", "--manual", "-o", "loop.swf", "a.bmp", "b.bmp",
         "c.bmp"});
  // The last slide fades into the first: frames 40..60, its fade from 51.
  EXPECT_EQ(StopFrames(Tags(dir / "loop.swf")), (std::set<uint32_t>{9, 29, 50}));
  EXPECT_EQ(ExternalReaderComplaints(dir / "loop.swf"), "");
  // Without looping the last slide stops in the movie's last frame, and the
  // script knows where each slide waits.
  Build({"-d", "1", "-s", "64x48", "--fade", "0.5", "--manual", "--no-loop", "-o", "end.swf",
         "a.bmp", "b.bmp", "c.bmp"});
  const std::vector<Tag> tags = Tags(dir / "end.swf");
  EXPECT_EQ(StopFrames(tags), (std::set<uint32_t>{9, 29, 60}));
  for (const Tag& t : tags) {
    if (t.Code != tag::DoAction || t.Frame != 0) continue;
    EXPECT_EQ(FunctionNames(t.Body),
              (std::vector<std::string>{"steerNow", "steerGo", "steerWaiting", "steerNext",
                                        "steerToggle", "steerFade", "", ""}));
  }
  // A show file asks for it with #manual.
  WriteFileText(dir / "show.list", "#manual\n#fade 0.5\n1\ta.bmp\n1\tb.bmp\n1\tc.bmp\n");
  Build({"-s", "64x48", "-o", "listed.swf", "@show.list"});
  EXPECT_EQ(StopFrames(Tags(dir / "listed.swf")), (std::set<uint32_t>{9, 29, 50}));
}

TEST_F(SteeringMovie, OptionsSayAndRefuseWhatTheyMean) {
  SlideShowSettings s;
  ApplyShowOption(s, "manual", "", "test");
  ApplyShowOption(s, "no-keys", "", "test");
  const std::vector<std::string> lines = ShowOptionLines(s, dir.Path());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#manual"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#no-keys"), lines.end());
  // A show that waits for keys cannot be without them.
  const RunResult r =
      RunSlideshow(dir.Path(), {"build", "--manual", "--no-keys", "-o", "x.swf", "a.bmp", "b.bmp"});
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("manual show waits for the viewer's keys"), std::string::npos) << r.Err;
  EXPECT_FALSE(Exists(dir / "x.swf"));
}

}  // namespace
