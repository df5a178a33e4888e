// Sound from any audio file the FFmpeg libraries read (MP3, WAV of any rate
// and sample size, FLAC, Ogg Vorbis, Opus, AAC/M4A, ...), decoded as a
// stream into interleaved float samples at the rate and channel count the
// caller asks for. Only a packet's worth of samples is held at a time, so a
// song of any length takes little memory.
//
// Files are hostile input: only regular files are opened (a FIFO or a
// device never blocks the caller), nothing the file names is opened besides
// it (playlists and references are refused), a bounded number of damaged
// packets is skipped, and every failure is an EFlashError of one line:
//   Cannot read sound "NAME": <reason>
// The libraries' own log stays quiet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ReadOnlyFile.h"
#include "platform/Streams.h"

// Decodes one audio file into interleaved float samples (nominally -1..1)
// at sampleRate Hz with the given channel count: the file's first audio
// stream, resampled and remixed as needed.
class AudioDecoder {
 public:
  // Opens the file and decodes its first samples. Throws EFlashError naming
  // the file when it is missing, empty, not a regular file, has no audio
  // stream or no decoder for it, or decodes to no samples at all.
  AudioDecoder(const std::string& path, int sampleRate, int channels);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Reads up to `frames` sample frames (frames × channels floats) into
  // interleaved; returns the frames read, 0 at the end of the sound.
  std::size_t Read(float* interleaved, std::size_t frames);
  // Starts the sound again from its beginning; the next passes read exactly
  // the same samples as the first.
  void Rewind();
  // The length the file declares, in seconds; 0 when it declares none.
  double DurationSeconds() const;
  int SampleRate() const;
  int Channels() const;
  const std::string& Path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The music of a video: a file looped or cut to exactly totalFrames sample
// frames, fading out over the last fadeSeconds (at most half the length;
// 0 for none). The fade reaches silence on the last sample frame.
class MusicTrack {
 public:
  MusicTrack(const std::string& path, int sampleRate, int channels, int64_t totalFrames,
             double fadeSeconds);

  // Reads up to `frames` sample frames; returns the frames read, 0 once
  // totalFrames have been read.
  std::size_t Read(float* interleaved, std::size_t frames);
  int64_t TotalFrames() const { return total_; }
  int64_t FadeFrames() const { return fade_; }
  int Channels() const { return decoder_.Channels(); }

 private:
  AudioDecoder decoder_;
  int64_t total_;
  int64_t fade_ = 0;
  int64_t done_ = 0;
};
