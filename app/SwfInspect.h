// Reading a movie for a listing: the header and one line per tag, each tag
// read with the engine's own tag reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/BasicRecords.h"

struct SwfTagLine {
  int64_t Offset = 0;  // in the uncompressed file
  uint16_t Code = 0;
  std::string Name;  // "Unknown" for codes the engine has no name for
  uint32_t Length = 0;
  std::string Fields;  // the main fields, as text; empty when there are none
};

struct SwfListing {
  std::string Signature;  // "FWS" or "CWS"
  uint8_t Version = 0;
  uint32_t FileLength = 0;
  TRect Stage{};            // twips
  uint16_t FrameRate = 0;   // 8.8 fixed point
  uint16_t FrameCount = 0;  // as the header gives it
  uint16_t FramesSeen = 0;  // ShowFrame tags found
  int64_t BytesAfterEnd = 0;
  std::vector<SwfTagLine> Tags;
};

// Lists a movie from the bytes of its file. A file that is not an SWF, is
// cut short, or whose records run past its end or cannot be read fails with
// an EFlashError whose message starts with the file name.
SwfListing InspectSwf(const std::vector<uint8_t>& fileBytes, const std::string& file);
// The same for a file on disk.
SwfListing InspectSwfFile(const std::string& file);
