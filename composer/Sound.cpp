/*
 * Turns a WAV or MP3 reader's parameters into a sound character and writes it either whole, as a
 * DefineSound event sound, or as stream blocks, one per movie frame. A reader is installed by the
 * constructor, LoadFromFile or SetMovieMusicReader, and TakeReaderParams then copies its format,
 * rate and sizes into the sound's fields. Streaming needs FillStreamHead first: it resets the
 * block counters, the reader's position and any sample count cleared earlier, and only then may
 * WriteStreamBlock run once per frame. Both tag kinds get their bodies through the OnDataWrite
 * callback into WriteSoundData, which reads the block state (BlockBytes, BlockFrames,
 * BlockSamples, SeekAcc) left by the caller.
 */
#include "composer/Sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "composer/Movie.h"
#include "platform/FileNames.h"

namespace {

// The tag header of an empty MP3 stream block: SoundStreamBlock in the long
// form, then the body length 4 (sample count 0, seek 0).
constexpr uint16_t kStreamBlockLongHeader = (tag::SoundStreamBlock << 6) + 63;

}  // namespace

// The file is loaded only when it is named and exists, so otherwise the sound starts without a
// reader. The ADPCM setting is applied after the load, so every new sound gets it whether or not a
// file was read.
TFlashSound::TFlashSound(TFlashMovie* movie, const std::string& fileName)
    : TFlashIDObject(movie), FileName(fileName) {
  SeekSamples = 0;
  if (!fileName.empty() && FileExists(fileName)) LoadFromFile(fileName);
  SetADPCMBits(4);
}

TFlashSound::~TFlashSound() = default;

void TFlashSound::SetADPCMBits(uint8_t n) {
  adpcmBits_ = NormalizeADPCMBits(n);
}

// Makes an empty reader on first use so callers always get a reference; HasSourceData checks
// reader_ itself, so a reader made here without a stream still counts as no data.
TWaveReader& TFlashSound::Reader() {
  if (!reader_) reader_ = std::make_unique<TWaveReader>();
  return *reader_;
}

void TFlashSound::SetReader(std::unique_ptr<TWaveReader> reader) {
  reader_ = std::move(reader);
}

void TFlashSound::LoadFromFile(const std::string& fileName) {
  // The reader is made first so that a file it refuses leaves the sound as
  // it was.
  auto reader = std::make_unique<TWaveReader>(fileName);
  FileName = fileName;
  SetReader(std::move(reader));
  TakeReaderParams();
}

// The reader's fields overwrite the sound's, except the format and rate code, which keep their old
// values when the reader's values have no SWF equivalent.
void TFlashSound::TakeReaderParams() {
  TWaveReader& r = Reader();
  Duration = r.Duration;
  switch (r.FormatTag) {
    case WAVE_FORMAT_PCM:
      SoundFormat = SWF_SOUND_PCM;
      break;
    case WAVE_FORMAT_ADPCM:
      SoundFormat = SWF_SOUND_ADPCM;
      break;
    case WAVE_FORMAT_MPEGLAYER3:
    case WAVE_FORMAT_MP3_FILE:
      SoundFormat = SWF_SOUND_MP3;
      SamplesPerMP3Frame = r.SamplesPerMP3Frame;
      MP3FrameSize = r.MP3FrameSize;
      MP3FrameCount = r.MP3FrameCount;
      MP3BitRate = r.MP3BitRate;
      break;
    default:
      break;  // no SWF format for it: the format stays as it was
  }
  SampleRate = static_cast<uint16_t>(r.SampleRate);
  // The rate code is chosen by thousands of five: 5512/5000 = 1 gives 0, 11025 gives 2 and so 1,
  // 22050 gives 4 and so 2, 44100 gives 8 and so 3.
  switch (r.SampleRate / 5000) {
    case 1:
      RateCode = 0;
      break;
    case 2:
      RateCode = 1;
      break;
    case 3:
    case 4:
      RateCode = 2;
      break;
    case 8:
      RateCode = 3;
      break;
    default:
      break;  // no SWF rate for it: the code stays as it was
  }
  BitsPerSample = static_cast<uint8_t>(r.BitsPerSample);
  // Only 8-bit PCM is marked as 8-bit; every compressed format counts as 16-bit.
  Is16Bit = SoundFormat != SWF_SOUND_PCM || BitsPerSample != 8;
  Stereo = r.Channels == 2;
  DataOffset = static_cast<int32_t>(r.DataOffset);
  DataSize = static_cast<int32_t>(r.DataSize);
  // The whole data size stands until FillStreamHead sets the per-frame size for PCM.
  BlockBytes = DataSize;
  SampleCount = static_cast<int32_t>(r.SampleCount);
}

