// Reading a movie for a listing: the header, a summary of what the movie
// holds and one line per tag, each tag read with the engine's own tag reader.
//
// The movie is read as a stream: a compressed one is inflated piece by piece,
// so memory stays bounded by the largest tag whatever the movie's length, and
// a tag is never given more memory than the file really yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/BasicRecords.h"
#include "platform/Streams.h"

// The largest tag body a listing reads; a longer tag fails the listing.
constexpr uint32_t MaxInspectTagBytes = 256u << 20;

struct SwfTagLine {
  int64_t Offset = 0;  // in the uncompressed file
  uint16_t Code = 0;
  std::string Name;  // "Unknown" for codes the engine has no name for
  uint32_t Length = 0;
  std::string Fields;  // the main fields, as text; empty when there are none
  // For a placement with a matrix, the matrix's part of Fields ("scale ...,
  // translate ..."), else empty.
  std::string Matrix;
  uint32_t Frame = 0;  // for a ShowFrame, the number of the frame it ends
};

// The header of a movie and what its tags hold as a whole.
struct SwfSummary {
  std::string Signature;  // "FWS" or "CWS"
  uint8_t Version = 0;
  uint32_t FileLength = 0;
  TRect Stage{};            // twips
  uint16_t FrameRate = 0;   // 8.8 fixed point
  uint16_t FrameCount = 0;  // as the header gives it
  uint32_t FramesSeen = 0;  // ShowFrame tags found
  int64_t BytesAfterEnd = 0;
  uint32_t JpegImages = 0;      // DefineBits, DefineBitsJPEG2 and DefineBitsJPEG3
  uint32_t LosslessImages = 0;  // DefineBitsLossless and DefineBitsLossless2
  uint32_t EventSounds = 0;     // DefineSound
  // The stream sound of the main timeline, from its first SoundStreamHead.
  bool StreamSound = false;
  uint8_t StreamFormat = 0;    // 0 and 3 uncompressed, 1 ADPCM, 2 MP3, ...
  uint8_t StreamRateCode = 0;  // 0..3: 5512.5, 11025, 22050, 44100 Hz
  bool StreamStereo = false;
};

// A whole listing held in memory: the summary and every tag.
struct SwfListing : SwfSummary {
  std::vector<SwfTagLine> Tags;
};

using SwfTagSink = std::function<void(const SwfTagLine&)>;
using SwfLineSink = std::function<void(const std::string&)>;

// Reads a movie from the stream's position to its End tag and the length its
// header gives, handing each tag to onTag as it comes. A file that is not an
// SWF, is cut short, holds damaged compressed data, or whose records run past
// its end, are too large or cannot be read fails with an EFlashError whose
// message starts with the name `file`.
SwfSummary InspectSwfStream(TStream& in, const std::string& file, const SwfTagSink& onTag);

// Lists a movie from the bytes of its file, every tag kept.
SwfListing InspectSwf(const std::vector<uint8_t>& fileBytes, const std::string& file);

// Opens a movie file for reading. Throws EFileError naming the file when it
// cannot be opened or is not a regular file (a pipe is never waited on).
std::unique_ptr<TStream> OpenSwfFile(const std::string& file);

// The text of a listing, line by line without line ends: the summary, then
// the tag table, then notes on what does not add up. With allTags every tag
// has its line; otherwise each run of two or more frames alike takes one
// line: frames that hold only a ShowFrame, and frames that hold the same
// placements moving the same characters (PlaceObject2 or 3 that modify
// depths; "moving from MATRIX to MATRIX"), each with or without a
// SoundStreamBlock. open gives the
// movie from its start; it is called a second time only for a listing too
// long to hold (more than holdBytes of text) until the summary is known.
// Nothing is written for a movie that fails.
void WriteSwfListing(const std::function<std::unique_ptr<TStream>()>& open, const std::string& file,
                     bool allTags, const SwfLineSink& out, std::size_t holdBytes = 16u << 20);

// The same for a file on disk.
void WriteSwfListingFile(const std::string& file, bool allTags, const SwfLineSink& out);
