// Steering a show movie from the keyboard and the mouse, written into the
// movie as ActionScript byte code with the engine's action records:
//
//   Right, Down, Page Down, a click   the next slide
//   Left, Up, Page Up                 the slide before
//   Home, End                         the first and the last slide
//   Space, K                          pause and go on
//
// A frame-1 script keeps the first frame of every slide in an array and
// makes a key listener and a mouse listener; a jump goes to the first frame
// of a slide (where the slide stands alone, fully shown: a fade into it has
// ended and its own motion begins), with gotoAndPlay, or gotoAndStop while
// the show is paused. Pausing shows a small mark (two bars, a sprite of the
// engine's shapes at depth 20) that fades away after two seconds.
//
// A manual show stops on every slide (a stop script in the last frame of
// the slide before its fade into the next): the next slide's key plays on
// from there, so the fade and the motion are seen.
#pragma once

#include <cstdint>

#include "app/show/Plan.h"

class TFlashMovie;
class TSWFActionList;

struct MovieSteering {
  bool Keys = true;     // the movie answers keys and clicks
  bool Manual = false;  // every slide waits for the viewer
};

// The depth of the pause mark.
constexpr uint16_t PauseMarkDepth = 20;

// The character IDs AddSteering takes (the mark's shape and sprite).
constexpr int SteeringCharacters = 2;

// The frame (0-based, of the movie) in which slide stops and waits, or -1
// when it plays on: with manual, the last frame before its fade into the
// next slide (its last frame when there is none); without, only the last
// slide of a movie that does not loop, in its last frame.
int32_t SlideStopFrame(const ShowPlan& plan, std::size_t slide, bool manual);

// The frame-1 script: the slides' first frames (and, when slides stop,
// their stop frames), the listeners and the functions they call.
void WriteSteeringScript(TSWFActionList& list, const ShowPlan& plan, bool manual);

// Adds the pause mark's definitions, its placement and the frame-1 script
// to the movie's current frame; call before the first slide's frames (the
// IDs taken are the movie's next SteeringCharacters). A plan without slides
// gets nothing.
void AddSteering(TFlashMovie& movie, const ShowPlan& plan, const MovieSteering& steering);