// Only a TFlashSound source copies these fields; the reader, the file name and the stream counters
// are not copied here, so the copy has no source data of its own.
void TFlashSound::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  auto* s = dynamic_cast<const TFlashSound*>(&source);
  if (!s) return;
  BlockBytes = s->BlockBytes;
  DataSize = s->DataSize;
  DataOffset = s->DataOffset;
  Loop = s->Loop;
  BitsPerSample = s->BitsPerSample;
  Duration = s->Duration;
  SamplesPerMP3Frame = s->SamplesPerMP3Frame;
  MP3FrameSize = s->MP3FrameSize;
  MP3FrameCount = s->MP3FrameCount;
  MP3BitRate = s->MP3BitRate;
  SamplesPerFrame = s->SamplesPerFrame;
  SampleCount = s->SampleCount;
  SampleRate = s->SampleRate;
  SoundFormat = s->SoundFormat;
  RateCode = s->RateCode;
  StartFrame = s->StartFrame;
  Stereo = s->Stereo;
  Is16Bit = s->Is16Bit;
  adpcmBits_ = s->adpcmBits_;
  SeekSamples = s->SeekSamples;
  SeekAcc = s->SeekAcc;
}

uint8_t TFlashSound::RequiredVersion() const {
  switch (SoundFormat) {
    case 2:
    case 3:
      return 4;
    case 5:
      return 8;
    case 6:
      return 6;
    default:
      return 1;
  }
}

// Uncompressed PCM with ADPCM bits set is announced as ADPCM, because WritePCMBlock receives those
// bits.
uint8_t TFlashSound::WrittenFormat() const {
  return SoundFormat == SWF_SOUND_PCM && adpcmBits_ != 0 ? SWF_SOUND_ADPCM : SoundFormat;
}

bool TFlashSound::WrittenSize() const {
  return SoundFormat != SWF_SOUND_PCM || adpcmBits_ != 0 ? true : Is16Bit;
}

void TFlashSound::WriteTo(TBitsEngine& be) {
  TSWFDefineSound tag;
  tag.SoundId = GetCharacterId();
  tag.SoundFormat = WrittenFormat();
  tag.SoundRate = RateCode;
  tag.SoundSize = WrittenSize();
  tag.SoundType = Stereo;
  tag.SoundSampleCount = static_cast<uint32_t>(SampleCount);
  tag.SeekSamples = SeekSamples;
  tag.OnDataWrite = [this](TSWFDataObject& t, TBitsEngine& e) { WriteSoundData(t, e); };
  tag.WriteTo(be);
}

// ---------------------------------------------------------------- stream

