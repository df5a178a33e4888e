// A video file written with FFmpeg's libraries: pictures given as RGB,
// converted to 4:2:0 YUV and encoded with their times (every frame of the
// rate, or a picture held for several), and an
// optional stereo sound stream encoded alongside. An MP4 holds H.264
// (libx264) and AAC, a WebM holds VP9 (libvpx-vp9) and Opus (libopus).
//
// Every failure is an EFlashError of one line naming the result file:
//   Cannot write "NAME": <reason>
// The libraries' own log never reaches the terminal; its last error line
// becomes part of the reason where it tells more than the error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Streams.h"

enum class VideoKind { Mp4, WebM };
// The kind of video a result file's name asks for: WebM for .webm, MP4
// otherwise.
VideoKind VideoKindOf(const std::string& path);

// The sound stream's rate and channels.
constexpr int kVideoAudioRate = 48000;
constexpr int kVideoAudioChannels = 2;
// Bit rates of the sound: AAC in an MP4, Opus in a WebM.
constexpr int64_t kAacBitRate = 160000;
constexpr int64_t kOpusBitRate = 128000;

// The constant-quality factors of a quality of 1..100 (values outside are
// taken as the nearest end): H.264's CRF is 110 - quality within 0..51
// (90 gives 20), VP9's (110 - quality) * 1.55 rounded, within 4..63 (90
// gives 31).
int H264Crf(int quality);
int Vp9Crf(int quality);

// The x264 preset: the trade of encoding time against file size. "faster"
// takes about 40 % less processor time than "medium" on a show of photos,
// for files of about the same size (bench/video_export.cpp).
constexpr const char* kH264Preset = "faster";
// libvpx's speed setting for VP9 in its "good" mode (0 slowest; above 6 it
// gains nothing there): 6 takes about 30 % less time than 4 on fades, for
// files of the same size.
constexpr int kVp9CpuUsed = 6;
// The longest time between key frames, in seconds: a player seeking
// decodes at most that much of the video before the picture it wants.
constexpr int kKeySeconds = 10;
// VP9 tile columns (as a power of two) for a picture width: as many as
// leave each tile at least 256 pixels wide, at most 6.
int Vp9TileColumns(int32_t width);

// What a video holds.
struct VideoParams {
  VideoKind Kind = VideoKind::Mp4;
  int32_t Width = 0;  // pixels, even, 2..16384
  int32_t Height = 0;
  int FramesPerSecond = 20;  // 1..1000
  int Quality = 90;          // 1..100
  // The video's length in frames of the rate; the sound stream is cut to
  // the same length.
  int64_t Frames = 1;
  // True when the pictures come at every frame of the rate (and are so
  // marked): key frames then come by the number of frames. Otherwise a key
  // frame comes at least every kKeySeconds of time.
  bool ConstantRate = true;
  // The sound as interleaved stereo floats (nominally -1..1) at
  // kVideoAudioRate: fills up to the given number of sample frames and
  // returns how many it gave, 0 at the end. Empty: the video has no sound.
  std::function<std::size_t(float* interleaved, std::size_t frames)> Audio;
};

class VideoEncoder {
 public:
  // Opens the encoders and starts the file at path (any name: it is opened
  // as a plain file, never as a protocol). name is the result file as the
  // user knows it, for the messages. A codec the installed libraries do not
  // have is an EFlashError.
  VideoEncoder(const std::string& path, const std::string& name, const VideoParams& params);
  // Closes the file unfinished (the caller removes it).
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Encodes the next picture: Width x Height pixels of 8-bit red, green and
  // blue, rows top-down, stride bytes apart, shown for frames frames (at
  // least 1: a still held for its time is one picture). key makes it a key
  // frame, where players seeking land without decoding what comes before.
  void AddPicture(const uint8_t* rgb, std::size_t stride, int64_t frames = 1, bool key = false);
  // Encodes the last picture again, shown for frames frames (a still:
  // nothing is converted). The first picture must come through AddPicture.
  void RepeatPicture(int64_t frames = 1);
  // Converts a picture as AddPicture does and keeps it aside, in slot 0 or
  // 1, for AddMix; nothing is encoded.
  void KeepPicture(int slot, const uint8_t* rgb, std::size_t stride);
  // Encodes a mix of the two kept pictures, shown for frames frames: 1 - t
  // of the first and t of the second (t in 0..1). A cross-fade between two
  // still pictures is such a mix in every frame, so it is mixed here instead
  // of drawn and converted.
  void AddMix(double t, int64_t frames = 1);
  // Frames of the video's rate the pictures so far are shown for.
  int64_t Frames() const;
  // Encodes the sound to the video's length and whatever the encoders still
  // hold, writes the file's index and closes it.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
