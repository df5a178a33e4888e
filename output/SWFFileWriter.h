// Writes an SWF file as its body is made, instead of from a finished body in
// memory: the header goes out first with the frame count the movie will
// have and a file length of 0, the tags follow through Body() (plain, or
// through zlib for a compressed file), and Finish writes the final version
// and length into the first eight bytes, which stay uncompressed in both
// kinds of file.
//
//   TOutputFile file(name);
//   TSWFFileWriter writer(movie, file.Stream(), frames);
//   TBitsEngine be(writer.Body());
//   movie.BeginBody(be, frames);
//   ... add the objects of some frames, movie.WriteObjects(be), repeat ...
//   movie.EndBody(be);
//   writer.Finish();
//   file.Commit();
//
// The bytes are those SaveToStream writes for the same movie built in
// memory. Body() keeps a buffer of its own; JPEG data copied from a file
// (CopyFromFile) goes past it, into the file by the kernel when the
// destination is a file stream.
#pragma once

#include <cstdint>
#include <memory>

#include "output/SWFStreams.h"
#include "platform/Streams.h"

class TSWFFileWriter {
 public:
  // The largest file length an SWF header can give.
  static constexpr uint64_t MaxLength = 0xFFFFFFFFu;

  // Writes the header of movie now at the position of out ("FWS", or "CWS"
  // when movie.Compressed) with frameCount as the header's frame count and
  // the movie's current version; the file length is left 0.
  TSWFFileWriter(TBasedSWFStream& movie, TStream& out, uint16_t frameCount);
  ~TSWFFileWriter();
  TSWFFileWriter(const TSWFFileWriter&) = delete;
  TSWFFileWriter& operator=(const TSWFFileWriter&) = delete;

  // Where the body's tags go. Write-only; its position counts the bytes of
  // the uncompressed file so far. A write that would take the file past
  // MaxLength bytes throws EFlashError before any of it is written.
  TStream& Body();
  // The uncompressed file length so far (header and body).
  uint64_t Length() const;
  // Checks movie.FrameCount against the header's frame count, ends the
  // compression, then writes the movie's final version and the file length
  // into the first eight bytes (out is left at the end of the file). Sets
  // the movie's FileLength and Signature as a save does.
  void Finish();

 private:
  class TBodyStream;

  TBasedSWFStream& movie_;
  TStream& out_;
  const uint16_t frameCount_;
  const bool compressed_;
  int64_t start_ = 0;
  std::unique_ptr<TZCompressionStream> zip_;
  std::unique_ptr<TBodyStream> body_;
  bool finished_ = false;
};