void TFlashSound::FillStreamHead(TSWFSoundStreamHead& head, float frameRate) {
  head.StreamSoundCompression = WrittenFormat();
  head.StreamSoundRate = RateCode;
  head.StreamSoundSize = WrittenSize();
  head.StreamSoundType = Stereo;
  // Whole samples per movie frame: 22050 Hz at 12 fps gives trunc(1837.5) = 1837; a frame rate of
  // zero gives 0, and the count is clamped to 16 bits.
  const double perFrame = frameRate > 0 ? std::trunc(double(SampleRate) / frameRate) : 0;
  SamplesPerFrame = static_cast<uint16_t>(std::clamp(perFrame, 0.0, 65535.0));
  head.StreamSoundSampleCount = SamplesPerFrame;
  head.PlaybackSoundRate = head.StreamSoundRate;
  head.PlaybackSoundSize = head.StreamSoundSize;
  head.PlaybackSoundType = head.StreamSoundType;
  if (SoundFormat == SWF_SOUND_MP3) head.LatencySeek = 0;

  SamplesWritten = 0;
  MP3FrameIndex = 0;
  SeekAcc = SeekSamples;
  BlockCount = 0;
  // For PCM every block carries one frame's samples: 1837 stereo 16-bit samples give 1837 * 2 * 2
  // = 7348 bytes.
  if (SoundFormat == SWF_SOUND_PCM)
    BlockBytes = SamplesPerFrame * (1 + int32_t(Stereo)) * (1 + int32_t(Is16Bit));

  // Every build streams the sound from its start: the reader goes back to
  // the data start, and a sample count cleared by an MP3 stream that ran out
  // in an earlier build comes back.
  if (savedSampleCount_ >= 0) {
    SampleCount = savedSampleCount_;
    savedSampleCount_ = -1;
  }
  if (reader_ && reader_->Stream()) {
    reader_->Stream()->SetPosition(reader_->DataOffset);
    reader_->ReadPos = static_cast<int32_t>(reader_->DataOffset);
    reader_->CarrySamples = 0;
    reader_->PCMBuffer().Clear();
  }
  // Counts the MP3 frames the file can still supply; a looping stream ignores the count, and a
  // missing or mismatched source gives 0.
  mp3FramesLeft_ = SoundFormat == SWF_SOUND_MP3 && HasSourceData()
                       ? std::max<int32_t>(reader_->MPEG().AudioFrameCount, 0)
                       : 0;
  mp3Looping_ = Loop && mp3FramesLeft_ > 0;
}

bool TFlashSound::HasSourceData() const {
  if (!reader_ || !reader_->Stream()) return false;
  switch (SoundFormat) {
    case SWF_SOUND_PCM:
    case SWF_SOUND_PCM_LE:
      return reader_->FormatTag == WAVE_FORMAT_PCM;
    case SWF_SOUND_ADPCM:
      return reader_->FormatTag == WAVE_FORMAT_ADPCM;
    case SWF_SOUND_MP3:
      return reader_->FormatTag == WAVE_FORMAT_MPEGLAYER3 ||
             reader_->FormatTag == WAVE_FORMAT_MP3_FILE;
    default:
      return false;
  }
}

bool TFlashSound::HasStreamData() {
  if (!HasSourceData() || reader_->DataSize == 0) return false;
  if (Loop) return true;
  TWaveReader& r = *reader_;
  const int64_t end = int64_t(r.DataOffset) + r.DataSize;
  if (SoundFormat == SWF_SOUND_ADPCM)
    return r.ReadPos < end || r.PCMBuffer().Size() > 0;  // decoded samples still to come
  return r.Stream()->Position() < end;
}

void TFlashSound::WriteStreamBlock(TBitsEngine& be) {
  switch (SoundFormat) {
    case SWF_SOUND_PCM:
    case SWF_SOUND_ADPCM:
      if (HasStreamData()) {
        TSWFSoundStreamBlock block;
        block.OnDataWrite = [this](TSWFDataObject& t, TBitsEngine& e) { WriteSoundData(t, e); };
        block.WriteTo(be);
      }
      break;
    case SWF_SOUND_MP3:
      WriteMP3StreamBlock(be);
      break;
    default:
      break;  // no stream blocks for other formats
  }
}

