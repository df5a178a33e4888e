// Runs of frames that place, move, fade and remove characters: the tags of
// each frame, byte for byte.
#include "TestUtil.h"
#include "composer/Movie.h"
#include "composer/PlacementRun.h"

namespace {

TPlacementLook Look(int32_t x, int32_t y, uint16_t alpha = 256, double scale = 0) {
  TPlacementLook look;
  if (scale != 0) look.Matrix.SetScale(scale, scale);
  look.Matrix.SetTranslate(x, y);
  look.Alpha = alpha;
  return look;
}

// The movie body the run writes (End tag included), as hex.
std::string BodyOf(const TFlashPlacementRun& run) {
  TFlashMovie movie(0, 0, 2000, 2000, 20.0f);
  run.AddTo(movie);
  movie.BuildBody();
  return ToHex(movie.BodyStream().Bytes());
}

TEST(PlacementRun, PlacesMovesFadesAndRemovesFrameByFrame) {
  TFlashPlacementRun run(3);
  // Depth 1: placed at (0, 0), then moved to (20, 40) twips, then still.
  run.Place(1, 1, false, 0, {Look(0, 0), Look(20, 40), Look(20, 40)});
  // Depth 2: enters in frame 1 at half strength, then three quarters.
  run.Place(2, 2, false, 1, {Look(0, 0, 128), Look(0, 0, 192)});
  run.Remove(3, 2);
  EXPECT_EQ(BodyOf(run),
            // frame 0: PlaceObject2 flags 06 (matrix, character), depth 1, id 1,
            // matrix without scale or rotation, no translation bits
            "86 06 06 01 00 01 00 00 "
            "40 00 "
            // frame 1: depth 1 modified (flags 05: matrix, move), translation
            // 20, 40 in 7 bits
            "86 06 05 01 00 0E 51 40 "
            // depth 2 placed (flags 0E: colour transform, matrix, character)
            // with multipliers 256, 256, 256, 128 in 10 bits
            "8C 06 0E 02 00 02 00 00 69 00 40 10 02 00 "
            "40 00 "
            // frame 2: depth 3 removed; depth 1 unchanged, nothing written;
            // depth 2 only changes its alpha to 192 (flags 09)
            "02 07 03 00 "
            "89 06 09 02 00 69 00 40 10 03 00 "
            "40 00 "
            "00 00");
}

TEST(PlacementRun, DepthSwapReplacesTheLowerDepthAndClearsTheUpper) {
  // The end of a fade: the slide that faded in at depth 2 becomes the only
  // one, at depth 1, at full strength.
  TFlashPlacementRun run(2);
  run.Place(7, 1, true, 0, {Look(0, 0, 256, 1.0)});
  run.Remove(2, 0);
  EXPECT_EQ(BodyOf(run),
            // RemoveObject2 depth 2, then PlaceObject2 flags 07 (matrix,
            // character, replace), depth 1, id 7, scale 1.0 in 18 bits
            "02 07 02 00 "
            "8B 06 07 01 00 07 00 C9 00 00 40 00 00 "
            "40 00 "
            // frame 1: nothing changes
            "40 00 "
            "00 00");
}

TEST(PlacementRun, ChangesWriteOnlyWhatDiffersFromTheCurrentLook) {
  TFlashPlacementRun run(3);
  // Depth 1 already stands at (20, 40); it stays, then fades to 192.
  run.Change(1, 0, Look(20, 40), {Look(20, 40), Look(20, 40, 192)});
  EXPECT_EQ(BodyOf(run),
            "40 00 "
            "89 06 09 01 00 69 00 40 10 03 00 "
            "40 00 "
            // the last look holds
            "40 00 "
            "00 00");
}

TEST(PlacementRun, FramesCanBeAddedInPieces) {
  TFlashPlacementRun run(3);
  run.Place(1, 1, false, 0, {Look(0, 0), Look(20, 40), Look(20, 40)});
  TFlashMovie whole(0, 0, 2000, 2000, 20.0f), pieces(0, 0, 2000, 2000, 20.0f);
  run.AddTo(whole);
  run.AddFrames(pieces, 0, 1);
  run.AddFrames(pieces, 1, 2);
  whole.BuildBody();
  pieces.BuildBody();
  EXPECT_EQ(ToHex(pieces.BodyStream().Bytes()), ToHex(whole.BodyStream().Bytes()));
  EXPECT_EQ(pieces.FrameCount, 3);
}

}  // namespace
