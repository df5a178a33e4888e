#include "readers/SoundReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/FileNames.h"
#include "platform/RiffChunks.h"

namespace {

// The IMA ADPCM step table the SWF ADPCM format uses.
constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes by code magnitude, as published with the SWF ADPCM format
// for 2, 3, 4 and 5 bits per code.
constexpr int8_t kIndexTable2[2] = {-1, 2};
constexpr int8_t kIndexTable3[4] = {-1, -1, 2, 4};
constexpr int8_t kIndexTable4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kIndexTable5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int8_t* kIndexTables[6] = {nullptr,      nullptr,      kIndexTable2,
                                           kIndexTable3, kIndexTable4, kIndexTable5};

// Microsoft ADPCM step adaptation by 4-bit code.
constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};
// Largest Microsoft ADPCM delta kept, so that the adaptation cannot overflow.
constexpr int32_t kMaxDelta = INT32_MAX / 768;

uint16_t LE16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads up to count bytes; returns how many the stream held.
std::size_t ReadSome(TStream& s, uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    std::size_t n = s.Read(buffer + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Writes n zero bytes without allocating n bytes.
void WriteZeros(TBitsEngine& be, uint64_t n) {
  static const uint8_t zeros[4096] = {};
  while (n > 0) {
    std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, sizeof zeros));
    be.WriteBytes(zeros, k);
    n -= k;
  }
}

// Removes the first n bytes of a memory stream and leaves it positioned at
// its end, ready for more samples.
void DropFront(TMemoryStream& m, std::size_t n) {
  std::size_t size = static_cast<std::size_t>(m.Size());
  n = std::min(n, size);
  if (n > 0 && n < size) std::memmove(m.Memory(), m.Memory() + n, size - n);
  m.SetSize(static_cast<int64_t>(size - n));
  m.Seek(0, TSeekOrigin::End);
}

// Samples on their way to a memory stream, gathered so that the stream is
// written a few thousand bytes at a time rather than one sample at a time.
// Flush writes what is gathered.
class TSampleAppender {
 public:
  explicit TSampleAppender(TMemoryStream& m) : m_(m) {}
  void Add(int32_t v) {
    if (n_ + 2 > sizeof buf_) Flush();
    buf_[n_++] = uint8_t(v & 0xFF);
    buf_[n_++] = uint8_t((v >> 8) & 0xFF);
  }
  // The stream's size once the gathered samples are written.
  int64_t Size() const { return m_.Size() + static_cast<int64_t>(n_); }
  void Flush() {
    m_.Write(buf_, n_);
    n_ = 0;
  }

 private:
  TMemoryStream& m_;
  uint8_t buf_[4096];
  std::size_t n_ = 0;
};

// The audio data seen from the reader's stream: bytes from the stream's
// position up to the data end, then again from the data start (loop) or
// silence (the given byte: 0x80 for unsigned 8-bit samples, else 0). Used to
// assemble one block without buffering it.
class TDataBlockSource : public TStream {
 public:
  TDataBlockSource(TStream* source, int64_t dataStart, int64_t dataEnd, bool loop, uint8_t silence)
      : source_(source),
        start_(dataStart),
        end_(dataEnd),
        loop_(source && loop && dataEnd > dataStart),
        silence_(silence) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      int64_t pos = source_ && !silent_ ? source_->Position() : end_;
      if (pos < end_) {
        std::size_t want = static_cast<std::size_t>(std::min<int64_t>(count - done, end_ - pos));
        std::size_t n = source_->Read(out + done, want);
        done += n;
        if (n > 0) {
          passBytes_ += n;
          continue;
        }
        // The file ends before the data does: treat that as the data end.
      }
      // A whole pass that yielded nothing cannot yield more: stay silent.
      if (loop_ && !(wrapped_ && passBytes_ == 0)) {
        source_->SetPosition(start_);
        wrapped_ = true;
        passBytes_ = 0;
        continue;
      }
      silent_ = true;
      std::memset(out + done, silence_, count - done);
      done = count;
    }
    return done;
  }
  void Write(const void*, std::size_t) override { throw EStreamError("Stream write error"); }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t Size() override { return 0; }
  void SetSize(int64_t) override { throw EStreamError("Stream size error"); }

 private:
  TStream* source_;
  int64_t start_, end_;
  bool loop_;
  bool wrapped_ = false;
  bool silent_ = false;
  uint64_t passBytes_ = 0;
  uint8_t silence_;
};