void TFlashSound::WriteMP3StreamBlock(TBitsEngine& be) {
  const int32_t s = SamplesPerMP3Frame;
  // The first block always carries at least one MP3 frame when the drift allows it, and it reports
  // the initial seek instead of a computed one.
  const bool first = BlockCount == 0;
  // As many whole MP3 frames as keep the announced samples within one MP3
  // frame of the movie's clock.
  if (s == 0 || std::abs(SeekAcc) > s) {
    BlockFrames = 0;
  } else {
    // With 1837 samples per movie frame, 1152 per MP3 frame and SeekAcc 0, the first block takes
    // one frame (1152 samples); SeekAcc then becomes 1837 - 1152 = 685, and the next block takes
    // (1837 + 685) / 1152 = 2 frames.
    BlockFrames = (SamplesPerFrame + SeekAcc) / s;
    if (first) BlockFrames = std::max<int32_t>(BlockFrames, 1);
  }
  // Without looping a block never announces frames the file no longer has.
  if (!mp3Looping_) BlockFrames = std::min(BlockFrames, mp3FramesLeft_);
  ++BlockCount;
  BlockSamples = static_cast<uint16_t>(BlockFrames * s);

  if (first) {
    SeekAcc = SeekSamples;
  } else {
    // The seek written into this block is how far the samples already written lag the frames
    // before it: with the numbers above, the second block writes 1837 - 1152 = 685.
    SeekAcc = static_cast<int32_t>(int64_t(BlockCount - 1) * SamplesPerFrame - SamplesWritten);
  }
  // The stream counts as exhausted when MP3 frames have no sample count, when drift exceeds one
  // MP3 frame, or when a non-looping file has no frames left; the sample count is saved once so
  // the next FillStreamHead can restore it.
  const bool ranOut =
      s == 0 || (!first && std::abs(SeekAcc) > s) || (!mp3Looping_ && mp3FramesLeft_ <= 0);
  if (ranOut) {
    if (SampleCount != 0 && savedSampleCount_ < 0) savedSampleCount_ = SampleCount;
    SampleCount = 0;
    SeekAcc = 0;
    BlockFrames = 0;
    BlockSamples = 0;
  }

  // With no samples the block is written by hand with an empty body instead of calling back into
  // WriteSoundData.
  if (SampleCount == 0) {
    be.WriteUI16(kStreamBlockLongHeader);
    be.WriteUI32(4);
    be.WriteUI32(0);
  } else {
    TSWFSoundStreamBlock block;
    block.OnDataWrite = [this](TSWFDataObject& t, TBitsEngine& e) { WriteSoundData(t, e); };
    block.WriteTo(be);
    // Frames are deducted only after they were written, and never while looping.
    if (!mp3Looping_) mp3FramesLeft_ -= BlockFrames;
  }

  SamplesWritten += BlockSamples;
  // Recomputes the drift for the next block: after two blocks 2 * 1837 - 3456 = 218 samples are
  // still owed.
  SeekAcc = static_cast<int32_t>(int64_t(BlockCount) * SamplesPerFrame - SamplesWritten);
}

// ---------------------------------------------------------------- data

void TFlashSound::CopyData(TBitsEngine& be, int64_t count) {
  // Copies in 16 KiB chunks; when the stream ends early, fewer than count bytes are written and
  // the tag body is shorter than the data size.
  TStream& src = *reader_->Stream();
  uint8_t buf[16384];
  while (count > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(count, sizeof buf));
    std::size_t got = src.Read(buf, want);
    if (got == 0) break;  // the file ends before the data does
    be.WriteBytes(buf, got);
    count -= static_cast<int64_t>(got);
  }
}

