// Sound fixtures made in the tests themselves: MPEG audio frames (valid
// headers with filler payload), Xing/Info/VBRI frames, ID3 tags, WAV files
// (PCM and Microsoft ADPCM), tones, a reference SWF ADPCM decoder and a
// temporary-file helper.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "readers/MPEGaudio.h"

namespace sound_fixtures {

inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
inline void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void PutBE32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
inline void SetBE32(Bytes& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A frame header: version field (3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5), layer
// field (1 Layer III, 2 Layer II, 3 Layer I), bit-rate and sample-rate
// indices, padding and channel mode; no CRC.
inline Bytes Header(int version, int layer, int rateIndex, int srIndex, bool padding = false,
                    int mode = 1) {
  return {0xFF, uint8_t(0xE0 | (version << 3) | (layer << 1) | 1),
          uint8_t((rateIndex << 4) | (srIndex << 2) | (padding ? 2 : 0)), uint8_t(mode << 6)};
}

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, joint stereo: 417 bytes a frame.
inline Bytes CbrHeader(bool padding = false) {
  return Header(3, 1, 9, 0, padding);
}

inline uint16_t LengthOf(const Bytes& header) {
  TFrameData f;
  f.Reset();
  DecodeHeader(header.data(), f);
  return GetFrameLength(f);
}

// A whole frame: header then filler bytes.
inline Bytes Frame(const Bytes& header, uint8_t fill = 0x55) {
  Bytes out = header;
  out.resize(LengthOf(header), fill);
  return out;
}

// count frames of one header, filler byte 1, 2, 3, ... per frame.
inline Bytes Frames(const Bytes& header, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) Append(out, Frame(header, uint8_t(i + 1)));
  return out;
}

// A Xing (or Info) frame of the CBR header: the VBR header at byte 36 with
// all four flags, frame and byte counts, a 100-byte TOC, quality and the
// encoder string.
inline Bytes XingFrame(uint32_t frames, uint32_t bytes, const char* id = "Xing",
                       uint32_t flags = 0x0F) {
  Bytes out = CbrHeader();
  out.resize(36, 0);
  Append(out, std::string(id, 4));
  PutBE32(out, flags);
  PutBE32(out, frames);
  PutBE32(out, bytes);
  for (int i = 0; i < 100; ++i) out.push_back(uint8_t(i * 255 / 100));
  PutBE32(out, 57);  // quality
  Append(out, "LAME3.10");
  out.resize(LengthOf(CbrHeader()), 0);
  return out;
}

// A 128-byte ID3v1 tag; a track > 0 makes it ID3v1.1.
inline Bytes ID3v1Tag(const std::string& title, const std::string& artist,
                      const std::string& comment, uint8_t track, uint8_t genre) {
  Bytes tag(128, 0);
  auto put = [&](std::size_t at, const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < s.size() && i < width; ++i) tag[at + i] = uint8_t(s[i]);
  };
  put(0, "TAG", 3);
  put(3, title, 30);
  put(33, artist, 30);
  put(63, "Album", 30);
  put(93, "2004", 4);
  put(97, comment, track ? 28 : 30);
  if (track) tag[126] = track;
  tag[127] = genre;
  return tag;
}

// An ID3v2.3 frame: ID, big-endian size, two flag bytes, data.
inline Bytes ID3v2Frame(const std::string& id, const Bytes& data) {
  Bytes out;
  Append(out, id);
  PutBE32(out, uint32_t(data.size()));
  out.push_back(0);
  out.push_back(0);
  Append(out, data);
  return out;
}

inline Bytes TextFrame(const std::string& id, const std::string& text) {
  Bytes data{0};
  Append(data, text);
  return ID3v2Frame(id, data);
}

// An ID3v2 tag around frames, with `padding` zero bytes after them.
inline Bytes ID3v2Tag(const Bytes& frames, std::size_t padding = 0, uint8_t version = 3) {
  uint32_t size = uint32_t(frames.size() + padding);
  Bytes out{'I', 'D', '3', version, 0, 0};
  out.push_back(uint8_t((size >> 21) & 0x7F));
  out.push_back(uint8_t((size >> 14) & 0x7F));
  out.push_back(uint8_t((size >> 7) & 0x7F));
  out.push_back(uint8_t(size & 0x7F));
  Append(out, frames);
  out.resize(out.size() + padding, 0);
  return out;
}

// A RIFF chunk with its pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes out;
  Append(out, id);
  PutLE32(out, uint32_t(data.size()));
  Append(out, data);
  if (data.size() & 1) out.push_back(0);
  return out;
}

inline Bytes RiffWave(const Bytes& chunks) {
  Bytes out;
  Append(out, "RIFF");
  PutLE32(out, uint32_t(chunks.size() + 4));
  Append(out, "WAVE");
  Append(out, chunks);
  return out;
}

inline Bytes PcmFormat(int channels, uint32_t rate, int bits, uint16_t tag = 1) {
  Bytes f;
  PutLE16(f, tag);
  PutLE16(f, channels);
  PutLE32(f, rate);
  PutLE32(f, rate * channels * bits / 8);
  PutLE16(f, channels * bits / 8);
  PutLE16(f, bits);
  return f;
}

inline Bytes PcmWave(int channels, uint32_t rate, int bits, const Bytes& data) {
  Bytes chunks = Chunk("fmt ", PcmFormat(channels, rate, bits));
  Append(chunks, Chunk("data", data));
  return RiffWave(chunks);
}

// A sine tone as 16-bit samples, interleaved for stereo (right channel at
// another frequency).
inline std::vector<int16_t> Tone(int frames, int channels, double amplitude = 12000,
                                 double period = 97.0) {
  std::vector<int16_t> s;
  for (int n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      s.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * n / (period + 31 * c)))));
  return s;
}