// Samples of a PCM byte run, read in chunks; bytes the source does not hold
// read as silence.
class TSampleReader {
 public:
  TSampleReader(TStream& src, int64_t count, bool is16Bit)
      : src_(src), left_(count), is16_(is16Bit) {}

  int32_t Next() {
    if (is16_) {
      uint8_t lo = Byte(), hi = Byte();
      return static_cast<int16_t>(uint16_t(lo | (hi << 8)));
    }
    return (int32_t(Byte()) - 128) * 256;
  }
  // Reads what is left of the byte run without using it.
  void Drain() {
    while (left_ > 0 || pos_ < len_) {
      pos_ = len_;
      if (!Fill()) break;
    }
  }

 private:
  uint8_t Byte() {
    if (pos_ == len_ && !Fill()) return is16_ ? 0 : 128;
    return buf_[pos_++];
  }
  bool Fill() {
    pos_ = len_ = 0;
    if (left_ <= 0) return false;
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left_, sizeof buf_));
    len_ = ReadSome(src_, buf_, want);
    left_ -= static_cast<int64_t>(want);
    if (len_ < want) {
      // Missing bytes are silence; 0x80 is the silent 8-bit sample.
      std::memset(buf_ + len_, is16_ ? 0 : 128, want - len_);
      len_ = want;
    }
    return true;
  }

  TStream& src_;
  int64_t left_;
  bool is16_;
  uint8_t buf_[16384];
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace

uint8_t NormalizeADPCMBits(uint8_t n) {
  if (n > 5) return 5;
  if (n == 1) return 0;
  return n;
}

// ---------------------------------------------------------------- opening

TWaveReader::TWaveReader(const std::string& fileName)
    : FileName(fileName), pcmBuffer_(std::make_unique<TMemoryStream>()) {
  if (fileName.empty()) return;
  std::string ext = UpperCase(ExtractFileExt(fileName));
  if (ext == ".MP3") {
    OpenMP3(std::make_unique<TFileStream>(fileName, TFileMode::OpenRead));
  } else if (ext == ".WAV") {
    OpenWave(std::make_unique<TFileStream>(fileName, TFileMode::OpenRead));
  }
}

TWaveReader::~TWaveReader() = default;

TMPEGaudio& TWaveReader::MPEG() {
  if (!mpeg_) mpeg_ = std::make_unique<TMPEGaudio>();
  return *mpeg_;
}

void TWaveReader::SetMPEG(std::unique_ptr<TMPEGaudio> mpeg) {
  mpeg_ = std::move(mpeg);
}

void TWaveReader::SetStream(std::unique_ptr<TStream> stream) {
  stream_ = std::move(stream);
}

void TWaveReader::OpenMP3(std::unique_ptr<TStream> stream) {
  SetStream(std::move(stream));
  ReadMPEGStream(*stream_, true);
}

void TWaveReader::OpenWave(std::unique_ptr<TStream> stream) {
  ReadWaveParams(*stream);
  switch (FormatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_MPEG:
    case WAVE_FORMAT_MPEGLAYER3:
      ReadPos = static_cast<int32_t>(DataOffset);
      CarrySamples = 0;
      pcmBuffer_->Clear();
      stream->SetPosition(DataOffset);
      SetStream(std::move(stream));
      break;
    default:
      break;  // nothing this reader can write: no data stream is kept
  }
}

