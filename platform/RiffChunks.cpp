#include "platform/RiffChunks.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads exactly count bytes at pos, or returns false when the stream ends.
bool ReadExact(TStream& stream, int64_t pos, uint8_t* buffer, std::size_t count) {
  stream.SetPosition(pos);
  std::size_t got = 0;
  while (got < count) {
    std::size_t n = stream.Read(buffer + got, count - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

// Offsets beyond 4 GiB cannot be expressed in a WAV file's 32-bit fields.
constexpr int64_t kMaxOffset = UINT32_MAX;

}  // namespace

TWaveChunks ReadWaveChunks(TStream& stream) {
  TWaveChunks result;
  const int64_t fileEnd = std::min(stream.Size(), kMaxOffset);

  // Top level: find the RIFF chunk whose form type is "WAVE".
  int64_t pos = 0;
  int64_t formStart = -1, formEnd = -1;
  while (pos + 12 <= fileEnd) {
    uint8_t head[12];
    if (!ReadExact(stream, pos, head, 12)) break;
    int64_t size = LittleEndian32(head + 4);
    int64_t dataEnd = std::min(pos + 8 + size, fileEnd);
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
      // The form's own size is not trusted: recorders that could not seek
      // back leave it 0 or too large, so the sub-chunks are looked for up
      // to the end of the file.
      formStart = pos + 12;
      formEnd = fileEnd;
      break;
    }
    pos = dataEnd + (size & 1);
  }
  if (formStart < 0) return result;
  result.IsWave = true;

  // Inside the form: the sub-chunks.
  pos = formStart;
  while (pos + 8 <= formEnd && !(result.Format.Found && result.Data.Found)) {
    uint8_t head[8];
    if (!ReadExact(stream, pos, head, 8)) break;
    int64_t size = LittleEndian32(head + 4);
    int64_t dataStart = pos + 8;
    int64_t dataEnd = std::min(dataStart + size, formEnd);
    TRiffChunk chunk;
    chunk.Found = true;
    chunk.Offset = static_cast<uint32_t>(dataStart);
    chunk.Size = static_cast<uint32_t>(dataEnd - dataStart);
    if (std::memcmp(head, "fmt ", 4) == 0 && !result.Format.Found) {
      result.Format = chunk;
      result.FormatBytes.resize(std::min(chunk.Size, WAVE_FORMAT_KEEP));
      if (!ReadExact(stream, dataStart, result.FormatBytes.data(), result.FormatBytes.size()))
        result.FormatBytes.clear();
    } else if (std::memcmp(head, "data", 4) == 0 && !result.Data.Found) {
      result.Data = chunk;
    }
    pos = dataEnd + (size & 1);
  }
  return result;
}
