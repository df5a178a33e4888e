// Sound and video tags: event sounds, the stream sound head, the stream
// sound block of one frame and one frame of an embedded video stream.
//
// Sound parameters follow the SWF file format: format 0 uncompressed in
// native byte order, 1 ADPCM, 2 MP3, 3 uncompressed little-endian,
// 6 Nellymoser; rate 0 = 5.5 kHz, 1 = 11 kHz, 2 = 22 kHz, 3 = 44 kHz;
// size false = 8-bit, true = 16-bit samples; type false = mono, true = stereo.
#pragma once

#include <cstdint>

#include "swf/BitmapTags.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"

// DefineSound (14): an event sound character with all its data.
class TSWFDefineSound : public TSWFDataObject {
 public:
  TSWFDefineSound() { TagCode = tag::DefineSound; }

  int16_t SeekSamples = 0;  // MP3 only: samples to skip at the start
  uint8_t SoundFormat = 0;  // 4 bits
  uint16_t SoundId = 0;
  uint8_t SoundRate = 0;  // 2 bits
  uint32_t SoundSampleCount = 0;
  bool SoundSize = false;  // 16-bit samples
  bool SoundType = false;  // stereo

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  uint8_t RequiredVersion() const override;
};

// SoundStreamHead (18): announces the stream sound of a timeline.
class TSWFSoundStreamHead : public TSWFObject {
 public:
  TSWFSoundStreamHead() { TagCode = tag::SoundStreamHead; }

  int32_t LatencySeek = 0;        // MP3 only; the low 16 bits are written
  uint8_t PlaybackSoundRate = 0;  // 2 bits
  bool PlaybackSoundSize = false;
  bool PlaybackSoundType = false;
  uint8_t StreamSoundCompression = 0;   // 4 bits
  uint8_t StreamSoundRate = 0;          // 2 bits
  uint16_t StreamSoundSampleCount = 0;  // average samples per frame
  bool StreamSoundSize = false;
  bool StreamSoundType = false;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  uint8_t RequiredVersion() const override;
};

// SoundStreamHead2 (45): the same body; allows every sound format.
class TSWFSoundStreamHead2 : public TSWFSoundStreamHead {
 public:
  TSWFSoundStreamHead2() { TagCode = tag::SoundStreamHead2; }

  uint8_t RequiredVersion() const override;
};

// SoundStreamBlock (19): the stream sound data of one frame. Always written
// with the long tag header.
class TSWFSoundStreamBlock : public TSWFDataObject {
 public:
  TSWFSoundStreamBlock() { TagCode = tag::SoundStreamBlock; }

  uint16_t SampleCount = 0;  // MP3 only: samples in this block
  int16_t SeekSamples = 0;   // MP3 only: samples to skip in this block
  // Format of the stream the block belongs to. Not written; with 2 (MP3) the
  // two fields above are. Set it before ReadBody.
  uint8_t StreamSoundCompression = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// VideoFrame (61): one frame of an embedded video stream.
class TSWFVideoFrame : public TSWFDataObject {
 public:
  TSWFVideoFrame() { TagCode = tag::VideoFrame; }

  uint16_t FrameNum = 0;
  uint16_t StreamID = 0;  // character ID of the video stream

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  uint8_t RequiredVersion() const override { return 6; }
};