void TWaveReader::ReadWaveParams(TStream& stream) {
  TWaveChunks chunks = ReadWaveChunks(stream);
  // Without a WAVE form, or without its "fmt " or "data" chunk, there is no
  // sound: every parameter stays 0.
  if (!chunks.IsWave || !chunks.Format.Found || !chunks.Data.Found) return;
  FormatOffset = chunks.Format.Offset;
  FormatSize = chunks.Format.Size;
  DataOffset = chunks.Data.Offset;
  DataSize = chunks.Data.Size;

  uint8_t fmt[WAVE_FORMAT_KEEP] = {};
  if (!chunks.FormatBytes.empty())
    std::memcpy(fmt, chunks.FormatBytes.data(), chunks.FormatBytes.size());
  FormatTag = LE16(fmt);
  auto takeCommon = [&] {
    Channels = LE16(fmt + 2);
    SampleRate = LE32(fmt + 4);
    BitsPerSample = LE16(fmt + 14);
  };
  switch (FormatTag) {
    case WAVE_FORMAT_ADPCM: {
      TADPCMFormat& a = ADPCMFormat;
      a.FormatTag = LE16(fmt);
      a.Channels = LE16(fmt + 2);
      a.SamplesPerSec = LE32(fmt + 4);
      a.AvgBytesPerSec = LE32(fmt + 8);
      a.BlockAlign = LE16(fmt + 12);
      a.BitsPerSample = LE16(fmt + 14);
      a.ExtraSize = LE16(fmt + 16);
      a.SamplesPerBlock = static_cast<int16_t>(LE16(fmt + 18));
      a.NumCoef = LE16(fmt + 20);
      for (int i = 0; i < 7; ++i) {
        a.Coef[i][0] = static_cast<int16_t>(LE16(fmt + 22 + 4 * i));
        a.Coef[i][1] = static_cast<int16_t>(LE16(fmt + 24 + 4 * i));
      }
      takeCommon();
      if (FormatSize < 22 || (a.Channels != 1 && a.Channels != 2) ||
          a.BlockAlign < 7 * a.Channels || a.SamplesPerBlock < 2 || a.NumCoef < 1) {
        throw EFlashError("Unsupported Microsoft ADPCM format in \"" + FileName + "\"");
      }
      int64_t count = int64_t(a.SamplesPerBlock) * DataSize / a.BlockAlign - 2;
      SampleCount = static_cast<uint32_t>(std::max<int64_t>(count, 0));
      break;
    }
    case WAVE_FORMAT_MPEG:
    case WAVE_FORMAT_MPEGLAYER3:
      takeCommon();
      ReadMPEGStream(stream, false);
      break;
    default: {
      takeCommon();
      uint32_t bitsPerFrame = uint32_t(BitsPerSample) * Channels;
      SampleCount = bitsPerFrame ? static_cast<uint32_t>(uint64_t(DataSize) * 8 / bitsPerFrame) : 0;
      break;
    }
  }
  if (Duration == 0 && SampleRate > 0) Duration = double(SampleCount) / SampleRate;
}

void TWaveReader::ReadMPEGInfo(bool asFile) {
  TFileStream file(FileName, TFileMode::OpenRead);
  ReadMPEGStream(file, asFile);
}

void TWaveReader::ReadMPEGStream(TStream& stream, bool asFile) {
  SetMPEG(std::make_unique<TMPEGaudio>());
  TMPEGaudio& m = *mpeg_;
  m.ReadFromFile(stream);
  if (asFile) {
    FormatTag = WAVE_FORMAT_MP3_FILE;
    int64_t offset = int64_t(m.FirstFrame.Position) + m.ID3v2->Size;
    int64_t size = int64_t(m.FileLength) - offset - m.ID3v1->Size;
    DataOffset = static_cast<uint32_t>(std::max<int64_t>(offset, 0));
    DataSize = static_cast<uint32_t>(std::max<int64_t>(size, 0));
  }
  Channels = m.FirstFrame.ModeID == MPEG_CM_MONO ? 1 : 2;
  SampleRate = m.SampleRate();
  BitsPerSample = 16;
  // A VBR header may declare any frame count: the sample count is held to
  // what 32 bits can say.
  double samples = std::nearbyint(double(SampleRate) * m.Duration());
  SampleCount = static_cast<uint32_t>(std::clamp(samples, 0.0, double(UINT32_MAX)));
  MP3FrameSize = m.FirstFrame.Size;
  MP3FrameCount = static_cast<uint16_t>(m.FrameCount());
  MP3BitRate = m.BitRate();
  SamplesPerMP3Frame = GetSamplesPerFrame(m.FirstFrame);
  if (MP3FrameSize > 0 && int64_t(m.FileLength) < int64_t(MP3FrameSize) * MP3FrameCount)
    MP3FrameCount = static_cast<uint16_t>(m.FileLength / MP3FrameSize);
  Duration = m.Duration();
}

