#include "output/SWFFileWriter.h"

#include <string>

// The body: a large buffer in front of the destination (out, or the zlib
// stream for a compressed file), counting from the eight bytes of the
// header's first part.
class TSWFFileWriter::TBodyStream : public TWriteBufferStream {
 public:
  TBodyStream(TStream& out, TZCompressionStream* zip)
      : TWriteBufferStream(std::size_t{1} << 18), out_(out), zip_(zip) {
    SetCeiling(8, MaxLength);
  }

 protected:
  void Drain(const uint8_t* data, std::size_t count) override {
    if (zip_)
      zip_->Write(data, count);
    else
      out_.Write(data, count);
  }
  // A plain file takes the bytes straight from the source file.
  void DrainFile(int fd, int64_t offset, int64_t count) override {
    if (zip_)
      TWriteBufferStream::DrainFile(fd, offset, count);
    else
      out_.CopyFromFile(fd, offset, count);
  }
  [[noreturn]] void Overflow() override {
    throw EFlashError(
        "The movie would be larger than 4 GiB (4,294,967,295 bytes), the most an SWF file can "
        "hold");
  }

 private:
  TStream& out_;
  TZCompressionStream* zip_;
};

TSWFFileWriter::TSWFFileWriter(TBasedSWFStream& movie, TStream& out, uint16_t frameCount)
    : movie_(movie), out_(out), frameCount_(frameCount), compressed_(movie.Compressed) {
  start_ = out.Position();
  // The version and length are written again by Finish.
  const uint8_t head[8] = {
      static_cast<uint8_t>(compressed_ ? 'C' : 'F'), 'W', 'S', movie.Version(), 0, 0, 0, 0};
  out.Write(head, sizeof head);
  if (compressed_) zip_ = std::make_unique<TZCompressionStream>(out);
  body_ = std::make_unique<TBodyStream>(out, zip_.get());
  movie.WriteHeaderTail(*body_, frameCount);
}

TSWFFileWriter::~TSWFFileWriter() = default;

TStream& TSWFFileWriter::Body() {
  return *body_;
}

uint64_t TSWFFileWriter::Length() const {
  return body_->Count();
}

void TSWFFileWriter::Finish() {
  if (finished_) throw EFlashError("The movie file has been finished already");
  if (movie_.FrameCount != frameCount_)
    throw EFlashError("The movie has " + std::to_string(movie_.FrameCount) +
                      " frames, but its file header was written for " +
                      std::to_string(frameCount_));
  body_->Flush();
  if (zip_) zip_->Finish();
  movie_.FileLength = static_cast<uint32_t>(Length());
  movie_.SetSignature(compressed_);
  const int64_t end = out_.Position();
  out_.SetPosition(start_);
  movie_.WriteHeader(out_, 1);
  out_.SetPosition(end);
  finished_ = true;
}
