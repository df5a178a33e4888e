// Reading a movie from its start: the header of an SWF file, plain (FWS) or
// zlib-compressed (CWS), and the bytes after it as they are without
// compression, inflated piece by piece as they are asked for.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "output/SWFTools.h"
#include "platform/Streams.h"

// What the header of a movie gives.
struct TSWFHeader {
  std::string Signature;  // "FWS" or "CWS"
  uint8_t Version = 0;
  uint32_t FileLength = 0;  // of the whole file without compression
  TRect Stage{};            // twips
  uint16_t FrameRate = 0;   // 8.8 fixed point
  uint16_t FrameCount = 0;
};

// Reads the header from a stream's position on construction, then hands out
// the bytes that follow it, never past the file length the header gives.
// Memory stays bounded whatever the lengths claim: input is read in 64 KiB
// pieces and output only as far as Read asks. Every failure is an EFlashError
// whose message starts with "FILE: ".
class TSWFMovieReader {
 public:
  // Reads and checks the header. A file that is not an SWF (ZWS included,
  // which is not supported), whose length field is below 8 or whose header
  // is cut short or damaged fails; a header cut short by a file that ends
  // early or by damaged compressed data fails with that cause.
  TSWFMovieReader(TStream& in, const std::string& file);
  TSWFMovieReader(const TSWFMovieReader&) = delete;
  TSWFMovieReader& operator=(const TSWFMovieReader&) = delete;

  const TSWFHeader& Header() const { return header_; }
  const std::string& FileName() const { return file_; }

  // Offset of the next byte in the uncompressed file.
  int64_t Position() const { return static_cast<int64_t>(pos_); }
  // Bytes the header says are left.
  uint64_t Left() const { return header_.FileLength - pos_; }

  // Reads up to n bytes; fewer only where the data ends, is damaged or
  // reaches the file length.
  std::size_t Read(uint8_t* out, std::size_t n);

  // Reads on to the file length, keeping nothing, and fails as the whole
  // file would: damaged compressed data, or data that ends early.
  void CheckWhole();

  // Fails with problem; but a file that is damaged or cut short fails with
  // that first, as it is the cause.
  [[noreturn]] void Refuse(const std::string& problem);

 private:
  std::size_t Inflate(uint8_t* out, std::size_t n);
  void ReadStage();

  // zlib's state, ended with its owner even when the constructor throws.
  struct Inflater {
    z_stream Stream{};
    bool Started = false;
    Inflater() = default;
    ~Inflater() {
      if (Started) inflateEnd(&Stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
  };

  TStream& in_;
  std::string file_;
  TSWFHeader header_;
  uint64_t pos_ = 0;
  bool ended_ = false;
  bool inputEnded_ = false;
  Inflater inflater_;
  z_stream& z_ = inflater_.Stream;
  std::vector<uint8_t> input_;
  std::string damage_;
};

// The header of the movie in the bytes given (the whole file or its start),
// as TSWFMovieReader reads it.
TSWFHeader ReadSWFHeader(const std::vector<uint8_t>& bytes, const std::string& file);
