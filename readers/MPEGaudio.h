// MPEG audio analysis: ID3 tags at both ends of an MP3 file, the first audio
// frame (confirmed by the header that follows it), the Xing / Info / VBRI
// headers encoders put into that frame, and a walk over every frame.
//
// Frame headers, bit-rate and sample-rate tables follow ISO/IEC 11172-3 and
// 13818-3 with the MPEG 2.5 extension; tags follow ID3v1 (with the 1.1 track
// byte) and ID3v2.3. Everything is read through a TStream the caller opens;
// nothing here keeps a file open. Damaged input never reads outside a buffer:
// sizes and offsets are checked against the stream, and a file without frames
// ends with FirstFrame.Found false and Duration 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"

// Values of the header's version field.
constexpr uint8_t MPEG_VERSION_2_5 = 0;
constexpr uint8_t MPEG_VERSION_UNKNOWN = 1;
constexpr uint8_t MPEG_VERSION_2 = 2;
constexpr uint8_t MPEG_VERSION_1 = 3;
// Values of the header's layer field.
constexpr uint8_t MPEG_LAYER_UNKNOWN = 0;
constexpr uint8_t MPEG_LAYER_III = 1;
constexpr uint8_t MPEG_LAYER_II = 2;
constexpr uint8_t MPEG_LAYER_I = 3;
// Values of the header's channel mode field.
constexpr uint8_t MPEG_CM_STEREO = 0;
constexpr uint8_t MPEG_CM_JOINT_STEREO = 1;
constexpr uint8_t MPEG_CM_DUAL_CHANNEL = 2;
constexpr uint8_t MPEG_CM_MONO = 3;
constexpr uint8_t MPEG_CM_UNKNOWN = 4;

// Bytes searched for the first frame, and the last start position tried in
// them (room is left for the longest frame, 1728 bytes plus padding).
constexpr std::size_t MPEG_SEARCH_BUFFER = 3458;
constexpr std::size_t MPEG_SEARCH_LAST_START = 1729;

// One frame found by the frame walk.
struct TMP3FrameInfo {
  int32_t Position = 0;  // absolute position of the frame's first header byte
  uint16_t Size = 0;     // frame length in bytes
  bool IsAudio = true;   // false for a frame carrying an encoder or VBR mark
  uint8_t Header[4] = {0, 0, 0, 0};
};

// A decoded frame header (and, for the first frame, where it was found).
struct TFrameData {
  bool Found = false;
  int32_t Position = 0;  // offset from the end of the ID3v2 tag
  uint16_t Size = 0;
  bool Empty = false;  // the six bytes after the header are all zero
  uint8_t Header[4] = {0, 0, 0, 0};
  uint8_t VersionID = 0;
  uint8_t LayerID = 0;
  bool ProtectionBit = false;  // true when a CRC follows the header
  uint16_t BitRateID = 0;
  uint16_t SampleRateID = 0;
  bool PaddingBit = false;
  bool PrivateBit = false;
  uint8_t ModeID = 0;
  uint8_t ModeExtensionID = 0;
  bool CopyrightBit = false;
  bool OriginalBit = false;
  uint8_t EmphasisID = 0;

  // Clears the record and sets the "unknown" values of the fields.
  void Reset();
};

// A VBR header of the first frame.
struct TVBRData {
  bool Found = false;
  std::string ID;  // "Xing", "Info" or "VBRI"; empty when none
  int32_t Frames = 0;
  int32_t Bytes = 0;
  uint8_t Scale = 0;
  std::string VendorID;  // 8 bytes, Xing headers only
};

// ---- frame header arithmetic

// True when the four bytes form a frame header this analyser accepts.
bool IsFrameHeader(const uint8_t* h);
// Splits a header into its fields (Found, Position, Size and Empty untouched).
void DecodeHeader(const uint8_t* h, TFrameData& frame);
// Bit rate in kbit/s, 0 for the free, bad and reserved indices.
uint16_t GetBitRate(const TFrameData& frame);
// Sample rate in Hz, 0 for the reserved index.
uint32_t GetSampleRate(const TFrameData& frame);
// 48, 144, 24 or 72 (bytes per kbit/s per kHz), 0 for an unknown layer.
uint16_t GetCoefficient(const TFrameData& frame);
// Bytes the padding bit adds: 0, 1, or 4 for Layer I.
uint16_t GetPaddingSize(const TFrameData& frame);
// Frame length in bytes; 0 when the header's rates are not known.
uint16_t GetFrameLength(const TFrameData& frame);
// Samples one frame carries: 384, 1152 or 576; 0 for an unknown layer.
uint16_t GetSamplesPerFrame(const TFrameData& frame);
// Offset of a VBR header from the frame start (header plus side information).
std::size_t GetVBRDeviation(const TFrameData& frame);

// Searches a buffer for the first header followed by a second valid header
// at the computed frame length; fills frame and vbr. Returns frame.Found.
bool FindFrame(const uint8_t* data, std::size_t size, TFrameData& frame, TVBRData& vbr);

// ---- ID3 tags

class TID3v1 {
 public:
  TID3v1() { ResetData(); }

  bool Exists = false;
  uint8_t VersionID = 1;  // 1 for ID3v1.0, 2 for ID3v1.1
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Year;
  std::string Comment;
  uint8_t Track = 0;
  uint8_t GenreID = 255;
  uint32_t Size = 0;  // 128 when a tag exists

  void ResetData();
  // Looks at the last 128 bytes of the stream.
  bool ReadFromFile(TStream& stream);
};

class TID3v2 {
 public:
  TID3v2() { ResetData(); }

  bool Exists = false;
  uint8_t VersionID = 0;  // the major version
  uint32_t Size = 0;      // whole tag including its 10-byte header
  std::string Title;
  std::string Artist;
  std::string Album;
  int32_t Track = 0;
  std::string Year;
  std::string Genre;
  std::string Comment;

  void ResetData();
  // Looks at the start of the stream.
  bool ReadFromFile(TStream& stream);
};

// ---- the analyser

class TMPEGaudio {
 public:
  TMPEGaudio();

  std::vector<TMP3FrameInfo> Frames;  // filled by the frame walk
  int32_t FileLength = 0;
  bool WaveHeader = false;
  TVBRData VBR;
  TFrameData FirstFrame;
  std::unique_ptr<TID3v1> ID3v1;
  std::unique_ptr<TID3v2> ID3v2;
  int32_t AudioFrameCount = 0;

  void ResetData();
  // Analyses the whole stream; false only when a tag reader failed.
  bool ReadFromFile(TStream& stream);

  // The i-th frame of the walk; throws EFlashError outside the list.
  const TMP3FrameInfo& Frame(int32_t i) const;
  int32_t FrameCount() const;
  uint32_t SampleRate() const;
  uint16_t BitRate() const;
  double Duration() const;

 private:
  void WalkFrames(TStream& stream);
};