void TFlashSound::WriteSoundData(TSWFDataObject& tag, TBitsEngine& be) {
  // MP3 stream blocks write the sample count and seek, then the frames; MP3FrameIndex carries the
  // reader's frame position from one block to the next.
  if (tag.TagCode == tag::SoundStreamBlock) {
    if (SoundFormat == SWF_SOUND_MP3) {
      be.WriteUI16(BlockSamples);
      be.WriteUI16(static_cast<uint16_t>(SeekAcc));
      if (BlockFrames > 0)
        MP3FrameIndex = Reader().WriteMP3Frames(be, MP3FrameIndex, mp3Looping_, BlockFrames);
      return;
    }
    if (!HasSourceData()) return;
    // PCM blocks are sized by BlockBytes from FillStreamHead, ADPCM blocks by the samples per
    // frame.
    if (SoundFormat == SWF_SOUND_PCM)
      reader_->WritePCMBlock(be, BlockBytes, adpcmBits_, Loop);
    else if (SoundFormat == SWF_SOUND_ADPCM)
      reader_->WriteMSADPCMStreamBlock(be, SamplesPerFrame, adpcmBits_, Loop);
    return;
  }

  // The event sound's DefineSound: the whole sound.
  if (!HasSourceData()) return;
  TWaveReader& r = *reader_;
  switch (SoundFormat) {
    case SWF_SOUND_ADPCM:
      r.WriteMSADPCMAsADPCM(be, adpcmBits_);
      break;
    case SWF_SOUND_MP3:
      // The MP3 frames as stored, a VBR header frame included.
      r.Stream()->SetPosition(DataOffset);
      CopyData(be, std::max<int32_t>(DataSize, 0));
      break;
    case SWF_SOUND_PCM:
    case SWF_SOUND_PCM_LE:
      // Format 3 announces uncompressed samples, so they go out raw.
      r.Stream()->SetPosition(DataOffset);
      r.WritePCMBlock(be, DataSize, SoundFormat == SWF_SOUND_PCM_LE ? 0 : adpcmBits_, false);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- music

bool IsSWFSoundRate(uint32_t rate) {
  // Both 5512 and 5513 are accepted for the lowest rate.
  return rate == 5512 || rate == 5513 || rate == 11025 || rate == 22050 || rate == 44100;
}

std::string SWFSoundRatesText() {
  return "5512, 11025, 22050 or 44100 Hz";
}

void CheckSWFSoundRate(const std::string& fileName, uint32_t rate) {
  if (IsSWFSoundRate(rate)) return;
  throw EFlashError("The sound file \"" + fileName + "\" has a sample rate of " +
                    std::to_string(rate) + " Hz; Flash movies play sound at " +
                    SWFSoundRatesText() + " only");
}

// The extension is compared in upper case, so ".wav" and ".Mp3" also pass; the reader is only
// built after both checks.
TFlashSound& SetMovieMusic(TFlashMovie& movie, const std::string& fileName) {
  const std::string quoted = "\"" + fileName + "\"";
  if (!FileExists(fileName)) throw EFlashError("The sound file " + quoted + " does not exist");
  const std::string ext = UpperCase(ExtractFileExt(fileName));
  if (ext != ".WAV" && ext != ".MP3")
    throw EFlashError("The sound file " + quoted + " is not a WAV or MP3 file");

  return SetMovieMusicReader(movie, fileName, std::make_unique<TWaveReader>(fileName));
}

// Each refusal throws, so the movie's stream sound is touched only after every check passes; a
// music sound always loops.
TFlashSound& SetMovieMusicReader(TFlashMovie& movie, const std::string& name,
                                 std::unique_ptr<TWaveReader> reader) {
  if (!reader) throw EFlashError("The sound file \"" + name + "\" holds no sound data");
  const std::string quoted = "\"" + name + "\"";
  const TWaveReader& r = *reader;
  auto refuse = [&](const std::string& why) {
    throw EFlashError("The sound file " + quoted + " " + why);
  };
  switch (r.FormatTag) {
    case WAVE_FORMAT_PCM:
      if (r.BitsPerSample != 8 && r.BitsPerSample != 16)
        refuse("has " + std::to_string(r.BitsPerSample) +
               "-bit samples; Flash movies take 8- or 16-bit samples only");
      break;
    case WAVE_FORMAT_ADPCM:
      break;
    case WAVE_FORMAT_MPEGLAYER3:
    case WAVE_FORMAT_MP3_FILE:
      // An MP3 needs at least one audio frame, and its first frame must be Layer III.
      if (reader->MPEG().AudioFrameCount <= 0) refuse("holds no MPEG audio frames");
      if (reader->MPEG().FirstFrame.LayerID != MPEG_LAYER_III)
        refuse("is not MPEG Layer III (MP3) audio");
      break;
    case 0:
      refuse("holds no sound data");
      break;
    default:
      refuse("holds sound in a format Flash movies cannot play (WAV format tag " +
             std::to_string(r.FormatTag) + ")");
  }
  if (r.Channels != 1 && r.Channels != 2)
    refuse("has " + std::to_string(r.Channels) + " channels; Flash movies play mono or stereo");
  if (!r.Stream() || r.DataSize == 0) refuse("holds no sound data");
  CheckSWFSoundRate(name, r.SampleRate);

  // The movie's one stream sound is reused, and its previous reader is replaced by this one.
  TFlashSound& sound = movie.StreamSound();
  sound.FileName = name;
  sound.SetReader(std::move(reader));
  sound.TakeReaderParams();
  sound.Loop = true;
  return sound;
}

// A missing memory stream leaves the reader unopened, and the checks in SetMovieMusicReader then
// judge that empty reader.
TFlashSound& SetMovieMusicMP3(TFlashMovie& movie, const std::string& name,
                              std::unique_ptr<TMemoryStream> mp3) {
  auto reader = std::make_unique<TWaveReader>();
  reader->FileName = name;
  if (mp3) reader->OpenMP3(std::move(mp3));
  return SetMovieMusicReader(movie, name, std::move(reader));
}
