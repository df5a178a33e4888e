/*
 * Reads and writes the bodies of the sound and video-frame tags, and copies their fields between
 * objects of the same class. Each ReadBody bounds its reads by BodySize through TBodyBounds and
 * reads the fixed fields. DefineSound, stream blocks and video frames then hand every remaining
 * byte to ReadData. Each WriteBody writes the same fields in the same order and, where the tag
 * holds data, ends with WriteData. WriteSoundBits packs the sound parameter byte and
 * SplitSoundBits unpacks it, so the two must stay in step. The MP3 format value decides whether
 * the extra 16-bit seek or latency fields are present.
 */
#include "swf/SoundTags.h"

#include "swf/BodyBounds.h"

namespace {

// Format value 2 is MP3, as the header lists. Only this value adds the SI16 seek or latency field
// to DefineSound and SoundStreamHead, and the four-byte prefix to a stream block.
constexpr uint8_t kFormatMP3 = 2;

// One byte of sound parameters: format or compression in bits 7-4, rate in
// bits 3-2, 16-bit flag in bit 1, stereo flag in bit 0.
void WriteSoundBits(TBitsEngine& be, uint8_t format, uint8_t rate, bool size, bool type) {
  be.WriteBits(format, 4);
  be.WriteBits(rate, 2);
  be.WriteBit(size);
  be.WriteBit(type);
}

struct TSoundBits {
  uint8_t Format, Rate;
  bool Size, Type;
};

// Reverses WriteSoundBits. For 0x2E, format is 0x2E>>4 = 2 and rate is (0x2E>>2)&3 = 3; bit 1 is
// set, so size is true, and bit 0 is clear, so type is false.
TSoundBits SplitSoundBits(uint8_t b) {
  return {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>((b >> 2) & 3), (b & 2) != 0,
          (b & 1) != 0};
}

}  // namespace

// ---------------------------------------------------------------- DefineSound

void TSWFDefineSound::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  // Only a source of the same class supplies these fields; any other source leaves them as they
  // were, once the base part has been copied.
  if (auto* s = dynamic_cast<const TSWFDefineSound*>(&source)) {
    SeekSamples = s->SeekSamples;
    SoundFormat = s->SoundFormat;
    SoundId = s->SoundId;
    SoundRate = s->SoundRate;
    SoundSampleCount = s->SoundSampleCount;
    SoundSize = s->SoundSize;
    SoundType = s->SoundType;
  }
}

void TSWFDefineSound::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  // Seven bytes: UI16 SoundId, the parameter byte and UI32 SoundSampleCount.
  body.Need(7);
  SoundId = be.ReadUI16();
  TSoundBits bits = SplitSoundBits(be.ReadUI8());
  SoundFormat = bits.Format;
  SoundRate = bits.Rate;
  SoundSize = bits.Size;
  SoundType = bits.Type;
  SoundSampleCount = be.ReadUI32();
  // The seek field exists only for MP3. For other formats SeekSamples keeps its previous value.
  if (SoundFormat == kFormatMP3) {
    body.Need(2);
    SeekSamples = static_cast<int16_t>(be.ReadUI16());
  }
  // Whatever the body holds after the fixed fields is the sound data, read as one block.
  const int64_t count = body.Left();
  body.Need(count);
  ReadData(be, count);
}

void TSWFDefineSound::WriteBody(TBitsEngine& be) {
  be.WriteUI16(SoundId);
  WriteSoundBits(be, SoundFormat, SoundRate, SoundSize, SoundType);
  be.WriteUI32(SoundSampleCount);
  // Written under the same condition that ReadBody reads it, so reading and writing use the same
  // layout.
  if (SoundFormat == kFormatMP3) be.WriteUI16(static_cast<uint16_t>(SeekSamples));
  WriteData(be);
}

uint8_t TSWFDefineSound::RequiredVersion() const {
  switch (SoundFormat) {
    case 2:
    case 3:
      return 4;
    case 6:
      return 6;
    default:
      return 1;
  }
}

// ---------------------------------------------------------------- stream head

