// The sound reader: turns a WAV or MP3 file into the bytes SWF sound tags
// carry.
//
// TWaveReader accepts WAV files (uncompressed PCM, Microsoft ADPCM, or an
// MPEG stream inside a WAV) and MP3 files, reports the sound's parameters and
// writes sound data into a tag body through a TBitsEngine in four ways: raw
// PCM, PCM coded as SWF ADPCM, Microsoft ADPCM recoded as SWF ADPCM, and MP3
// frames copied whole.
//
// SWF ADPCM, as the SWF file format defines it: a 2-bit code size (bits per
// code minus 2), then packets of 4096 sample frames; each packet opens per
// channel with the raw first sample (SB[16]) and the step index (UB[6]),
// followed by 4095 codes of 2 to 5 bits per channel. Microsoft ADPCM blocks
// are decoded to 16-bit samples first and then coded the same way.
//
// Damaged files never make the reader read outside a buffer or the file:
// sizes come from the RIFF chunk reader, which cuts them at the end of the
// file; impossible Microsoft ADPCM formats are refused with an error that
// names the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output/BitsEngine.h"
#include "platform/Streams.h"
#include "readers/MPEGaudio.h"

// WAV format tags (and the tag this reader gives MP3 files).
constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_MPEG = 0x0050;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
constexpr uint16_t WAVE_FORMAT_MP3_FILE = 0x0150;

// Sample frames in one SWF ADPCM packet.
constexpr int ADPCM_PACKET_SAMPLES = 4096;

// The Microsoft ADPCM format chunk as stored in the file (50 bytes).
struct TADPCMFormat {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
  int16_t SamplesPerBlock = 0;
  uint16_t NumCoef = 0;
  int16_t Coef[7][2] = {};
};

// Bits per SWF ADPCM code for a requested value: 5 above 5, 0 (no ADPCM,
// uncompressed PCM) for 1, otherwise the value itself (0, 2, 3, 4, 5).
uint8_t NormalizeADPCMBits(uint8_t n);

class TWaveReader {
 public:
  // Opens the file by its extension: ".MP3" and ".WAV" (in any case) are
  // read; any other extension, or an empty name, leaves the reader empty.
  // Errors of the file stream (missing file, ...) pass to the caller.
  explicit TWaveReader(const std::string& fileName = "");
  ~TWaveReader();
  TWaveReader(const TWaveReader&) = delete;
  TWaveReader& operator=(const TWaveReader&) = delete;

  // ---- owned objects
  // The MPEG analysis; created empty on first request for non-MPEG sounds.
  TMPEGaudio& MPEG();
  void SetMPEG(std::unique_ptr<TMPEGaudio> mpeg);
  // The open sound data, positioned in the audio data; null when the reader
  // has no data (empty reader, unknown format, file without a WAVE form).
  TStream* Stream() const { return stream_.get(); }
  void SetStream(std::unique_ptr<TStream> stream);
  // Decoded 16-bit samples waiting to be coded.
  TMemoryStream& PCMBuffer() { return *pcmBuffer_; }

  // ---- parameters
  double Duration = 0;  // seconds
  std::string FileName;
  TADPCMFormat ADPCMFormat;
  int32_t ReadPos = 0;       // file position of the next Microsoft ADPCM block
  int32_t CarrySamples = 0;  // sample frames in PCMBuffer for the next block
  uint16_t FormatTag = 0;    // WAVE_FORMAT_..., WAVE_FORMAT_MP3_FILE for MP3
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BitsPerSample = 0;
  uint32_t SampleCount = 0;  // samples per channel
  uint32_t FormatOffset = 0, FormatSize = 0;
  uint32_t DataOffset = 0, DataSize = 0;
  uint16_t SamplesPerMP3Frame = 0;
  uint16_t MP3FrameSize = 0;
  uint16_t MP3FrameCount = 0;
  uint16_t MP3BitRate = 0;  // kbit/s

  // ---- opening from a stream (the constructor uses these for files)
  // Takes a WAV file's stream: parses the chunks and keeps the stream for
  // PCM, Microsoft ADPCM and MPEG data, positioned at DataOffset.
  void OpenWave(std::unique_ptr<TStream> stream);
  // Takes an MP3 file's stream and analyses it.
  void OpenMP3(std::unique_ptr<TStream> stream);

  // Opens FileName for reading, runs ReadMPEGStream on it and closes it.
  void ReadMPEGInfo(bool asFile);
  // Analyses MPEG audio. With asFile the whole stream is the MP3 file and the
  // data offset and size come from the analysis; without it (MPEG in a WAV)
  // the data chunk's values stay.
  void ReadMPEGStream(TStream& stream, bool asFile);

  // ---- writing sound data
  // count bytes of PCM from Stream's position: raw (codeBits 0) or as one SWF
  // ADPCM block with its own code-size field. Past the end of the data the
  // block continues from the data start (loop) or with silence.
  void WritePCMBlock(TBitsEngine& be, int32_t count, uint8_t codeBits, bool loop);
  // The whole Microsoft ADPCM data as one SWF ADPCM run (event sound).
  void WriteMSADPCMAsADPCM(TBitsEngine& be, uint8_t codeBits);
  // One stream block of `wanted` sample frames of Microsoft ADPCM data as
  // SWF ADPCM; samples decoded beyond it are kept for the next block.
  void WriteMSADPCMStreamBlock(TBitsEngine& be, int32_t wanted, uint8_t codeBits, bool loop);
  // Copies `count` audio frames starting at frame `index` (VBR and encoder
  // frames are skipped); returns the next frame index. Without loop, or when
  // the file holds no audio frame, missing frames are written as
  // MP3FrameSize zero bytes each.
  int32_t WriteMP3Frames(TBitsEngine& be, int32_t index, bool loop, int32_t count);
  // Decodes one Microsoft ADPCM block of `size` bytes into PCMBuffer; every
  // time PCMBuffer holds a packet's worth of sample frames they are coded
  // (cont as given for the first, then set) and PCMBuffer is emptied.
  // Returns the number of packets written.
  int DecodeMSADPCMBlock(TBitsEngine& be, const uint8_t* block, std::size_t size, bool cont,
                         uint8_t codeBits);

  // Codes PCM samples read from src as SWF ADPCM: `count` bytes of 16-bit
  // signed little-endian or 8-bit unsigned samples, interleaved left/right
  // for stereo. codeBits is held to 2..5. Unless cont, the 2-bit code size is
  // written first; with alignAtEnd the bit run is padded to a byte at the
  // end. Bytes src does not hold are taken as silence.
  static void EncodeADPCM(TBitsEngine& be, TStream& src, int64_t count, uint8_t codeBits,
                          bool is16Bit, bool stereo, bool cont, bool alignAtEnd);

 private:
  void ReadWaveParams(TStream& stream);
  // Decodes one block into buffer; with codePackets every full packet's
  // worth of samples is coded at once and removed from buffer.
  int DecodeBlock(TBitsEngine& be, TMemoryStream& buffer, const uint8_t* block, std::size_t size,
                  bool cont, uint8_t codeBits, bool codePackets);
  uint8_t MSADPCMCodeBits(uint8_t codeBits) const;
  uint32_t DataEnd() const { return DataOffset + DataSize; }

  std::unique_ptr<TMPEGaudio> mpeg_;
  std::unique_ptr<TStream> stream_;
  std::unique_ptr<TMemoryStream> pcmBuffer_;
};