// ---------------------------------------------------------------- SWF ADPCM

void TWaveReader::EncodeADPCM(TBitsEngine& be, TStream& src, int64_t count, uint8_t codeBits,
                              bool is16Bit, bool stereo, bool cont, bool alignAtEnd) {
  const int bits = std::clamp<int>(codeBits, 2, 5);
  const int channels = stereo ? 2 : 1;
  const int64_t frameBytes = int64_t(channels) * (is16Bit ? 2 : 1);
  const int64_t frames = count > 0 ? count / frameBytes : 0;
  const int8_t* indexTable = kIndexTables[bits];
  const uint32_t signBit = 1u << (bits - 1);

  if (!cont) be.WriteBits(uint32_t(bits - 2), 2);
  TSampleReader in(src, std::max<int64_t>(count, 0), is16Bit);
  int32_t predicted[2] = {0, 0};
  int32_t index[2] = {0, 0};
  int32_t second[2] = {0, 0};  // the packet's second sample, read with the first
  bool haveSecond = false;

  for (int64_t n = 0; n < frames; ++n) {
    if (n % ADPCM_PACKET_SAMPLES == 0) {
      int32_t first[2];
      for (int c = 0; c < channels; ++c) first[c] = in.Next();
      haveSecond = n + 1 < frames;
      for (int c = 0; c < channels; ++c) second[c] = haveSecond ? in.Next() : first[c];
      for (int c = 0; c < channels; ++c) {
        int32_t diff = std::abs(second[c] - first[c]);
        int32_t i = 0;
        while (i < 63 && kStepTable[i] < diff) ++i;
        be.WriteBits(static_cast<uint16_t>(first[c]), 16);
        be.WriteBits(uint32_t(i), 6);
        predicted[c] = first[c];
        index[c] = i;
      }
      continue;
    }
    for (int c = 0; c < channels; ++c) {
      int32_t sample = haveSecond ? second[c] : in.Next();
      int32_t d = sample - predicted[c];
      uint32_t code = 0;
      if (d < 0) {
        code = signBit;
        d = -d;
      }
      int32_t step = kStepTable[index[c]];
      int32_t delta = step >> (bits - 1);
      for (uint32_t bit = signBit >> 1; bit; bit >>= 1) {
        if (d >= step) {
          code |= bit;
          delta += step;
          d -= step;
        }
        step >>= 1;
      }
      predicted[c] += (code & signBit) ? -delta : delta;
      predicted[c] = std::clamp(predicted[c], -32768, 32767);
      index[c] = std::clamp(index[c] + indexTable[code & (signBit - 1)], 0, 88);
      be.WriteBits(code, bits);
    }
    haveSecond = false;
  }
  in.Drain();
  if (alignAtEnd) be.AlignBits(true);
}

// ---------------------------------------------------------------- PCM

void TWaveReader::WritePCMBlock(TBitsEngine& be, int32_t count, uint8_t codeBits, bool loop) {
  int64_t n = std::max<int32_t>(count, 0);
  // Past the data end without loop the block is filled with silence: zero
  // bytes for 16-bit samples, 0x80 for unsigned 8-bit ones (a zero byte
  // there would be full negative amplitude and click).
  const bool raw = codeBits == 0;
  const bool eightBit = raw ? BitsPerSample == 8 : BitsPerSample != 16;
  TDataBlockSource src(stream_.get(), DataOffset, int64_t(DataEnd()), loop, eightBit ? 0x80 : 0x00);
  if (raw) {
    uint8_t buf[16384];
    while (n > 0) {
      std::size_t k = static_cast<std::size_t>(std::min<int64_t>(n, sizeof buf));
      src.Read(buf, k);
      be.WriteBytes(buf, k);
      n -= static_cast<int64_t>(k);
    }
    return;
  }
  EncodeADPCM(be, src, n, codeBits, BitsPerSample == 16, Channels == 2, false, true);
}

// ---------------------------------------------------------------- Microsoft ADPCM

uint8_t TWaveReader::MSADPCMCodeBits(uint8_t codeBits) const {
  if (codeBits == 0 || codeBits > BitsPerSample) return static_cast<uint8_t>(BitsPerSample);
  return codeBits;
}