void TSWFSoundStreamHead::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFSoundStreamHead*>(&source)) {
    LatencySeek = s->LatencySeek;
    PlaybackSoundRate = s->PlaybackSoundRate;
    PlaybackSoundSize = s->PlaybackSoundSize;
    PlaybackSoundType = s->PlaybackSoundType;
    StreamSoundCompression = s->StreamSoundCompression;
    StreamSoundRate = s->StreamSoundRate;
    StreamSoundSampleCount = s->StreamSoundSampleCount;
    StreamSoundSize = s->StreamSoundSize;
    StreamSoundType = s->StreamSoundType;
  }
}

void TSWFSoundStreamHead::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  // Two parameter bytes and the UI16 sample count.
  body.Need(4);
  // The upper four bits of the playback byte are reserved.
  TSoundBits playback = SplitSoundBits(be.ReadUI8());
  PlaybackSoundRate = playback.Rate;
  PlaybackSoundSize = playback.Size;
  PlaybackSoundType = playback.Type;
  TSoundBits stream = SplitSoundBits(be.ReadUI8());
  StreamSoundCompression = stream.Format;
  StreamSoundRate = stream.Rate;
  StreamSoundSize = stream.Size;
  StreamSoundType = stream.Type;
  StreamSoundSampleCount = be.ReadUI16();
  // LatencySeek (SI16) is present for MP3 when the body holds it.
  if (StreamSoundCompression == kFormatMP3 && body.Left() >= 2)
    LatencySeek = static_cast<int16_t>(be.ReadUI16());
}

void TSWFSoundStreamHead::WriteBody(TBitsEngine& be) {
  // Zero fills the reserved upper four bits of the playback byte; ReadBody ignores whatever they
  // held.
  WriteSoundBits(be, 0, PlaybackSoundRate, PlaybackSoundSize, PlaybackSoundType);
  WriteSoundBits(be, StreamSoundCompression, StreamSoundRate, StreamSoundSize, StreamSoundType);
  be.WriteUI16(StreamSoundSampleCount);
  // Always written for MP3. ReadBody takes it only when two bytes remain and otherwise leaves
  // LatencySeek unchanged.
  if (StreamSoundCompression == kFormatMP3) be.WriteUI16(static_cast<uint16_t>(LatencySeek));
}

uint8_t TSWFSoundStreamHead::RequiredVersion() const {
  return StreamSoundCompression == kFormatMP3 ? 4 : 1;
}

// Unlike SoundStreamHead, any format other than 2 and 6 still asks for version 3.
uint8_t TSWFSoundStreamHead2::RequiredVersion() const {
  switch (StreamSoundCompression) {
    case 2:
      return 4;
    case 6:
      return 6;
    default:
      return 3;
  }
}

// ---------------------------------------------------------------- stream block

void TSWFSoundStreamBlock::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFSoundStreamBlock*>(&source)) {
    SampleCount = s->SampleCount;
    SeekSamples = s->SeekSamples;
    StreamSoundCompression = s->StreamSoundCompression;
  }
}

void TSWFSoundStreamBlock::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  // StreamSoundCompression comes from the stream's head, not from this body. With MP3, the first
  // four bytes are SampleCount and SeekSamples.
  if (StreamSoundCompression == kFormatMP3) {
    body.Need(4);
    SampleCount = be.ReadUI16();
    SeekSamples = static_cast<int16_t>(be.ReadUI16());
  }
  const int64_t count = body.Left();
  body.Need(count);
  ReadData(be, count);
}

void TSWFSoundStreamBlock::WriteBody(TBitsEngine& be) {
  if (StreamSoundCompression == kFormatMP3) {
    be.WriteUI16(SampleCount);
    be.WriteUI16(static_cast<uint16_t>(SeekSamples));
  }
  WriteData(be);
}

// ---------------------------------------------------------------- video frame

void TSWFVideoFrame::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFVideoFrame*>(&source)) {
    FrameNum = s->FrameNum;
    StreamID = s->StreamID;
  }
}

void TSWFVideoFrame::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  // UI16 StreamID, then UI16 FrameNum; the rest of the body is the frame data.
  body.Need(4);
  StreamID = be.ReadUI16();
  FrameNum = be.ReadUI16();
  const int64_t count = body.Left();
  body.Need(count);
  ReadData(be, count);
}

void TSWFVideoFrame::WriteBody(TBitsEngine& be) {
  be.WriteUI16(StreamID);
  be.WriteUI16(FrameNum);
  WriteData(be);
}
