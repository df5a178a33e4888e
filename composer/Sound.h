// The composer's sound. One object serves either as an event sound (a
// character in the movie's object list that writes one DefineSound tag with
// the whole sound) or as the movie's stream sound (it fills the
// SoundStreamHead2 tag the movie writes before the first frame, then writes
// one SoundStreamBlock per ShowFrame so that the sound plays in step with
// the frames). The data comes from a TWaveReader over a WAV or MP3 file (or
// MP3 data held in memory); the sound decides the SWF sound format, cuts the
// data into per-frame pieces and keeps MP3 blocks in step with the frame rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "composer/FlashObject.h"
#include "readers/SoundReader.h"
#include "swf/SoundTags.h"

// SWF sound format codes this sound deals in.
constexpr uint8_t SWF_SOUND_PCM = 0;
constexpr uint8_t SWF_SOUND_ADPCM = 1;
constexpr uint8_t SWF_SOUND_MP3 = 2;
constexpr uint8_t SWF_SOUND_PCM_LE = 3;

class TFlashSound : public TFlashIDObject {
 public:
  // Stores the movie and the file name; a file that exists is loaded at once
  // (an absent one leaves the sound without parameters or data).
  TFlashSound(TFlashMovie* movie, const std::string& fileName = "");
  ~TFlashSound() override;

  int32_t BlockBytes = 0;  // PCM bytes per stream block (uncompressed source)
  int32_t DataSize = 0;    // bytes of audio data in the file
  int32_t DataOffset = 0;  // file offset of the audio data
  bool Loop = false;       // stream blocks continue from the data start when it runs out
  uint8_t BitsPerSample = 0;
  double Duration = 0;  // seconds
  uint16_t SamplesPerMP3Frame = 0, MP3FrameSize = 0, MP3FrameCount = 0, MP3BitRate = 0;
  int32_t MP3FrameIndex = 0;            // next MP3 frame for a stream block
  uint16_t SamplesPerFrame = 0;         // samples per movie frame
  int32_t SampleCount = 0;              // samples per channel; 0 once an MP3 stream has run out
  uint16_t SampleRate = 0;              // Hz (low 16 bits of the reader's rate)
  uint8_t SoundFormat = SWF_SOUND_PCM;  // of the source: 0 PCM, 1 ADPCM (Microsoft), 2 MP3
  uint8_t RateCode = 0;                 // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
  uint16_t StartFrame = 0;              // the movie streams the sound once it has this many frames
  bool Stereo = false;
  bool Is16Bit = false;
  int16_t SeekSamples = 0;     // MP3 samples to skip at the start
  int32_t SamplesWritten = 0;  // samples announced by the MP3 stream blocks so far
  int32_t SeekAcc = 0;         // MP3 seek value of the next stream block
  uint16_t BlockSamples = 0;   // sample count of the current MP3 stream block
  int32_t BlockFrames = 0;     // MP3 frames in the current stream block
  uint16_t BlockCount = 0;     // stream blocks written
  std::string FileName;

  // 0 (PCM written uncompressed) or 2..5 bits per ADPCM code.
  uint8_t ADPCMBits() const { return adpcmBits_; }
  // 5 above 5, 0 for 1, otherwise n.
  void SetADPCMBits(uint8_t n);
  // The reader, created empty on first request when no file was loaded.
  TWaveReader& Reader();
  // Frees the previous reader and keeps this one.
  void SetReader(std::unique_ptr<TWaveReader> reader);
  // FileName = fileName, a new reader for the file, its parameters taken.
  // Errors of the file (unreadable, damaged) pass to the caller.
  void LoadFromFile(const std::string& fileName);
  // Copies the reader's parameters into the sound.
  void TakeReaderParams();

  // Every parameter; the reader, the file name and the stream position
  // (MP3 frame index, samples written, current block) stay this sound's own.
  void Assign(const TBasedSWFObject& source) override;
  // 4 for formats 2 and 3, 8 for 5, 6 for 6, otherwise 1.
  uint8_t RequiredVersion() const override;
  // The event sound: one DefineSound tag with the whole sound.
  void WriteTo(TBitsEngine& be) override;
  bool IsMovableResource() const override { return true; }

  // ---- stream sound
  // Fills the stream head for a movie running at frameRate frames per second
  // and starts the stream from the beginning of the data. Call it before the
  // first block of every build.
  void FillStreamHead(TSWFSoundStreamHead& head, float frameRate);
  // Writes the stream block of one movie frame, or nothing when a PCM or
  // ADPCM stream without Loop has used up its data (or the sound has none).
  // An MP3 stream without Loop that has written all its audio frames writes
  // empty blocks.
  void WriteStreamBlock(TBitsEngine& be);
  // Writes the data of a DefineSound or SoundStreamBlock tag this sound made.
  void WriteSoundData(TSWFDataObject& tag, TBitsEngine& be);

  // SWF format code the sound is written in: PCM goes out as ADPCM unless
  // ADPCMBits is 0.
  uint8_t WrittenFormat() const;
  // 16-bit flag written with the format: always set for compressed data.
  bool WrittenSize() const;

 private:
  void WriteMP3StreamBlock(TBitsEngine& be);
  // True when the reader has an open data stream in the sound's format.
  bool HasSourceData() const;
  // True while a PCM or Microsoft ADPCM stream still has data to write.
  bool HasStreamData();
  // Copies count bytes from the reader's stream at its position (as far as
  // the file holds them).
  void CopyData(TBitsEngine& be, int64_t count);

  uint8_t adpcmBits_ = 4;
  std::unique_ptr<TWaveReader> reader_;
  // Audio frames of an MP3 stream not yet written (counted without looping).
  int32_t mp3FramesLeft_ = 0;
  // Loop set and the file has an audio frame to come round to.
  bool mp3Looping_ = false;
  // SampleCount before an MP3 stream ran out (-1: it has not); the next
  // stream head brings it back.
  int32_t savedSampleCount_ = -1;
};

// ---- helpers for a movie's music

// True for the sample rates SWF sound plays at: 5512 (or 5513), 11025,
// 22050 and 44100 Hz.
bool IsSWFSoundRate(uint32_t rate);
// The rates SWF sound plays at, as text for messages.
std::string SWFSoundRatesText();
// Throws EFlashError naming the file, its rate and the rates that work
// unless rate is one SWF sound plays at.
void CheckSWFSoundRate(const std::string& fileName, uint32_t rate);

// Makes fileName (WAV or MP3) the movie's stream sound, looping until the
// movie's last frame. Refuses, with an EFlashError naming the file, a file
// that does not exist or cannot be read, one that holds no sound the movie
// can carry (8- or 16-bit PCM, Microsoft ADPCM or MP3, one or two channels),
// and one whose sample rate SWF does not play.
TFlashSound& SetMovieMusic(TFlashMovie& movie, const std::string& fileName);
// The same checks and the same result for a sound the caller has opened: a
// reader over a file opened in its own way, or over data held in memory.
// name stands for the sound in messages and becomes the sound's FileName.
TFlashSound& SetMovieMusicReader(TFlashMovie& movie, const std::string& name,
                                 std::unique_ptr<TWaveReader> reader);
// Makes MP3 data held in memory (laid out as an MP3 file: frames, with or
// without tags) the movie's looping stream sound; the sound keeps the data.
// name stands for it in messages.
TFlashSound& SetMovieMusicMP3(TFlashMovie& movie, const std::string& name,
                              std::unique_ptr<TMemoryStream> mp3);