int TWaveReader::DecodeMSADPCMBlock(TBitsEngine& be, const uint8_t* block, std::size_t size,
                                    bool cont, uint8_t codeBits) {
  pcmBuffer_->Seek(0, TSeekOrigin::End);
  return DecodeBlock(be, *pcmBuffer_, block, size, cont, codeBits, true);
}

int TWaveReader::DecodeBlock(TBitsEngine& be, TMemoryStream& buffer, const uint8_t* block,
                             std::size_t size, bool cont, uint8_t codeBits, bool codePackets) {
  const int channels = Channels;
  if (channels < 1 || channels > 2) return 0;
  const std::size_t header = 7 * std::size_t(channels);
  if (size < header) return 0;
  const bool stereo = channels == 2;
  const int64_t packetBytes = int64_t(ADPCM_PACKET_SAMPLES) * 2 * channels;
  int packets = 0;
  TSampleAppender out(buffer);
  auto flush = [&] {
    if (!codePackets || out.Size() < packetBytes) return;
    out.Flush();
    buffer.SetPosition(0);
    EncodeADPCM(be, buffer, packetBytes, codeBits, true, stereo, cont || packets > 0, false);
    DropFront(buffer, static_cast<std::size_t>(packetBytes));
    ++packets;
  };

  const int coefs = std::clamp<int>(ADPCMFormat.NumCoef, 1, 7);
  int32_t coef1[2], coef2[2], delta[2], sample1[2], sample2[2];
  for (int c = 0; c < channels; ++c) {
    int predictor = std::min<int>(block[c], coefs - 1);
    coef1[c] = ADPCMFormat.Coef[predictor][0];
    coef2[c] = ADPCMFormat.Coef[predictor][1];
    delta[c] = static_cast<int16_t>(LE16(block + channels + 2 * c));
    sample1[c] = static_cast<int16_t>(LE16(block + 3 * channels + 2 * c));
    sample2[c] = static_cast<int16_t>(LE16(block + 5 * channels + 2 * c));
  }
  for (int c = 0; c < channels; ++c) out.Add(sample2[c]);
  flush();
  for (int c = 0; c < channels; ++c) out.Add(sample1[c]);
  flush();

  auto decode = [&](int c, int nibble) {
    int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
    int64_t predicted = (int64_t(sample1[c]) * coef1[c] + int64_t(sample2[c]) * coef2[c]) / 256 +
                        int64_t(signedNibble) * delta[c];
    int32_t value = static_cast<int32_t>(std::clamp<int64_t>(predicted, -32768, 32767));
    delta[c] = static_cast<int32_t>(int64_t(kAdaptation[nibble]) * delta[c] / 256);
    delta[c] = std::clamp(delta[c], 16, kMaxDelta);
    sample2[c] = sample1[c];
    sample1[c] = value;
    out.Add(value);
  };

  int64_t left = int64_t(ADPCMFormat.SamplesPerBlock) - 2;
  std::size_t p = header;
  while (left > 0 && p < size) {
    uint8_t b = block[p++];
    if (stereo) {
      decode(0, b >> 4);
      decode(1, b & 15);
      --left;
      flush();
    } else {
      decode(0, b >> 4);
      --left;
      flush();
      if (left > 0) {
        decode(0, b & 15);
        --left;
        flush();
      }
    }
  }
  out.Flush();
  return packets;
}

void TWaveReader::WriteMSADPCMAsADPCM(TBitsEngine& be, uint8_t codeBits) {
  const uint8_t bits = MSADPCMCodeBits(codeBits);
  const int frameBytes = 2 * std::max<int>(Channels, 1);
  TMemoryStream buffer;
  bool wrote = false;
  if (stream_ && ADPCMFormat.BlockAlign > 0) {
    // No block read is longer than the data.
    std::vector<uint8_t> block(std::min<uint32_t>(ADPCMFormat.BlockAlign, DataSize));
    uint64_t pos = DataOffset;
    const uint64_t end = DataEnd();
    while (pos < end) {
      std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(block.size(), end - pos));
      stream_->SetPosition(int64_t(pos));
      std::size_t got = ReadSome(*stream_, block.data(), n);
      if (got == 0) break;
      if (DecodeBlock(be, buffer, block.data(), got, wrote, bits, true) > 0) wrote = true;
      pos += n;
    }
  }
  // The samples left over form a last, shorter packet.
  buffer.SetPosition(0);
  int64_t rest = buffer.Size() / frameBytes * frameBytes;
  EncodeADPCM(be, buffer, rest, bits, true, Channels == 2, wrote, true);
}

