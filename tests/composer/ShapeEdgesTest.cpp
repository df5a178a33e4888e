// The shape pen: moves, straight edges split at 65535 twips, merged runs,
// rectangles and curves, in twips and in pixels.
#include <memory>
#include <vector>

#include "ShapeTestUtil.h"
#include "TestUtil.h"
#include "composer/Movie.h"
#include "composer/Shape.h"

namespace {

// Each case starts a fresh record list and a pen with no movie, replays its steps, and compares
// the records as text from Describe; the case name is printed on a mismatch.
TEST(ShapeEdges, PenInTwips) {
  struct Case {
    const char* name;
    bool merge;
    std::vector<std::vector<int32_t>> steps;  // {x, y} move, {dx, dy, 0} line
    const char* records;
  };
  // A straight edge longer than 65535 is cut into equal pieces whose sum stays exact: 131071 needs
  // three pieces, given as 43690 + 43691 + 43690 = 131071, and the -3 of y is spread as -1 three
  // times.
  const Case cases[] = {
      {"a new pen: one style-change record selecting fill 1 = 0", false, {}, "S f1=0"},
      {"a move to (0, 0) before drawing adds nothing", false, {{0, 0}}, "S f1=0"},
      {"a zero line adds nothing", false, {{0, 0, 0}}, "S f1=0"},
      {"65535 fits one edge", false, {{65535, 0, 0}}, "S f1=0 | E 65535,0"},
      {"100000 is split in two equal pieces",
       false,
       {{100000, 0, 0}},
       "S f1=0 | E 50000,0 | E 50000,0"},
      {"the pieces of a diagonal sum exactly",
       false,
       {{131071, -3, 0}},
       "S f1=0 | E 43690,-1 | E 43691,-1 | E 43690,-1"},
      {"a move goes into the current style-change record",
       false,
       {{10, 20}, {5, 0, 0}},
       "S m10,20 f1=0 | E 5,0"},
      {"a move after an edge makes a new record",
       false,
       {{5, 0, 0}, {0, 0}, {0, 5, 0}},
       "S f1=0 | E 5,0 | S m0,0 | E 0,5"},
      {"merged horizontal run", true, {{100, 0, 0}, {50, 0, 0}}, "S f1=0 | E 150,0"},
      {"merged vertical run", true, {{0, -100, 0}, {0, -50, 0}}, "S f1=0 | E 0,-150"},
      {"a turn back is not merged", true, {{100, 0, 0}, {-50, 0, 0}}, "S f1=0 | E 100,0 | E -50,0"},
      {"a repeated diagonal doubles", true, {{100, 100, 0}, {100, 100, 0}}, "S f1=0 | E 200,200"},
      {"another diagonal stays apart",
       true,
       {{100, 100, 0}, {50, 50, 0}},
       "S f1=0 | E 100,100 | E 50,50"},
      {"a run that would pass 65535 stays apart",
       true,
       {{40000, 0, 0}, {30000, 0, 0}},
       "S f1=0 | E 40000,0 | E 30000,0"},
      {"nothing merges into a style-change record",
       true,
       {{10, 0}, {0, 0, 0}, {5, 0, 0}},
       "S m10,0 f1=0 | E 5,0"},
  };
  for (const auto& c : cases) {
    TSWFShapeRecordList records;
    TFlashEdges pen(records);
    pen.MergeEdges = c.merge;
    for (const auto& s : c.steps) {
      // Two values mean MoveTo; any other size, including the three-value form, goes to LineDelta,
      // and its third value is not used.
      if (s.size() == 2)
        pen.MoveTo(s[0], s[1]);
      else
        pen.LineDelta(s[0], s[1]);
    }
    EXPECT_EQ(Describe(records), c.records) << c.name;
  }
}

// After MoveTo(30, 40) and a line of (100000, -7), the pen sits at 30 + 100000 = 100030 and 40 - 7
// = 33, while the start point stays at the move.
TEST(ShapeEdges, PenPositionAndStart) {
  TSWFShapeRecordList records;
  TFlashEdges pen(records);
  pen.MoveTo(30, 40);
  pen.LineDelta(100000, -7);
  EXPECT_EQ(pen.PenX, 100030);
  EXPECT_EQ(pen.PenY, 33);
  EXPECT_EQ(pen.StartX, 30);
  EXPECT_EQ(pen.StartY, 40);
  // A zero line returns no record and leaves the pen where it was.
  EXPECT_EQ(pen.LineDelta(0, 0), nullptr);
  EXPECT_EQ(pen.PenX, 100030);
  // A merged edge creates no record, but the pen still moves.
  pen.MergeEdges = true;
  // The first (0, 5) follows a horizontal split piece, so it gets its own record. The second joins
  // it, so it returns nullptr, yet PenY still goes 33 + 5 + 5 = 43.
  pen.LineDelta(0, 5);
  EXPECT_EQ(pen.LineDelta(0, 5), nullptr);
  EXPECT_EQ(pen.PenY, 43);
}

TEST(ShapeEdges, OffsetsBeyondOneByteOfPiecesStillSumExactly) {
  // 256 pieces would wrap a one-byte count to none at all.
  TSWFShapeRecordList records;
  TFlashEdges pen(records);
  // 256 * 65535 = 16776960 twips give 256 pieces of 65535 plus the leading style-change record,
  // 257 records in all.
  pen.LineDelta(256 * 65535, 0);
  ASSERT_EQ(records.Count(), 257u);
  int64_t sum = 0;
  // Index 0 is the style-change record, so the sum starts at 1. It is kept in 64 bits.
  for (std::size_t i = 1; i < records.Count(); ++i)
    sum += static_cast<TSWFStraightEdgeRecord*>(records[i])->DeltaX;
  EXPECT_EQ(sum, 256 * 65535);
}

TEST(ShapeEdges, CurvesAreHalvedUntilTheyFit) {
  TSWFShapeRecordList records;
  TFlashEdges pen(records);
  // A curve with all deltas zero adds no record.
  EXPECT_EQ(pen.CurveDelta(0, 0, 0, 0), nullptr);
  pen.CurveDelta(100, 0, 0, 100);
  EXPECT_EQ(Describe(records), "S f1=0 | C 100,0 0,100");
  // Control (80000, 0), anchor (0, 80000): halves at the middle point (60000, 20000).
  pen.CurveDelta(80000, 0, 0, 80000);
  EXPECT_EQ(Describe(records),
            "S f1=0 | C 100,0 0,100 | C 40000,0 20000,20000 | C 20000,20000 0,40000");
  // The pen ends at 100 + 80000 = 80100 on both axes after the two curves.
  EXPECT_EQ(pen.PenX, 80100);
  EXPECT_EQ(pen.PenY, 80100);
}

// This pixel movie has a unit factor of 20, so MoveTo(1, 2) becomes m20,40 and the 3 x 4 rectangle
// becomes edges of 60 and 80 twips.
TEST(ShapeEdges, UnitsOfTheMovie) {
  TFlashMovie movie(0, 0, 100, 100, 12.0f, true);
  TSWFShapeRecordList records;
  TFlashEdges pen(records, &movie);
  EXPECT_EQ(pen.UnitFactor(), 20);
  pen.MoveTo(1, 2);
  pen.RectangleDelta(3, 4);
  EXPECT_EQ(Describe(records), "S m20,40 f1=0 | E 60,0 | E 0,80 | E -60,0 | E 0,-80");
  // IgnoreMovieUnits drops the factor to 1, so the next line is written in twips as given.
  pen.IgnoreMovieUnits = true;
  EXPECT_EQ(pen.UnitFactor(), 1);
  pen.LineDelta(3, 0);
  EXPECT_EQ(Describe(*records[records.Count() - 1]), "E 3,0");
  pen.EndEdges();
  EXPECT_EQ(Describe(*records.Last()), "End");
}

}  // namespace
