// A reader of the RIFF chunk structure of WAV files.
//
// A RIFF file is a sequence of chunks: a four-character ID, a 32-bit
// little-endian data size, the data, and a pad byte when the size is odd. A
// "RIFF" chunk holds a four-character form type ("WAVE") followed by
// sub-chunks. This reader finds the "WAVE" form and, inside it, the "fmt "
// and "data" chunks, and reports where their data lies.
//
// Every size is checked against the stream: a chunk that claims more bytes
// than the file holds is cut at the end of the file (truncated recordings
// keep the audio they have), and the walk always moves forward, so a damaged
// file cannot make it loop or read outside the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Streams.h"

// Where one chunk's data lies in the file.
struct TRiffChunk {
  bool Found = false;
  uint32_t Offset = 0;  // file offset of the chunk's data (after ID and size)
  uint32_t Size = 0;    // data bytes, cut at the end of the file
};

struct TWaveChunks {
  bool IsWave = false;  // a RIFF chunk of form type "WAVE" was found
  TRiffChunk Format;    // the "fmt " chunk
  TRiffChunk Data;      // the "data" chunk
  // The first bytes of the "fmt " chunk's data (at most WAVE_FORMAT_KEEP).
  std::vector<uint8_t> FormatBytes;
};

// Bytes of the format chunk that are kept.
constexpr uint32_t WAVE_FORMAT_KEEP = 256;

// Locates the "WAVE" form and its "fmt " and "data" chunks. The first chunk
// of each kind counts. Errors of the stream itself pass to the caller.
TWaveChunks ReadWaveChunks(TStream& stream);
