// The music of a slide show: any audio file becomes the movie's looping
// stream sound. Files a Flash movie plays as they are (WAV and MP3 at 5512,
// 11025, 22050 or 44100 Hz) go in byte for byte; every other sound is
// decoded, resampled to 44100 Hz stereo and encoded as MP3 in memory.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Streams.h"

class TFlashMovie;

// The MP3 made from music a Flash movie cannot play as it is: 44100 Hz,
// stereo (joint stereo coding), 128 kbit/s constant bit rate.
constexpr int kShowMusicRate = 44100;
constexpr int kShowMusicChannels = 2;
constexpr int kShowMusicBitRate = 128;
// Music is encoded up to the length of the longest movie at the movie's
// frame rate (65535 frames), and never beyond this many seconds; the movie
// loops it from its start.
constexpr double kShowMusicLongest = 3 * 3600;

// Called between pieces of a long piece of work (about every tenth of a
// second of sound); it may throw to stop the work, such as a cancelled build.
using MusicPoll = std::function<void()>;

// Makes musicFile the movie's looping stream sound: as it is when SWF plays
// it, otherwise decoded, resampled to 44100 Hz stereo and encoded as MP3.
// Throws EFlashError naming the file ("Cannot read sound ...") when it cannot
// be read or decoded; the movie is then left without music (also when poll
// throws).
void AddShowMusic(TFlashMovie& movie, const std::string& musicFile, const MusicPoll& poll = {});

// The sound of musicFile as an MP3 file held in memory (the settings above,
// no tags), at most maxSeconds of it, positioned at its start.
std::unique_ptr<TMemoryStream> EncodeMusicMP3(const std::string& musicFile, double maxSeconds,
                                              const MusicPoll& poll = {});
