/*
 * Wraps zlib's deflate as a write-only TStream. Write compresses into a fixed piece buffer, writes
 * each full piece to the destination and reports the input consumed so far. Finish drains whatever
 * remains and must be called before destruction, since the destructor only releases zlib's state.
 */
#include "output/ZCompressionStream.h"

#include <cstring>

TZCompressionStream::TZCompressionStream(TStream& dest, TPieceEvent onPiece)
    : dest_(dest), onPiece_(std::move(onPiece)), buffer_(CompressPieceSize) {
  std::memset(&z_, 0, sizeof z_);
  // A window size of 15 bits produces a zlib wrapper rather than raw deflate or gzip.
  if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ECompressionError("Error");
  ResetOutput();
}

TZCompressionStream::~TZCompressionStream() {
  deflateEnd(&z_);
}

std::size_t TZCompressionStream::Read(void*, std::size_t) {
  throw EStreamError("Invalid stream operation");
}

void TZCompressionStream::Write(const void* buffer, std::size_t count) {
  const Bytef* p = static_cast<const Bytef*>(buffer);
  while (count > 0) {
    // avail_in is 32 bits wide; feed very large writes in slices.
    uInt slice = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    z_.next_in = const_cast<Bytef*>(p);
    z_.avail_in = slice;
    while (z_.avail_in > 0) {
      int rc = deflate(&z_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw ECompressionError("Error");
      // Only full pieces are written here; a partly filled piece waits for more input or for
      // Finish.
      if (z_.avail_out == 0) {
        dest_.Write(buffer_.data(), buffer_.size());
        ResetOutput();
        if (onPiece_) onPiece_(z_.total_in);
      }
    }
    p += slice;
    count -= slice;
  }
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Only the position query is supported, and it returns the number of uncompressed bytes consumed
  // so far.
  if (offset == 0 && origin == TSeekOrigin::Current) return static_cast<int64_t>(z_.total_in);
  throw EStreamError("Invalid stream operation");
}

void TZCompressionStream::SetSize(int64_t) {
  throw EStreamError("Invalid stream operation");
}

void TZCompressionStream::Finish() {
  z_.next_in = nullptr;
  z_.avail_in = 0;
  for (;;) {
    int rc = deflate(&z_, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw ECompressionError("Error");
    if (z_.avail_out == 0) {
      dest_.Write(buffer_.data(), buffer_.size());
      ResetOutput();
      // A buffer that fills exactly at stream end has already been written above, so nothing is
      // left pending.
      if (rc == Z_STREAM_END) break;
      continue;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR) throw ECompressionError("Error");  // no progress possible
  }
  // This is the partly filled last piece.
  std::size_t pending = buffer_.size() - z_.avail_out;
  if (pending > 0) dest_.Write(buffer_.data(), pending);
  ResetOutput();
}

void TZCompressionStream::ResetOutput() {
  z_.next_out = buffer_.data();
  z_.avail_out = static_cast<uInt>(buffer_.size());
}
