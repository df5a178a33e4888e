#include "readers/MPEGaudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// kbit/s by [MPEG 1 or 2][layer I, II, III][index]; MPEG 2.5 uses MPEG 2's.
constexpr uint16_t kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

// Hz by version field (2.5, reserved, 2, 1) and sample-rate index.
constexpr uint32_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

int32_t BigEndian32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                              (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

bool IsTextControl(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// Removes blanks and control characters at both ends.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsTextControl(s[b])) ++b;
  while (e > b && IsTextControl(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Text of a fixed-width ID3v1 field: up to the first zero byte, without
// trailing blanks and control characters.
std::string FixedText(const uint8_t* p, std::size_t width) {
  std::size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  while (n > 0 && IsTextControl(static_cast<char>(p[n - 1]))) --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// A decimal integer with an optional sign and nothing else; fallback otherwise.
int32_t StrToIntDef(const std::string& s, int32_t fallback) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return fallback;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return fallback;
    v = v * 10 + (s[i] - '0');
    if (v > INT32_MAX) return fallback;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

// Reads up to count bytes at pos; bytes the stream does not hold stay zero.
void ReadAt(TStream& stream, int64_t pos, uint8_t* buffer, std::size_t count) {
  std::memset(buffer, 0, count);
  if (pos < 0) return;
  stream.SetPosition(pos);
  std::size_t got = 0;
  while (got < count) {
    std::size_t n = stream.Read(buffer + got, count - got);
    if (n == 0) break;
    got += n;
  }
}

bool Is4(const uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

}  // namespace

// ---------------------------------------------------------------- headers

void TFrameData::Reset() {
  *this = TFrameData();
  VersionID = MPEG_VERSION_UNKNOWN;
  SampleRateID = 3;
  ModeID = MPEG_CM_UNKNOWN;
  ModeExtensionID = 4;
  EmphasisID = 2;
}

bool IsFrameHeader(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  if (((h[1] >> 3) & 3) == MPEG_VERSION_UNKNOWN) return false;
  if (((h[1] >> 1) & 3) == MPEG_LAYER_UNKNOWN) return false;
  uint8_t rate = h[2] >> 4;
  if (rate == 0 || rate == 15) return false;
  if (((h[2] >> 2) & 3) == 3) return false;
  if ((h[3] & 3) == 2) return false;
  return true;
}

void DecodeHeader(const uint8_t* h, TFrameData& f) {
  std::memcpy(f.Header, h, 4);
  f.VersionID = (h[1] >> 3) & 3;
  f.LayerID = (h[1] >> 1) & 3;
  f.ProtectionBit = (h[1] & 1) == 0;
  f.BitRateID = h[2] >> 4;
  f.SampleRateID = (h[2] >> 2) & 3;
  f.PaddingBit = (h[2] & 2) != 0;
  f.PrivateBit = (h[2] & 1) != 0;
  f.ModeID = h[3] >> 6;
  f.ModeExtensionID = (h[3] >> 4) & 3;
  f.CopyrightBit = (h[3] & 8) != 0;
  f.OriginalBit = (h[3] & 4) != 0;
  f.EmphasisID = h[3] & 3;
}

uint16_t GetBitRate(const TFrameData& f) {
  if (f.VersionID > 3 || f.VersionID == MPEG_VERSION_UNKNOWN) return 0;
  if (f.LayerID == MPEG_LAYER_UNKNOWN || f.LayerID > 3 || f.BitRateID > 15) return 0;
  int v = f.VersionID == MPEG_VERSION_1 ? 0 : 1;
  int l = 3 - f.LayerID;  // Layer I first
  return kBitRates[v][l][f.BitRateID];
}

uint32_t GetSampleRate(const TFrameData& f) {
  if (f.VersionID > 3 || f.SampleRateID > 3) return 0;
  return kSampleRates[f.VersionID][f.SampleRateID];
}

uint16_t GetCoefficient(const TFrameData& f) {
  bool mpeg1 = f.VersionID == MPEG_VERSION_1;
  switch (f.LayerID) {
    case MPEG_LAYER_I:
      return mpeg1 ? 48 : 24;
    case MPEG_LAYER_II:
    case MPEG_LAYER_III:
      return mpeg1 ? 144 : 72;
    default:
      return 0;
  }
}

uint16_t GetPaddingSize(const TFrameData& f) {
  if (!f.PaddingBit) return 0;
  return f.LayerID == MPEG_LAYER_I ? 4 : 1;
}

uint16_t GetFrameLength(const TFrameData& f) {
  uint32_t rate = GetSampleRate(f);
  if (rate == 0) return 0;
  uint32_t bytes = uint32_t(GetCoefficient(f)) * GetBitRate(f) * 1000u / rate;
  return static_cast<uint16_t>(bytes + GetPaddingSize(f));
}

uint16_t GetSamplesPerFrame(const TFrameData& f) {
  switch (f.LayerID) {
    case MPEG_LAYER_I:
      return 384;
    case MPEG_LAYER_II:
      return 1152;
    case MPEG_LAYER_III:
      return f.VersionID == MPEG_VERSION_1 ? 1152 : 576;
    default:
      return 0;
  }
}

std::size_t GetVBRDeviation(const TFrameData& f) {
  bool mono = f.ModeID == MPEG_CM_MONO;
  if (f.VersionID == MPEG_VERSION_1) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

namespace {

// Recognises a Xing, Info or VBRI header at p (at least 128 readable bytes).
void ReadVBR(const uint8_t* p, TVBRData& vbr) {
  vbr = TVBRData();
  if (Is4(p, "Xing")) {
    vbr.Frames = BigEndian32(p + 8);
    vbr.Bytes = BigEndian32(p + 12);
    vbr.Scale = p[119];
    vbr.VendorID.assign(reinterpret_cast<const char*>(p + 120), 8);
  } else if (Is4(p, "VBRI")) {
    vbr.Scale = p[9];
    vbr.Bytes = BigEndian32(p + 10);
    vbr.Frames = BigEndian32(p + 14);
  } else if (Is4(p, "Info")) {
    uint8_t flags = p[7];
    if (flags & 1) vbr.Frames = BigEndian32(p + 8);
    if (flags & 2) vbr.Bytes = BigEndian32(p + 12);
    if (flags & 8) vbr.Scale = p[119];
  } else {
    return;
  }
  vbr.Found = true;
  vbr.ID.assign(reinterpret_cast<const char*>(p), 4);
}

}  // namespace

bool FindFrame(const uint8_t* data, std::size_t size, TFrameData& frame, TVBRData& vbr) {
  // Longest look at one candidate: VBR header offset 36 plus 128 bytes.
  constexpr std::size_t kLook = 36 + 128;
  for (std::size_t p = 0; p <= MPEG_SEARCH_LAST_START && p + 4 <= size; ++p) {
    if (!IsFrameHeader(data + p)) continue;
    TFrameData f;
    f.Reset();
    DecodeHeader(data + p, f);
    uint16_t len = GetFrameLength(f);
    if (len < 4 || p + len + 4 > size) continue;
    if (!IsFrameHeader(data + p + len)) continue;
    f.Found = true;
    f.Position = static_cast<int32_t>(p);
    f.Size = len;
    // Short buffers are looked at through a zero-filled copy.
    uint8_t look[kLook] = {};
    std::memcpy(look, data + p, std::min(kLook, size - p));
    f.Empty = std::all_of(look + 4, look + 10, [](uint8_t b) { return b == 0; });
    frame = f;
    ReadVBR(look + GetVBRDeviation(f), vbr);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- ID3v1

void TID3v1::ResetData() {
  Exists = false;
  VersionID = 1;
  Title.clear();
  Artist.clear();
  Album.clear();
  Year.clear();
  Comment.clear();
  Track = 0;
  GenreID = 255;
  Size = 0;
}

bool TID3v1::ReadFromFile(TStream& stream) {
  int64_t size = stream.Size();
  if (size < 128) {
    Size = 0;
    return true;
  }
  uint8_t tag[128];
  stream.SetPosition(size - 128);
  stream.ReadBuffer(tag, 128);
  if (std::memcmp(tag, "TAG", 3) != 0) {
    Size = 0;
    return true;
  }
  Size = 128;
  Exists = true;
  Title = FixedText(tag + 3, 30);
  Artist = FixedText(tag + 33, 30);
  Album = FixedText(tag + 63, 30);
  Year = FixedText(tag + 93, 4);
  GenreID = tag[127];
  bool v11 = (tag[125] == 0 && tag[126] != 0) || (tag[125] == ' ' && tag[126] != ' ');
  if (v11) {
    VersionID = 2;
    Comment = FixedText(tag + 97, 28);
    Track = tag[126];
  } else {
    VersionID = 1;
    Comment = FixedText(tag + 97, 30);
  }
  return true;
}

// ---------------------------------------------------------------- ID3v2

void TID3v2::ResetData() {
  Exists = false;
  VersionID = 0;
  Size = 0;
  Title.clear();
  Artist.clear();
  Album.clear();
  Track = 0;
  Year.clear();
  Genre.clear();
  Comment.clear();
}

bool TID3v2::ReadFromFile(TStream& stream) {
  ResetData();
  int64_t streamSize = stream.Size();
  if (streamSize < 10) return true;
  uint8_t head[10];
  stream.SetPosition(0);
  stream.ReadBuffer(head, 10);
  if (std::memcmp(head, "ID3", 3) != 0) return true;
  Exists = true;
  VersionID = head[3];
  // Synchsafe: seven bits per byte, most significant first.
  uint32_t body = (uint32_t(head[6] & 0x7F) << 21) | (uint32_t(head[7] & 0x7F) << 14) |
                  (uint32_t(head[8] & 0x7F) << 7) | uint32_t(head[9] & 0x7F);
  Size = body + 10;
  if (Size > streamSize) Size = 0;
  if (VersionID != 3 || Size == 0) return true;

  // Frames: 10-byte header (ID, 32-bit big-endian size, flags), then data;
  // up to 250 bytes of the wanted text frames are kept.
  constexpr std::size_t kKeep = 250;
  const char* const kWanted[] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM"};
  std::string texts[7];
  const int64_t end = std::min<int64_t>(Size, streamSize);
  int64_t pos = 10;
  while (pos + 10 <= end) {
    uint8_t fh[10];
    stream.SetPosition(pos);
    stream.ReadBuffer(fh, 10);
    if (fh[0] == 0) break;  // padding: no frames follow
    uint32_t fsize = (uint32_t(fh[5]) << 16) | (uint32_t(fh[6]) << 8) | uint32_t(fh[7]);
    uint8_t data[kKeep] = {};
    // Frame data never reaches past the tag.
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>({fsize, kKeep, end - pos - 10}));
    std::size_t got = 0;
    while (got < want) {
      std::size_t n = stream.Read(data + got, want - got);
      if (n == 0) break;
      got += n;
    }
    for (int i = 0; i < 7; ++i) {
      if (std::memcmp(fh, kWanted[i], 4) == 0)
        texts[i].assign(reinterpret_cast<const char*>(data), kKeep);
    }
    pos += 10 + int64_t(fsize);
  }
  Title = Trim(texts[0]);
  Artist = Trim(texts[1]);
  Album = Trim(texts[2]);
  std::string track = Trim(texts[3]);
  std::size_t slash = track.find('/');
  Track = StrToIntDef(slash == std::string::npos ? track : track.substr(0, slash), 0);
  Year = Trim(texts[4]);
  std::string genre = Trim(texts[5]);
  std::size_t paren = genre.rfind(')');
  Genre = paren == std::string::npos ? genre : genre.substr(paren + 1);
  // Comment frames open with the encoding byte and a three-letter language.
  Comment = texts[6].size() > 4 ? Trim(texts[6].substr(4)) : std::string();
  return true;
}

// ---------------------------------------------------------------- analyser

TMPEGaudio::TMPEGaudio() : ID3v1(std::make_unique<TID3v1>()), ID3v2(std::make_unique<TID3v2>()) {
  ResetData();
}

void TMPEGaudio::ResetData() {
  FileLength = 0;
  WaveHeader = false;
  VBR = TVBRData();
  FirstFrame.Reset();
  ID3v1->ResetData();
  ID3v2->ResetData();
}

bool TMPEGaudio::ReadFromFile(TStream& stream) {
  ResetData();
  // A second analysis must not add to the frames of the first.
  Frames.clear();
  AudioFrameCount = 0;
  if (!ID3v1->ReadFromFile(stream) || !ID3v2->ReadFromFile(stream)) return false;
  try {
    int64_t length = stream.Size();
    FileLength = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    const int64_t tagEnd = ID3v2->Size;
    std::vector<uint8_t> buffer(MPEG_SEARCH_BUFFER);
    ReadAt(stream, tagEnd, buffer.data(), buffer.size());
    std::size_t wave = std::size_t(tagEnd) + 8;
    WaveHeader = wave + 4 <= buffer.size() && Is4(buffer.data() + wave, "WAVE");

    if (!FindFrame(buffer.data(), buffer.size(), FirstFrame, VBR)) {
      // Nothing at the start: try the middle of the audio part. The frame's
      // position is kept relative to the end of the ID3v2 tag like one found
      // at the start, so the walk and the data offset find it again.
      int64_t middle = (int64_t(FileLength) - tagEnd) / 2;
      if (middle > 0) {
        ReadAt(stream, tagEnd + middle, buffer.data(), buffer.size());
        if (FindFrame(buffer.data(), buffer.size(), FirstFrame, VBR))
          FirstFrame.Position += static_cast<int32_t>(middle);
      }
    }
    if (FirstFrame.Found) WalkFrames(stream);
  } catch (const EFlashError&) {
    // A damaged file ends the analysis with what was found so far.
  }
  if (!FirstFrame.Found) ResetData();
  return true;
}

void TMPEGaudio::WalkFrames(TStream& stream) {
  // Per frame the header and the bytes where VBR headers sit.
  constexpr std::size_t kMark = 36;
  const int64_t size = stream.Size();
  int64_t pos = int64_t(ID3v2->Size) + FirstFrame.Position;
  while (pos + int64_t(ID3v1->Size) < size) {
    uint8_t look[kMark + 4];
    ReadAt(stream, pos, look, sizeof look);
    if (pos + 4 > size || !IsFrameHeader(look)) break;
    TFrameData f;
    f.Reset();
    DecodeHeader(look, f);
    TMP3FrameInfo info;
    info.Position = static_cast<int32_t>(pos);
    info.Size = GetFrameLength(f);
    std::memcpy(info.Header, look, 4);
    // A frame is a VBR header frame, not audio, when it holds a Xing, Info
    // or VBRI header: right after the side information of its own mode, or
    // at byte 36 where encoders put them for MPEG 1 stereo. Ancillary data
    // of real audio frames (LAME fills it with "UUUU..." or its name) can
    // show up at byte 36 too, so such bytes do not mark a frame.
    auto isVBR = [](const uint8_t* p) { return Is4(p, "Xing") || Is4(p, "Info"); };
    const uint8_t* own = look + GetVBRDeviation(f);
    info.IsAudio = !isVBR(look + kMark) && !Is4(look + kMark, "VBRI") && !isVBR(own);
    if (info.IsAudio) ++AudioFrameCount;
    Frames.push_back(info);
    if (info.Size < 4) break;
    pos += info.Size;
    if (pos > INT32_MAX) break;
  }
}

const TMP3FrameInfo& TMPEGaudio::Frame(int32_t i) const {
  if (i < 0 || std::size_t(i) >= Frames.size())
    throw EFlashError("MPEG frame index " + std::to_string(i) + " out of range");
  return Frames[std::size_t(i)];
}

int32_t TMPEGaudio::FrameCount() const {
  if (!Frames.empty()) return static_cast<int32_t>(Frames.size());
  if (VBR.Found) return VBR.Frames;
  if (FirstFrame.Size == 0) return 0;
  int64_t audio = int64_t(FileLength) - int64_t(ID3v2->Size) - FirstFrame.Position;
  return audio > 0 ? static_cast<int32_t>(audio / FirstFrame.Size) : 0;
}

uint32_t TMPEGaudio::SampleRate() const {
  return GetSampleRate(FirstFrame);
}

uint16_t TMPEGaudio::BitRate() const {
  uint16_t coefficient = GetCoefficient(FirstFrame);
  uint32_t rate = SampleRate();
  if (VBR.Found && VBR.Frames > 0 && coefficient > 0) {
    double perFrame = double(VBR.Bytes) / VBR.Frames - GetPaddingSize(FirstFrame);
    double kbits = std::nearbyint(perFrame * rate / coefficient / 1000.0);
    return static_cast<uint16_t>(std::clamp(kbits, 0.0, 65535.0));
  }
  return GetBitRate(FirstFrame);
}

double TMPEGaudio::Duration() const {
  if (!FirstFrame.Found) return 0;
  uint32_t rate = SampleRate();
  if (VBR.Found && VBR.Frames > 0) {
    if (rate == 0) return 0;
    return double(GetCoefficient(FirstFrame)) * VBR.Frames * 8 / rate;
  }
  uint16_t kbits = GetBitRate(FirstFrame);
  if (kbits == 0) return 0;
  double audio = double(FileLength) - double(ID3v2->Size) - FirstFrame.Position;
  return audio * 8 / kbits / 1000;
}