void TWaveReader::WriteMSADPCMStreamBlock(TBitsEngine& be, int32_t wanted, uint8_t codeBits,
                                          bool loop) {
  const uint8_t bits = MSADPCMCodeBits(codeBits);
  const int64_t frameBytes = 2 * int64_t(std::max<int>(Channels, 1));
  const int64_t want = std::max<int32_t>(wanted, 0);
  TMemoryStream& buffer = *pcmBuffer_;
  buffer.Seek(0, TSeekOrigin::End);
  auto buffered = [&] { return buffer.Size() / frameBytes; };

  // Blocks are decoded until the buffer holds more than the block needs; the
  // samples are coded only afterwards, so a block never carries more than
  // `wanted` sample frames (coding packets while decoding would let a block
  // grow to a whole 4096-sample packet and run ahead of the movie's frames).
  // passFrames counts what a pass that began at the data start decoded (-1
  // before such a pass); a pass that decodes nothing ends the looping, so a
  // file without decodable blocks cannot loop forever.
  int64_t passFrames = -1;
  const uint32_t blockAlign = ADPCMFormat.BlockAlign;
  std::vector<uint8_t> block(std::min(blockAlign, DataSize));
  for (;;) {
    while (stream_ && blockAlign > 0 && buffered() <= want && uint32_t(ReadPos) < DataEnd()) {
      std::size_t n = std::min<std::size_t>(blockAlign, DataEnd() - uint32_t(ReadPos));
      if (block.size() < n) block.resize(n);
      stream_->SetPosition(ReadPos);
      std::size_t got = ReadSome(*stream_, block.data(), n);
      int64_t before = buffered();
      DecodeBlock(be, buffer, block.data(), got, false, bits, false);
      if (passFrames >= 0) passFrames += buffered() - before;
      ReadPos += static_cast<int32_t>(n);
      if (got < n) ReadPos = static_cast<int32_t>(DataEnd());  // the file ends early
    }
    if (buffered() >= want || !loop || !stream_ || passFrames == 0 || DataSize == 0) break;
    ReadPos = static_cast<int32_t>(DataOffset);
    stream_->SetPosition(ReadPos);
    passFrames = 0;
  }

  // Samples the data could not supply are coded as silence (the coder reads
  // what the buffer lacks as zeros); what was decoded beyond the block stays
  // for the next one.
  buffer.SetPosition(0);
  EncodeADPCM(be, buffer, want * frameBytes, bits, true, Channels == 2, false, true);
  DropFront(buffer, static_cast<std::size_t>(want * frameBytes));
  CarrySamples = static_cast<int32_t>(buffered());
}

// ---------------------------------------------------------------- MP3

int32_t TWaveReader::WriteMP3Frames(TBitsEngine& be, int32_t index, bool loop, int32_t count) {
  if (index < 0) index = 0;
  if (count <= 0) return index;
  TMPEGaudio& m = MPEG();
  const int64_t frames = static_cast<int64_t>(m.Frames.size());
  // Looping needs an audio frame to come round to; without one the missing
  // frames are written as silence like at the end of an unlooped sound.
  const bool canLoop = loop && m.AudioFrameCount > 0;
  std::vector<uint8_t> buf;
  int32_t written = 0;
  while (written < count) {
    if (index >= frames) {
      if (canLoop) {
        index = 0;
        continue;
      }
      WriteZeros(be, uint64_t(count - written) * MP3FrameSize);
      break;
    }
    const TMP3FrameInfo& f = m.Frames[std::size_t(index)];
    if (f.IsAudio) {
      buf.assign(f.Size, 0);
      if (stream_) {
        stream_->SetPosition(f.Position);
        ReadSome(*stream_, buf.data(), buf.size());
      }
      be.WriteBytes(buf.data(), buf.size());
      ++written;
    }
    ++index;
  }
  return index;
}