inline Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t v : samples) PutLE16(out, uint16_t(v));
  return out;
}

inline Bytes Pcm8(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t v : samples) out.push_back(uint8_t((v >> 8) + 128));
  return out;
}

// ---- Microsoft ADPCM, made by a small encoder of its own

constexpr int16_t kMsCoef[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                   {240, 0}, {460, -208}, {392, -232}};
constexpr int kMsAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                              768, 614, 512, 409, 307, 230, 230, 230};

inline Bytes MsAdpcmFormat(int channels, uint32_t rate, int blockAlign, int samplesPerBlock) {
  Bytes f;
  PutLE16(f, 2);
  PutLE16(f, channels);
  PutLE32(f, rate);
  PutLE32(f, rate * blockAlign / samplesPerBlock);
  PutLE16(f, blockAlign);
  PutLE16(f, 4);
  PutLE16(f, 32);
  PutLE16(f, samplesPerBlock);
  PutLE16(f, 7);
  for (auto& c : kMsCoef) {
    PutLE16(f, uint16_t(c[0]));
    PutLE16(f, uint16_t(c[1]));
  }
  return f;
}

// Codes interleaved 16-bit samples as Microsoft ADPCM blocks (predictor 1
// for every channel); the last block is cut short after its samples.
inline Bytes MsAdpcmData(const std::vector<int16_t>& samples, int channels, int blockAlign,
                         int samplesPerBlock) {
  Bytes out;
  const std::size_t frames = samples.size() / channels;
  for (std::size_t start = 0; start < frames; start += samplesPerBlock) {
    std::size_t n = std::min<std::size_t>(samplesPerBlock, frames - start);
    if (n < 2) break;
    auto at = [&](std::size_t f, int c) { return samples[(start + f) * channels + c]; };
    Bytes block;
    int delta[2], s1[2], s2[2];
    for (int c = 0; c < channels; ++c) block.push_back(1);
    for (int c = 0; c < channels; ++c) PutLE16(block, uint16_t(delta[c] = 64));
    for (int c = 0; c < channels; ++c) PutLE16(block, uint16_t(s1[c] = at(1, c)));
    for (int c = 0; c < channels; ++c) PutLE16(block, uint16_t(s2[c] = at(0, c)));
    int pending = -1;
    for (std::size_t f = 2; f < n; ++f) {
      for (int c = 0; c < channels; ++c) {
        int pred = (s1[c] * kMsCoef[1][0] + s2[c] * kMsCoef[1][1]) / 256;
        int q = int(std::lround(double(at(f, c) - pred) / delta[c]));
        q = std::clamp(q, -8, 7);
        int v = std::clamp(pred + q * delta[c], -32768, 32767);
        int nib = q & 15;
        delta[c] = std::max(16, kMsAdapt[nib] * delta[c] / 256);
        s2[c] = s1[c];
        s1[c] = v;
        if (pending < 0) {
          pending = nib;
        } else {
          block.push_back(uint8_t((pending << 4) | nib));
          pending = -1;
        }
      }
    }
    if (pending >= 0) block.push_back(uint8_t(pending << 4));
    if (n == std::size_t(samplesPerBlock)) block.resize(blockAlign, 0);
    Append(out, block);
  }
  return out;
}

// ---- SWF ADPCM reference decoder (for checking what the coder wrote)

struct TDecoded {
  int codeBits = 0;
  std::vector<int16_t> samples;  // interleaved
};

inline TDecoded DecodeSwfAdpcm(const Bytes& bytes, bool stereo, int64_t frames) {
  static const int steps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int idx2[] = {-1, 2}, idx3[] = {-1, -1, 2, 4}, idx4[] = {-1, -1, -1, -1, 2, 4, 6, 8},
                   idx5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
  static const int* tables[] = {nullptr, nullptr, idx2, idx3, idx4, idx5};
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  TDecoded out;
  int bits = out.codeBits = int(be.ReadBits(2)) + 2;
  int ch = stereo ? 2 : 1;
  int pred[2] = {0, 0}, index[2] = {0, 0};
  for (int64_t n = 0; n < frames; ++n) {
    if (n % 4096 == 0) {
      for (int c = 0; c < ch; ++c) {
        pred[c] = be.ReadSignedBits(16);
        index[c] = int(be.ReadBits(6));
        out.samples.push_back(int16_t(pred[c]));
      }
      continue;
    }
    for (int c = 0; c < ch; ++c) {
      uint32_t code = be.ReadBits(bits);
      uint32_t sign = 1u << (bits - 1);
      int step = steps[index[c]];
      int delta = step >> (bits - 1);
      for (uint32_t b = sign >> 1; b; b >>= 1, step >>= 1)
        if (code & b) delta += step;
      pred[c] = std::clamp(pred[c] + ((code & sign) ? -delta : delta), -32768, 32767);
      index[c] = std::clamp(index[c] + tables[bits][code & (sign - 1)], 0, 88);
      out.samples.push_back(int16_t(pred[c]));
    }
  }
  return out;
}

// Signal-to-noise ratio in dB of b against the reference a.
inline double Snr(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double sig = 0, noise = 0;
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    sig += double(a[i]) * a[i];
    noise += double(a[i] - b[i]) * (a[i] - b[i]);
  }
  return noise == 0 ? 200 : 10 * std::log10(sig / noise);
}

// A private temporary directory, removed with its files at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/soundtestXXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    TMemoryStream ms(bytes);
    ms.SaveToFile(File(name));
    return File(name);
  }

 private:
  std::string path_;
};

inline Bytes ReadFileBytes(const std::string& name) {
  TMemoryStream ms;
  ms.LoadFromFile(name);
  return ms.Bytes();
}

}  // namespace sound_fixtures
