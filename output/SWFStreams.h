// The file-level side of a movie: the SWF file header, the in-memory body
// (every tag after the header, End tag included) and saving both to a stream
// or a file, plain ("FWS") or zlib-compressed ("CWS").
//
// The body is produced by a derived class (the movie), which implements the
// abstract body-building operations and fills BodyStream(). A movie too
// large to hold in memory is written as it is built instead, through a
// TSWFFileWriter (output/SWFFileWriter.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "output/SWFTools.h"
#include "output/ZCompressionStream.h"
#include "platform/Streams.h"

// Kinds of progress report.
constexpr int ProgressBuild = 1;     // the movie walks its object list
constexpr int ProgressCompress = 2;  // the body is being compressed

class TBasedSWFStream;
class TSWFFileWriter;

// Progress report: the stream itself, a percentage and the kind of work.
using TProgressEvent = std::function<void(TBasedSWFStream& sender, int percent, int kind)>;

class TBasedSWFStream {
 public:
  // Version 5, twips, everything else zero or empty.
  TBasedSWFStream();
  // Applies unitsInPixels first (so UnitFactor is known), sets version 5,
  // stores the stage multiplied by UnitFactor, then sets the frame rate.
  TBasedSWFStream(int32_t left, int32_t top, int32_t right, int32_t bottom, float frameRate,
                  bool unitsInPixels);
  virtual ~TBasedSWFStream();
  TBasedSWFStream(const TBasedSWFStream&) = delete;
  TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;

  // ---- virtual operations, in slot order
  // Hook called after the version or the frame rate has been set.
  virtual void Changed() {}
  // Index into the movie's object list of the frame-th ShowFrame tag.
  virtual int FrameToIndex(uint16_t frame) = 0;
  // Clears and refills BodyStream().
  virtual void BuildBody() = 0;
  // Moves the definitions of frames firstFrame..lastFrame to the start of
  // targetFrame.
  virtual void MoveResourcesToFrame(int32_t targetFrame, int32_t firstFrame, int32_t lastFrame) = 0;

  // ---- fields the client sets directly
  // Write a "CWS" file; also keeps the version at 6 or more.
  bool Compressed = false;
  // 20 when UnitsInPixels() is set, else 1. Kept by SetUnitsInPixels; read
  // it, do not set it.
  uint8_t UnitFactor = 1;
  TProgressEvent OnProgress;
  // Length of the whole uncompressed file; set by every save.
  uint32_t FileLength = 0;
  // Stage rectangle in twips.
  TRect FrameSize;
  // Number of frames; kept by the movie.
  uint16_t FrameCount = 0;

  // ---- accessors
  // The body buffer, created empty on first use.
  TMemoryStream& BodyStream();

  bool UnitsInPixels() const { return unitsInPixels_; }
  // Sets the units of coordinates handed over from now on; FrameSize is not
  // rescaled.
  void SetUnitsInPixels(bool value);

  uint8_t Version() const { return version_; }
  // Stores 6 when Compressed is set and value is below 6; calls Changed.
  void SetVersion(uint8_t value);

  // Frames per second (8.8 fixed point in the file).
  float FrameRate() const;
  void SetFrameRate(float value);
  // The stored 8.8 value as it is written.
  uint16_t FrameRateFixed() const { return frameRate_; }

  // "FWS" or "CWS" as written by the last save (empty before).
  std::string Signature() const {
    return signature_[0] ? std::string(signature_, 3) : std::string();
  }

  // ---- writing
  // Byte length of the header for the current FrameSize.
  uint32_t HeaderSize() const;
  // part 0: the whole header; 1: signature, version and file length (eight
  // bytes); 2: frame size, frame rate and frame count.
  void WriteHeader(TStream& stream, int part);
  // Writes header and body at the current position of stream.
  void SaveToStream(TStream& stream);
  // Writes the movie to a file through a TOutputFile: the file is replaced
  // only when the whole movie has been written; a failed save leaves an old
  // file as it was.
  void SaveToFile(const std::string& fileName);

 private:
  friend class TSWFFileWriter;
  // Frame size, frame rate and frameCount (header part 2).
  void WriteHeaderTail(TStream& stream, uint16_t frameCount);
  // Sets the signature for a plain or compressed file; a compressed one
  // needs version 6 at least.
  void SetSignature(bool compressed);

  std::unique_ptr<TMemoryStream> body_;
  bool unitsInPixels_ = false;
  char signature_[3] = {0, 0, 0};
  uint8_t version_ = 5;
  uint16_t frameRate_ = 0;
};
